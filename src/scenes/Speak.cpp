/*
 * Runs one spoken line at a time and keeps its sound, animation and bubble together until the
 * completion is reported. The sayCfg forms check the priority, read the configuration, cancel the
 * old saying and call start, which picks sound alone, a single animation or a list of steps; a
 * single animation may unfold into three phases. From there, callbacks of the character and of
 * npcSay, together with scheduler timers, move the saying on. Normal endings go through
 * scheduleEndDelay to exeSayEndCallBack, while cancelMyAction drops a saying silently. Reading
 * comes before cancelling, so a failed read leaves the current saying alone.
 */
#include "scenes/Speak.h"

#include "characters/TouchArmature.h"
#include "engine/actions/ScaleTo.h"
#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "engine/script/ScriptEngine.h"
#include "engine/ui/Button.h"
#include "resources/ArmatureDataDeal.h"
#include "scenes/ConfigDiagnostics.h"
#include "scenes/NpcSay.h"
#include "scenes/SoundUtil.h"
#include "util/TextHelpers.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Each key names one timer of this object, so that one can be dropped without the others;
// scheduling and unscheduling must use the same key.
const char* const kEndDelayKey = "speak.endDelay";
const char* const kStepTimerKey = "speak.stepTimer";
const char* const kNameCheckKey = "speak.nameCheck";
constexpr float kEndDelay = 0.042f;
constexpr int kBubbleZOrder = 4;

// Converts a member function to the engine's general callback type. The cast checks nothing at run
// time: the result must be invoked on an instance of T, which is why `this` is passed beside it as
// the target.
template <typename T> engine::SEL_CallFuncO selector(void (T::*member)(engine::Ref*)) {
    return static_cast<engine::SEL_CallFuncO>(member);
}

engine::Scheduler* scheduler() {
    return engine::Director::getInstance()->getScheduler();
}

ArmatureDataDeal* catalogue() {
    return ArmatureDataDeal::sharedDataDeal();
}

// Turns "a/b" into "a/b/" and leaves "a/b/" alone. An empty folder stays empty, since a lone "/"
// would turn a relative file name into one at the root.
std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

/// The first of the folder's files that exists, read; empty text and false when none does.
bool readFirst(const std::string& folder, std::initializer_list<const char*> names, std::string& text) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    for (const char* name : names) {
        const std::string path = folder + name;
        // Existence decides, not content: an empty action.txt is still taken, and action.cfg is
        // then not tried.
        if (files->isFileExist(path)) {
            text = files->getStringFromFile(path);
            return true;
        }
    }
    return false;
}

} // namespace

Speak* Speak::create() {
    auto* speak = new Speak();
    speak->autorelease();
    return speak;
}

Speak::Speak() : npcSay(NpcSay::create()) {}

Speak::~Speak() {
    // The timer lambdas hold a plain `this`, so a timer that outlived the object would call into
    // freed memory.
    if (engine::Director* director = engine::Director::getInstance()) {
        director->getScheduler()->unscheduleAllForTarget(this);
    }
    npcSay->doStopNpcSay();
    removeScriptHandler();
    removeBubble();
}

// --- acceptance -------------------------------------------------------------------------------------------------

bool Speak::accepts(int givenPriority, bool interruptible) {
    // While idle the old priority is forgotten, so a finished saying cannot block new ones. While
    // speaking at priority 2, a request at 1 is refused, and one at 2 passes if the interrupt flag
    // allows it.
    if (!isSpeaking) {
        priority = 0;
    }
    return givenPriority >= priority && (interruptible || !isSpeaking);
}

void Speak::acceptSaying(int givenPriority, bool wait) {
    // Cancelling zeroes both fields set below, so the new values must be stored after it.
    cancelMyAction();
    priority = givenPriority;
    waitAudioEnd = wait;
    removeScriptHandler();
}

bool Speak::sayCfg(TouchArmature* character, const std::string& cfgPath, engine::Ref* newTarget,
                   engine::SEL_CallFunc callback, int nameIndex, const std::string& nameName, bool interruptible,
                   bool wait, int givenPriority) {
    return sayCfg(character, cfgPath, std::string(), newTarget, callback, nameIndex, nameName, interruptible, wait,
                  givenPriority);
}

bool Speak::sayCfg(TouchArmature* character, const std::string& cfgPath, const std::string& sound,
                   engine::Ref* newTarget, engine::SEL_CallFunc callback, int nameIndex, const std::string& nameName,
                   bool interruptible, bool wait, int givenPriority) {
    Prepared prepared;
    // The priority test comes first, so a refused request reads no files. The configuration goes
    // into a local, and nothing of the running saying has changed if reading fails.
    if (!accepts(givenPriority, canInterrupt) || !prepare(cfgPath, prepared)) {
        return false;
    }
    acceptSaying(givenPriority, wait);
    endCallbackWithArmature = nullptr;
    start(prepared, character, nullptr, cfgPath, sound, newTarget, callback, nameIndex, nameName, interruptible);
    return true;
}

bool Speak::sayCfg(TouchArmature* character, const std::string& cfgPath, engine::Ref* newTarget,
                   engine::SEL_CallFuncO callback, int /*unused*/, int nameIndex, const std::string& nameName,
                   bool interruptible, bool wait, int givenPriority) {
    Prepared prepared;
    if (!accepts(givenPriority, interruptible) || !prepare(cfgPath, prepared)) {
        return false;
    }
    acceptSaying(givenPriority, wait);
    // Stored after acceptSaying, whose cancel clears this field. start receives a null plain
    // callback, because exeSayEndCallBack would prefer a plain one to this.
    endCallbackWithArmature = callback;
    start(prepared, character, nullptr, cfgPath, std::string(), newTarget, nullptr, nameIndex, nameName, interruptible);
    return true;
}

bool Speak::sayCfg(const _SpeakVo& vo) {
    if (!sayCfg(vo.armature, vo.cfgPath, vo.aniSound, vo.target, vo.endCallback, -1, std::string(), vo.canInterrupt,
                vo.waitAudioEnd != 0, 0)) {
        return false;
    }
    // Accepting the saying cleared endAnimName, so these are stored afterwards. That is early
    // enough, since even an immediate ending still waits for the end-delay timer.
    endAnimName = vo.endAnimName;
    endAnimIndex = vo.endAnimIndex;
    endAnimLoop = vo.endAnimLoop;
    return true;
}

bool Speak::sayCfgLua(TouchArmature* character, const std::string& cfgPath, const std::string& sound, int handler,
                      int nameIndex, const std::string& nameName, bool interruptible, bool wait, int givenPriority) {
    Prepared prepared;
    if (!accepts(givenPriority, interruptible) || !prepare(cfgPath, prepared)) {
        // Owned once passed: nobody else would ever call or remove it.
        if (handler != 0) {
            if (engine::ScriptEngine* scripts = engine::ScriptEngine::getExistingInstance()) {
                scripts->removeScriptHandler(handler);
            }
        }
        return false;
    }
    acceptSaying(givenPriority, wait);
    // Must follow acceptSaying, which removes whatever handler is stored; set earlier, the new
    // handler would be gone before its use.
    scriptHandler = handler;
    start(prepared, character, nullptr, cfgPath, sound, nullptr, nullptr, nameIndex, nameName, interruptible);
    return true;
}

bool Speak::sayWithPaoPao(TouchArmature* character, engine::Node* parent, const std::string& cfgPath,
                          const std::string& sound, engine::Ref* newTarget, engine::SEL_CallFunc callback,
                          int nameIndex, const std::string& nameName, bool interruptible) {
    Prepared prepared;
    if ((!canInterrupt && isSpeaking) || !prepare(cfgPath, prepared)) {
        return false;
    }
    // The saying in progress ends here without its callback, as every accepted saying does, and takes its
    // completion (script handler, end animation) with it; its priority and wait rule stay.
    if (isSpeaking) {
        // cancelMyAction resets both values and start does not set them. Interrupting a saying of
        // priority 3 therefore leaves 3 in force, and a sayCfg at 2 is refused until this saying
        // ends.
        const int keptPriority = priority;
        const bool keptWait = waitAudioEnd;
        cancelMyAction();
        priority = keptPriority;
        waitAudioEnd = keptWait;
    }
    start(prepared, character, parent, cfgPath, sound, newTarget, callback, nameIndex, nameName, interruptible);
    return true;
}

bool Speak::prepare(const std::string& cfgPath, Prepared& out) const {
    std::string dir;
    const std::string key = getSingleCfgKey(cfgPath, dir);
    std::string text;
    // Without a record, "a/b" is itself the folder and "a/b/action.txt" is read. A non-empty key
    // is known to be in the collection, which the at() call below relies on.
    if (key.empty()) {
        out.folder = withSlash(cfgPath);
        if (!readFirst(out.folder, {"action.txt", "action.cfg"}, text)) {
            engine::logWarning("[speech] %s: no collection record and no action.txt or action.cfg in the folder; "
                               "nothing said",
                               cfgPath.c_str());
            JudgeAndNoticeWord(true, "audio配置错误：%s", cfgPath.c_str());
            return false;
        }
        // The nick file is optional, so the result is ignored. With nickText empty, startComposite
        // keeps its default name animation.
        readFirst(out.folder, {"nick.cfg"}, out.nickText);
    } else {
        const _singleCfgInfo& record = m_cfgInfoCollect.at(key);
        out.folder = dir;
        text = record.actionText;
        out.nickText = record.nickText;
    }
    // Applied to a copy, so a record says the same again once the replacements change.
    for (const auto& [from, to] : replacements) {
        // The pairs run in the order they were added, each on the result of the one before: with A
        // to B and then B to C, an A in the text ends up as C.
        string_replace(text, from, to);
    }
    if (!parseActionText(text, out.action)) {
        engine::logWarning("[speech] %s: the action text has no lines; nothing said", cfgPath.c_str());
        return false;
    }
    return true;
}

// --- starting ---------------------------------------------------------------------------------------------------

void Speak::start(const Prepared& prepared, TouchArmature* character, engine::Node* parent, const std::string& cfgPath,
                  const std::string& sound, engine::Ref* newTarget, engine::SEL_CallFunc callback, int nameIndex,
                  const std::string& nameName, bool interruptible) {
    ENGINE_ASSERT_ENGINE_THREAD();
    SoundUtil::getInstance()->setCurListenTips(cfgPath);
    canInterrupt = interruptible;
    nameAnimIndex = nameIndex;
    nameAnimName = nameName;
    isSpeaking = true;
    // Several character and sound callbacks return early while this flag is set, so it must be
    // cleared before a sound or movement starts.
    cancelled = false;
    layer = parent;
    armature = character;
    endCallback = callback;
    target = newTarget;
    if (!sound.empty()) {
        aniSound = sound;
    }
    const SpeakActionText& action = prepared.action;
    nameMode = action.nameMode;
    audioPath = action.soundName.empty() ? std::string() : prepared.folder + action.soundName;
    // The bubble is made before the branch below, which may release the character that showBubble
    // needs as a parent when there is no layer. The sound "hi.mp3" in folder "a/" shows the
    // picture "a/hi.png".
    if (action.bubble && !action.soundName.empty()) {
        std::string picture = prepared.folder + action.soundName;
        string_replace(picture, "mp3", "png");
        showBubble(picture);
    }
    // For "null" the character is released even if one was passed, so the completion receives a
    // null character, or 0 in a script.
    if (action.animName == "null" || !armature) {
        armature.reset();
        npcSay->doNpcSay(audioPath, nameMode, this, selector(&Speak::onSpeakSoundEnd));
        return;
    }
    if (action.lineCount > 1) {
        startComposite(prepared);
    } else {
        curAnimName = action.animName;
        startSingle();
    }
}

void Speak::startSingle() {
    npcSay->doStopNpcSay();
    ArmatureDataDeal* deal = catalogue();
    curAnimName = deal->doGetV32AnimationRealID(curAnimName);
    const std::optional<_ArmatureAndIdx> entry = deal->doGetArmatureStruct(curAnimName);
    if (entry) {
        curAnimName = entry->armatureName;
    }
    // This local reference keeps the character alive through the calls below even if a callback
    // clears the member.
    engine::RefPtr<TouchArmature> character = armature;
    character->changeArmature(curAnimName.c_str(), 0);
    // A catalogued animation has a known movement index: it loops there and the sound starts at
    // once. One without an entry and with fewer than three movements loops movement 0 in the same
    // way. With three or more, movement 0 plays once as an opening, and the sound waits for
    // on1stMoveEnd.
    if (entry || character->getMovementCount() < 3) {
        character->playByIndex(entry ? entry->index : 0, 1, aniSound.c_str());
        npcSay->doNpcSay(audioPath, nameMode, this, selector(&Speak::onSpeakSoundEnd));
        return;
    }
    character->playByIndex(0, 0, aniSound.c_str(), this, selector(&Speak::on1stMoveEnd), nullptr);
}

void Speak::startComposite(const Prepared& prepared) {
    if (prepared.action.soundName.empty()) {
        audioPath.clear();
        JudgeAndNoticeWord(true, "speak no audio action must greater than 1");
    }
    ArmatureDataDeal* deal = catalogue();
    steps = prepared.action.steps;
    for (SpeakStep& step : steps) {
        // A step the catalogue does not know keeps the name and index read from its line.
        if (const std::optional<_ArmatureAndIdx> entry = deal->doGetArmatureStruct(step.animName)) {
            step.animName = entry->armatureName;
            step.animIndex = entry->index;
        }
    }
    compositeAudioEnded = false;
    if (!audioPath.empty()) {
        npcSay->doNpcSay(audioPath, nameMode, this, selector(&Speak::onCompositeActMp3End));
    }
    // Without a sound there is no name part to wait for.
    if (nameMode == 0 || audioPath.empty()) {
        startCompositeAction();
        return;
    }
    engine::RefPtr<TouchArmature> character = armature;
    // An index of -1 leaves the choice to the nick text: "wave,2,1" gives animation wave, index 2,
    // loop 1. With fewer than three fields the defaults are kept as a whole. For another index
    // with an empty name, the character is left as it is while the name is said.
    if (nameAnimIndex == -1) {
        std::string name = deal->doGetV60AnimationRealID("PEL5ZH");
        int index = 5;
        int loop = 1;
        std::string nick = prepared.nickText;
        string_replace(nick, "\r", "");
        string_replace(nick, "\n", "");
        const std::vector<std::string> parts = splitComponents(nick, ",", true);
        if (parts.size() >= 3) {
            name = parts[0];
            index = __toInt(parts[1]);
            loop = __toInt(parts[2]);
        }
        name = deal->doGetV60AnimationRealID(name);
        character->changeArmature(name.c_str(), index);
        character->playByIndex(index, loop, aniSound.c_str());
    } else if (!nameAnimName.empty()) {
        character->changeArmature(nameAnimName.c_str(), nameAnimIndex);
        character->playByIndex(nameAnimIndex, 1, aniSound.c_str());
    }
    // The end of the name part is polled, as no callback is registered for it here; an interval of
    // 0 checks on each frame.
    scheduler()->schedule([this](float) { checkNameAudioIsEnd(); }, this, 0.0f, false, kNameCheckKey);
}

void Speak::showBubble(const std::string& picture) {
    engine::Node* parent = layer ? layer : static_cast<engine::Node*>(armature.get());
    if (!parent) {
        engine::logWarning("[speech] bubble %s has neither a layer nor a character to stand on", picture.c_str());
        return;
    }
    engine::Button* button = engine::Button::create(picture, picture);
    button->setScale(0.1f);
    button->setPosition(engine::Vec2(-50.0f, static_cast<float>(catalogue()->getIphone5Span()) + 120.0f));
    button->runAction(engine::ScaleTo::create(0.5f, 0.5f));
    engine::Node* menu = engine::Node::create();
    menu->addChild(button);
    parent->addChild(menu, kBubbleZOrder);
    // These references keep both nodes valid for removeBubble even if the parent has been torn
    // down meanwhile.
    bubble = menu;
    bubbleButton = button;
}

void Speak::removeBubble() {
    if (bubbleButton) {
        bubbleButton->stopAllActions();
    }
    if (bubble) {
        bubble->removeFromParent();
    }
    bubble.reset();
    bubbleButton.reset();
}

// --- composite steps --------------------------------------------------------------------------------------------

void Speak::checkNameAudioIsEnd() {
    if (!npcSay->isNameDone()) {
        return;
    }
    // The poll stops before the first step; otherwise the next frame would call
    // startCompositeAction again and set stepIndex back to 0.
    scheduler()->unschedule(kNameCheckKey, this);
    startCompositeAction();
}

void Speak::startCompositeAction() {
    stepIndex = 0;
    nextAction();
}

void Speak::nextAction() {
    if (!armature || stepIndex >= steps.size()) {
        return;
    }
    stopStepTimer();
    // A flag left over from the previous step would let this one be replaced at its first loop
    // end.
    stepTimeReached = false;
    const SpeakStep step = steps[stepIndex];
    curAnimName = catalogue()->doGetV60AnimationRealID(step.animName);
    engine::RefPtr<TouchArmature> character = armature;
    character->changeArmature(curAnimName.c_str(), step.animIndex);
    const bool withSound = !audioPath.empty();
    // Advanced before playing, so during the callbacks stepIndex already names the next step, and
    // comparing it with steps.size() tells whether one is left.
    ++stepIndex;
    if (!withSound) {
        // Without a sound the times in the step lines are not used: the end of the movement leads
        // to the next step. A loop of 1 is passed on as -1, other values unchanged.
        stepTimeReached = true;
        character->playByIndex(step.animIndex, step.loop == 1 ? -1 : step.loop, aniSound.c_str(), this,
                               selector(&Speak::onSingleLoopAnimEnd), nullptr);
        return;
    }
    character->playByIndex(step.animIndex, step.loop, aniSound.c_str(), this, selector(&Speak::onSingleLoopAnimEnd),
                           selector(&Speak::onMultipleLoopAnimEnd));
    // Steps at 0, 1.5 and 4 seconds give timers of 1.5 and then 2.5 seconds; the last step gets
    // none. The character is compared again in case a callback during playByIndex ended or
    // replaced the saying.
    if (stepIndex < steps.size() && armature == character.get()) {
        startStepTimer(steps[stepIndex].time - step.time);
    }
}

void Speak::startStepTimer(float interval) {
    // One run from now: a timer still pending would keep its progress and fire early.
    stopStepTimer();
    if (interval <= 0.0f) {
        stepTimeReached = true; // steps at one time (or unreadable times) are due at once
        return;
    }
    // The timer raises a flag and leaves the animation alone. onMultipleLoopAnimEnd acts on the
    // flag at a loop's end, so the timer does not cut a movement short.
    scheduler()->schedule([this](float) { stepTimeReached = true; }, this, interval, 0, 0.0f, false, kStepTimerKey);
}

void Speak::stopStepTimer() {
    scheduler()->unschedule(kStepTimerKey, this);
}

bool Speak::isOwnCharacter(engine::Ref* sender) const {
    // Compares addresses without touching the sender, so a late callback from an earlier saying's
    // character is turned away here, as is one arriving after the character was released.
    return !cancelled && armature && sender == armature.get();
}

void Speak::onSingleLoopAnimEnd(engine::Ref* sender) {
    if (!isOwnCharacter(sender)) {
        return;
    }
    // stepTimeReached is not consulted on this path: when a movement ends here, the next step
    // starts even before its time. After the last step the saying ends, whether or not the sound
    // has finished.
    if (stepIndex < steps.size()) {
        nextAction();
    } else {
        onSpeakSoundEnd(nullptr);
    }
}

void Speak::onMultipleLoopAnimEnd(engine::Ref* sender) {
    if (!isOwnCharacter(sender)) {
        return;
    }
    // Tested first, so a finished sound closes the saying at this loop end even if steps remain.
    if (compositeAudioEnded) {
        onSpeakSoundEnd(nullptr);
    } else if (stepTimeReached && stepIndex < steps.size()) {
        nextAction();
    }
}

void Speak::onCompositeActMp3End(engine::Ref* /*key*/) {
    if (cancelled || !armature) {
        return;
    }
    // With waitAudioEnd set, the saying ends together with the sound, in mid-movement if need be.
    // Otherwise the flag lets the current loop run out first.
    if (waitAudioEnd) {
        onSpeakSoundEnd(nullptr);
    } else {
        compositeAudioEnded = true;
    }
}

// --- three-phase saying -----------------------------------------------------------------------------------------

void Speak::on1stMoveEnd(engine::Ref* sender) {
    if (!isOwnCharacter(sender)) {
        return;
    }
    // Cleared before the sound starts; doing so afterwards could wipe out a completion reported
    // from within doNpcSay.
    secondPhaseAudioDone = false;
    engine::RefPtr<TouchArmature> character = armature;
    npcSay->doNpcSay(audioPath, nameMode, this, selector(&Speak::onSoundAt2ndMovEnd));
    if (armature == character.get()) {
        character->playByIndex(1, 1, aniSound.c_str(), this, nullptr, selector(&Speak::on2ndMoveAllEnd));
    }
}

void Speak::onSoundAt2ndMovEnd(engine::Ref* /*key*/) {
    if (cancelled || !armature) {
        return;
    }
    secondPhaseAudioDone = true;
}

void Speak::on2ndMoveAllEnd(engine::Ref* sender) {
    if (!isOwnCharacter(sender)) {
        return;
    }
    // While the sound plays, a loop end of movement 1 changes nothing. With a loop of 1 second and
    // a sound of 2.4 seconds begun together, movement 2 starts at 3 seconds.
    if (secondPhaseAudioDone && armature->getMovementCount() > 2) {
        armature->playByIndex(2, 0, aniSound.c_str(), this, selector(&Speak::on3rdMoveEnd), nullptr);
    }
}

void Speak::on3rdMoveEnd(engine::Ref* sender) {
    if (!isOwnCharacter(sender)) {
        return;
    }
    stopStepTimer();
    removeBubble();
    // Ends even without a callback, so that a saying that may not be interrupted does not block the next ones.
    scheduleEndDelay();
}

// --- ending -----------------------------------------------------------------------------------------------------

void Speak::onSpeakSoundEnd(engine::Ref* /*sender*/) {
    // The callbacks go first, since a loop end during the end delay could otherwise advance the
    // steps again.
    if (armature) {
        armature->removeCallBack();
    }
    removeBubble();
    stepIndex = 0;
    stopStepTimer();
    scheduleEndDelay();
}

bool Speak::hasCompletionCallback() const {
    return (target && (endCallback || endCallbackWithArmature)) || scriptHandler != 0;
}

void Speak::scheduleEndDelay() {
    // The completion thus runs from the scheduler, not inside a callback of the character or
    // npcSay. isSpeaking stays true until then, so a request that may not interrupt is still
    // refused during the delay.
    scheduler()->schedule([this](float) { exeSayEndCallBack(); }, this, kEndDelay, 0, 0.0f, false, kEndDelayKey);
}

void Speak::exeSayEndCallBack() {
    engine::RefPtr<Speak> self(this); // a callback may drop the last reference of the owner
    waitAudioEnd = false;
    // Cleared before the callback, so that the callback can start the next saying itself.
    isSpeaking = false;
    // The callback may start or cancel a saying and overwrite the members, so what is needed later
    // is copied first. endAnimName is then cleared so that the next saying does not inherit it.
    engine::RefPtr<engine::Ref> receiver = target;
    engine::RefPtr<TouchArmature> character = armature;
    const std::string endName = endAnimName;
    const int endIndex = endAnimIndex;
    const int endLoop = endAnimLoop;
    endAnimName.clear();
    if (receiver && endCallback) {
        (receiver.get()->*endCallback)();
    } else if (receiver && endCallbackWithArmature) {
        engine::SEL_CallFuncO callback = endCallbackWithArmature;
        // Cleared before the call; clearing it afterwards would erase the callback of a saying
        // started inside.
        endCallbackWithArmature = nullptr;
        (receiver.get()->*callback)(character.get());
    } else if (scriptHandler != 0) {
        // A saying's handler runs once; taken first, since the script may start the next saying with its own.
        const int handler = std::exchange(scriptHandler, 0);
        if (engine::ScriptEngine* scripts = engine::ScriptEngine::getExistingInstance()) {
            scripts->clean();
            if (character) {
                scripts->pushObject(character.get(), "TouchArmature");
            } else {
                // A value is pushed in either case, to match the argument count of 1 below.
                scripts->pushInt(0);
            }
            scripts->executeFunctionByHandler(handler, 1);
            scripts->clean();
            scripts->removeScriptHandler(handler);
        } else {
            engine::logWarning("[speech] script handler %d without a script engine", handler);
        }
    }
    // A callback that started the next saying owns the character now.
    if (!endName.empty() && character && !isSpeaking) {
        character->changeArmature(endName.c_str(), endIndex);
        character->playByIndex(endIndex, endLoop);
    }
}

void Speak::removeScriptHandler() {
    if (scriptHandler != 0) {
        if (engine::ScriptEngine* scripts = engine::ScriptEngine::getExistingInstance()) {
            scripts->removeScriptHandler(scriptHandler);
        }
        scriptHandler = 0;
    }
}

void Speak::cancelMyAction() {
    priority = 0;
    waitAudioEnd = false;
    // Set before the sound is stopped, so that a composite or three-phase sound callback fired by
    // the stop returns early. It stays set until start clears it.
    cancelled = true;
    isSpeaking = false;
    endAnimName.clear();
    target.reset();
    removeScriptHandler();
    endCallback = nullptr;
    endCallbackWithArmature = nullptr;
    audioPath.clear();
    armature.reset();
    npcSay->doStopNpcSay();
    removeBubble();
    engine::Scheduler* timers = scheduler();
    timers->unschedule(kNameCheckKey, this);
    stepIndex = 0;
    stopStepTimer();
    // A pending end delay belongs to the saying cancelled; left alone it would end the next saying early.
    timers->unschedule(kEndDelayKey, this);
}

// --- other operations -------------------------------------------------------------------------------------------

bool Speak::sayOnlyAudio(TouchArmature* character, const std::string& animName, int index, const std::string& soundPath,
                         bool withName, engine::Ref* newTarget, engine::SEL_CallFunc callback) {
    if (!canInterrupt && isSpeaking) {
        return false;
    }
    nameAnimIndex = -1;
    nameAnimName.clear();
    engine::RefPtr<TouchArmature> keep = character; // the cancel below may drop the last other reference
    cancelMyAction();
    nameMode = withName ? 1 : 0;
    audioPath = soundPath;
    aniSound.clear();
    npcSay->doStopNpcSay();
    curAnimName = animName;
    // Stored after cancelMyAction, which clears the callback and the target.
    endCallback = callback;
    target = newTarget;
    if (character) {
        character->changeArmature(animName.c_str(), index);
        character->playByIndex(index, 1, aniSound.c_str());
    }
    // onSpeakSoundEnd does not test `cancelled`, still set by the cancel above, so the completion
    // arrives here as well. isSpeaking stays false, so a sayCfg of priority 0 is accepted while
    // this sound plays.
    npcSay->doNpcSay(audioPath, nameMode, this, selector(&Speak::onSpeakSoundEnd));
    return true;
}

void Speak::addChangeEvent(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) {
        return;
    }
    // A known `from` is updated in place and keeps its position, which matters because prepare
    // applies the pairs in order.
    for (auto& pair : replacements) {
        if (pair.first == from) {
            pair.second = to;
            return;
        }
    }
    replacements.emplace_back(from, to);
}
