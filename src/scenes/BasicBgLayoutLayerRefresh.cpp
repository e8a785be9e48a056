// The scripted refresh actions of the background scene: the refresh file, its sequence and the stopping rules.
#include "scenes/BasicBgLayoutLayer.h"

#include "engine/actions/ActionInterval.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/MoveBy.h"
#include "engine/actions/Sequence.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/script/ScriptEngine.h"
#include "scenes/CfgParseHelper.h"
#include "scenes/SoundUtil.h"
#include "scenes/Speak.h"
#include "util/TextHelpers.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

const char* const kNextDelayKey = "bgscene.startIntoNextDelay";
// The speech controller's end comes 0.042 s after the sound; the next step waits a little more.
constexpr float kAfterSpeechDelay = 0.01f;
// Walks shorter than this are jumps.
constexpr float kMinimumWalk = 0.0001f;
// Automatic stacking orders of merged NPCs, as the scene file's own.
constexpr int kAutoZStep = 5;
// Sub-files opened one from another within one call.
constexpr int kMaxSubFileDepth = 16;
// Lines 0-2 are required; a file may add line 3.
constexpr size_t kRequiredLines = 3;

// The text must be longer than the ending itself: "a.cfg" passes, while a bare ".cfg" or a
// mixed-case "a.Cfg" does not. parseRefreshActions then takes such a text for a custom event
// instead of a sub-file.
bool endsWithCfg(const std::string& text) {
    if (text.size() <= 4) {
        return false;
    }
    const std::string tail = text.substr(text.size() - 4);
    return tail == ".cfg" || tail == ".CFG";
}

// The slash stays on the result so that a file name can be appended directly: "a/b/c.cfg" gives
// "a/b/". A path without a slash gives an empty string, and the appended name then stands alone.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A line the file does not have reads as "null", the same word a file writes for a line with
// nothing to do, so callers need a single test for both cases.
std::string lineOrNull(const std::vector<std::string>& lines, size_t index) {
    return index < lines.size() ? lines[index] : std::string("null");
}

// An empty path and a name the search paths cannot resolve both give empty text, so callers handle
// a missing file and an empty one in the same way.
std::string readText(const std::string& path) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    return path.empty() || files->fullPathForFilename(path).empty() ? std::string() : files->getStringFromFile(path);
}

template <typename T> engine::SEL_CallFuncO selector(void (T::*member)(engine::Ref*)) {
    return static_cast<engine::SEL_CallFuncO>(member);
}

} // namespace

std::vector<std::string> BasicBgLayoutLayer::splitRefreshLines(const std::string& text) {
    return CfgParseHelper::splitLines(text);
}

// The number of comma-separated elements decides an action's kind: one is a sub-file or custom
// event, two a speech, three a play, four a walk. Thus "a,5|b.cfg" gives a speech for a, then a
// sub-file. Coordinates are worked out here, at parsing time, not when the step runs.
std::vector<bgLyActions> BasicBgLayoutLayer::parseRefreshActions(const std::string& line) const {
    std::vector<bgLyActions> parsed;
    if (line == "null") {
        return parsed;
    }
    ArmatureDataDeal* profile = ArmatureDataDeal::sharedDataDeal();
    // A coordinate in brackets, such as "[a]", copies the present position of character a on that
    // axis, or 0 when there is no such character. Plain numbers pass through the display profile
    // instead; a copied position is already in layer units and must not be converted again.
    auto coordinate = [&](const std::string& text, bool isX) {
        if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
            const TouchArmature* from = findCharacter(text.substr(1, text.size() - 2));
            return from ? (isX ? from->getPositionX() : from->getPositionY()) : 0.0f;
        }
        const auto value = static_cast<float>(__toInt(text));
        return isX ? profile->transConfigPosX(value, interfaceType) : profile->transConfigGl_Y(value, interfaceType);
    };
    for (const std::string& item : splitComponents(line, "|", true)) {
        const std::vector<std::string> elements = splitComponents(item, ",", true);
        bgLyActions action;
        switch (elements.size()) {
        case 1:
            action.kind = endsWithCfg(elements[0]) ? bgLyActions::SubFileAction : bgLyActions::CustomEventAction;
            action.text = elements[0];
            break;
        case 2:
            action.kind = bgLyActions::SpeakAction;
            action.npcName = elements[0];
            action.speech = elements[1];
            break;
        case 3: {
            action.kind = bgLyActions::PlayAction;
            action.npcName = elements[0];
            action.animIndex = __toInt(elements[1]);
            std::string next = elements[2];
            // The length before and after removing the letter tells whether it was there. "3g"
            // shrinks from 2 to 1, so keepNext is true and nextIndex is 3; "3" keeps its length
            // and leaves the idle animation alone; "g" by itself becomes empty and means index 0,
            // kept.
            const size_t before = next.size();
            string_replace(next, "g", "");
            string_replace(next, "G", "");
            action.keepNext = next.size() != before;
            action.nextIndex = next.empty() ? 0 : __toInt(next);
            break;
        }
        case 4:
            action.kind = bgLyActions::MoveAction;
            action.npcName = elements[0];
            action.duration = std::strtof(elements[1].c_str(), nullptr);
            action.targetX = coordinate(elements[2], true);
            action.targetY = coordinate(elements[3], false);
            break;
        default:
            continue; // no elements, or more than the forms have
        }
        parsed.push_back(std::move(action));
    }
    return parsed;
}

void BasicBgLayoutLayer::refreshActionLua(const std::string& path, int handler) {
    // The replaced handler is released here, because its own end callback will no longer run. When
    // the same handler is passed again it must survive, since the new refresh still has to call
    // it.
    if (refreshScriptHandler != handler) {
        engine::ScriptEngine* scripts = engine::ScriptEngine::getExistingInstance();
        if (scripts && refreshScriptHandler != 0) {
            scripts->removeScriptHandler(refreshScriptHandler);
        }
    }
    // Stored before refreshAction starts, because a missing or empty file calls the end callback
    // within that very call, and the callback reads the handler from this field.
    refreshScriptHandler = handler;
    refreshAction(path, [this]() {
        // Taken before the call: the script may start the next refresh with a handler of its own.
        const int finished = std::exchange(refreshScriptHandler, 0);
        if (finished == 0) {
            return;
        }
        if (engine::ScriptEngine* scripts = engine::ScriptEngine::getInstance()) {
            scripts->executeFunctionByHandler(finished, 0);
            scripts->removeScriptHandler(finished);
        }
    });
}

void BasicBgLayoutLayer::refreshAction(const std::string& path, std::function<void()> end) {
    engine::RefPtr<BasicBgLayoutLayer> self(this); // callbacks below may drop the layer's last owner
    // The callback of the refresh being replaced is dropped here, so a refresh that is cut short
    // by another does not report its end. A sub-file step keeps it alive by passing a copy in as
    // the new end.
    refreshEnd = nullptr;
    const std::vector<std::string> lines = splitRefreshLines(readText(path));
    if (lines.empty()) {
        engine::logWarning("[bgscene] %s: missing or empty refresh file; it ends at once", path.c_str());
        if (end) {
            end();
        }
        return;
    }
    if (lines.size() < kRequiredLines) {
        engine::logWarning("[bgscene] %s: %zu of the 3 lines of a refresh file; the missing ones read as null",
                           path.c_str(), lines.size());
    }
    refreshPath = path;
    refreshEnd = std::move(end);
    // The old list must still be in place here, because the stop looks up the running step in it
    // to settle its character. It is cleared afterwards.
    stopCurRefreshAction();
    actions.clear();
    // Read after the stop, which counts refreshRun up itself. From here on, a different value
    // means that a callback started or stopped a refresh and this call must not go on.
    const unsigned run = refreshRun;

    actions = parseRefreshActions(lineOrNull(lines, 0));

    const std::string removals = lineOrNull(lines, 1);
    if (removals != "null") {
        for (const std::string& key : splitComponents(removals, "|", true)) {
            for (auto it = npcList.begin(); it != npcList.end(); ++it) {
                // The whole key must match, and the first entry found is the one removed. The
                // armature leaves the layer before its entry goes, and the loop stops at once
                // because erase makes the iterator unusable.
                if (it->first == key) {
                    if (it->second.armature) {
                        it->second.armature->removeFromParent();
                    }
                    npcList.erase(it);
                    break;
                }
            }
        }
    }

    const std::string merge = lineOrNull(lines, 2);
    if (merge != "null") {
        mergeSceneFile(merge);
        if (run != refreshRun) {
            return; // a controller started or stopped a refresh while it was told of a new NPC
        }
    }

    const std::string commands = lineOrNull(lines, 3);
    if (commands != "null") {
        for (const std::string& command : splitComponents(commands, "|", true)) {
            runImmediateCommand(command);
            if (run != refreshRun) {
                return;
            }
        }
    }
    actionIndex = 0;
    startShowRefreshAction();
}

// Lays a second scene file over the present scene: NPCs it names are changed in place, unknown
// ones are appended, and those it does not mention stay. The path is taken relative to the folder
// of the refresh file, and names that lead out of that folder are refused before anything is read.
void BasicBgLayoutLayer::mergeSceneFile(const std::string& relative) {
    if (!engine::FileUtils::isNameInsideFolder(relative)) {
        engine::logWarning("[bgscene] %s line 2: scene file \"%s\" leaves the refresh file's folder; not merged",
                           refreshPath.c_str(), relative.c_str());
        return;
    }
    const std::string path = folderOf(refreshPath) + relative;
    BgSceneFile scene;
    if (!parseSceneText(readText(path), path, scene)) {
        return; // logged; the scene stays as it is
    }
    // Remembered before takeSceneValues and resolveMusic change the scene's values, so that the
    // end of this method can tell whether the music really differs. Music that stays the same
    // plays on without starting again.
    const std::string musicBefore = bgMusic;
    const unsigned run = refreshRun;

    // Another picture replaces the background; the same one stays.
    if (!scene.bgName.empty() && bgPath.find(scene.bgName) == std::string::npos) {
        if (!bgPath.empty()) {
            removeChildByName(bgPath);
        }
        addBackground(chooseBackgroundPath(scene.bgName), scene.bgName);
    }
    takeSceneValues(scene);

    for (size_t i = 0; i < scene.npcs.size(); ++i) {
        // The stacking order follows the NPC's place in the merged file, not in npcList: the first
        // gets 0, the second 5, the third 10.
        const int autoZ = static_cast<int>(i) * kAutoZStep;
        auto& [key, incoming] = scene.npcs[i];
        if (_bgNpcStuct* existing = npcByKey(key)) {
            existing->armName = incoming.armName;
            placeNpc(*existing, autoZ, false);
        } else {
            npcList.emplace_back(key, incoming);
            placeNpc(npcList.back().second, autoZ, true);
        }
        // Placing an NPC may call a controller that starts or stops a refresh. The rest of this
        // scene file, its music included, is then dropped, and refreshAction makes the same test
        // on return.
        if (run != refreshRun) {
            return;
        }
    }

    bgMusic = resolveMusic();
    if (bgMusic != musicBefore) {
        if (!bgMusic.empty()) {
            SoundUtil::getInstance()->playBackgroundMusic(bgMusic, true, false);
        } else {
            SoundUtil::getInstance()->stopBackgroundMusic(false);
        }
    }
}

// Turns the speech element of an action into a path, or into an empty string that callers treat as
// a speech that cannot start. Without a bracket it names a folder below speechRoot; with one, the
// text inside is a key of specialAudio. Either way the path must be found by the file search or by
// Speak's own lookup to be returned.
std::string BasicBgLayoutLayer::resolveSpeech(const std::string& speech) const {
    std::string path;
    if (speech.find('[') == std::string::npos) {
        if (!engine::FileUtils::isNameInsideFolder(speech)) {
            engine::logWarning("[bgscene] %s: speech \"%s\" leaves the speech folder; not said", refreshPath.c_str(),
                               speech.c_str());
            return std::string();
        }
        path = speechRoot + speech + "/";
    } else {
        const size_t open = speech.find('[');
        const size_t close = speech.find(']', open);
        // Text in front of the bracket is ignored and the closing one may be absent: "x[hi]" and
        // "[hi" both give the key "hi".
        const std::string key =
            close == std::string::npos ? speech.substr(open + 1) : speech.substr(open + 1, close - open - 1);
        auto found = specialAudio.find(key);
        if (found != specialAudio.end()) {
            path = found->second;
        }
    }
    if (path.empty()) {
        return path;
    }
    std::string folder;
    const bool known = !engine::FileUtils::getInstance()->fullPathForFilename(path).empty() ||
                       !Speak::getSingleCfgKey(path, folder).empty();
    return known ? path : std::string();
}

// Turns a character to one side for texts such as "x#a#-1", where the first piece is not looked
// at. The result says whether the text had this form, not whether the character was found, so a
// face command for an absent character is used up here and does not reach the controllers as an
// event.
bool BasicBgLayoutLayer::applyFace(const std::string& text) {
    const std::vector<std::string> pieces = splitComponents(text, "#", true);
    if (pieces.size() < 3) {
        return false;
    }
    if (TouchArmature* character = getTouchArmature(pieces[1], true)) {
        // The absolute size is taken first so that repeating a command changes nothing: from 0.5,
        // -1 gives -0.5, and a second -1 gives -0.5 again instead of turning the character back.
        const float size = std::fabs(character->getScaleX());
        character->setScaleX(__toInt(pieces[2]) == -1 ? -size : size);
    }
    return true;
}

void BasicBgLayoutLayer::runImmediateCommand(const std::string& command) {
    const std::vector<std::string> elements = splitComponents(command, ",", true);
    switch (elements.size()) {
    case 1:
        if (!applyFace(elements[0])) {
            callOutside(BG_LY_EVENT, BG_LY_EVENT, nullptr, elements[0]);
        }
        break;
    case 2: {
        TouchArmature* character = getTouchArmature(elements[0], true);
        const std::string cfg = resolveSpeech(elements[1]);
        ensureSpeak();
        const bool started =
            !cfg.empty() && speak->sayCfg(character, cfg, this, selector(&BasicBgLayoutLayer::npcSpeakNormalEnd), 0, -1,
                                          std::string(), true, false, 0);
        // A speech that did not start will send no end callback, so the end is carried out by
        // hand. The character may be null here.
        if (!started) {
            npcSpeakNormalEnd(character);
        }
        break;
    }
    case 3: {
        if (_bgNpcStuct* npc = dogetNPCbyName(elements[0])) {
            npc->idleIndex = __toInt(elements[2]);
        }
        if (TouchArmature* character = getTouchArmature(elements[0], true)) {
            character->playByIndex(__toInt(elements[1]), 0, this, selector(&BasicBgLayoutLayer::npcSpeakNormalEnd),
                                   nullptr);
        }
        break;
    }
    default:
        break;
    }
}

// Asks the native controller first and the script second. If the script call succeeds, its number
// replaces the native one, even when it is 0; otherwise the native delay stands. With neither
// controller set, the delay is 0.
float BasicBgLayoutLayer::customEventDelay(const std::string& text) {
    float delay = 0.0f;
    if (outsideControl) {
        // The call goes through a copy because the controller may replace outsideControl while it
        // is running, which would destroy the function being executed.
        OutsideControlFunc control = outsideControl;
        delay = control(BG_LY_EVENT, nullptr, text);
    }
    if (outsideScriptHandler != 0) {
        if (engine::ScriptEngine* scripts = engine::ScriptEngine::getInstance()) {
            scripts->pushInt(BG_LY_EVENT_STOP);
            scripts->pushObject(nullptr, "TouchArmature");
            scripts->pushString(text);
            double returned = 0.0;
            if (scripts->executeFunctionForNumber(outsideScriptHandler, 3, returned)) {
                delay = static_cast<float>(returned);
            }
        }
    }
    // A delay the timers cannot run (negative, not a number, endless) is no delay.
    return std::isfinite(delay) && delay > 0.0f ? delay : 0.0f;
}

// Runs the step at actionIndex. A step that takes time returns, and its end callback raises
// actionIndex and calls this method again; a step that is skipped raises the index and stays in
// the loop. An index past the last step ends the refresh. The local reference keeps the layer
// alive while callbacks run.
void BasicBgLayoutLayer::startShowRefreshAction() {
    engine::RefPtr<BasicBgLayoutLayer> self(this);
    // Waits left over from the previous step are removed first, otherwise one of them could fire
    // during the new step and advance the index a second time.
    unschedule(kNextDelayKey);
    stopAllActions();
    while (true) {
        if (actions.empty() || actionIndex < 0 || actionIndex >= static_cast<int>(actions.size())) {
            RefreshActionEnd(0.0f);
            return;
        }
        ensureSpeak();
        // Copied, because the calls below can start another refresh, which clears the list this
        // step comes from.
        const bgLyActions action = actions[static_cast<size_t>(actionIndex)];
        TouchArmature* character = getTouchArmature(action.npcName, true);
        switch (action.kind) {
        case bgLyActions::SpeakAction: {
            speak->cancelMyAction();
            const std::string cfg = resolveSpeech(action.speech);
            const bool started =
                !cfg.empty() && speak->sayCfg(character, cfg, this, selector(&BasicBgLayoutLayer::npcSpeakEndToNext), 0,
                                              -1, std::string(), true, false, 0);
            // A speech that cannot start takes the same way out as one that has ended, so a bad
            // speech entry delays the sequence briefly but does not hold it up.
            if (!started) {
                npcSpeakEndToNext(character);
            }
            return;
        }
        case bgLyActions::PlayAction:
            // Without a character the step is passed over at once. A negative animation index
            // skips the waiting part and goes straight to the follow-up: "a,-1,2g" puts a into
            // animation 2 and keeps it as idle. Otherwise the end of the animation calls
            // showOneActionEnd.
            if (!character) {
                showMoveActionEnd();
            } else if (action.animIndex < 0) {
                showOneActionEnd(character);
            } else {
                character->playByIndex(action.animIndex, 0, this, selector(&BasicBgLayoutLayer::showOneActionEnd),
                                       nullptr);
            }
            return;
        case bgLyActions::MoveAction: {
            if (!character) {
                showMoveActionEnd();
                return;
            }
            const engine::Vec2 destination(action.targetX, action.targetY);
            if (action.duration > kMinimumWalk) {
                // The walker may be a special character the layer does not hold; its end must find this layer
                // and only advance the refresh that started the walk.
                const unsigned run = refreshRun;
                const int index = actionIndex;
                engine::RefPtr<BasicBgLayoutLayer> layer(this);
                character->runAction(engine::Sequence::create(engine::MoveTo::create(action.duration, destination),
                                                              engine::CallFunc::create([layer, run, index]() {
                                                                  if (layer->refreshRun == run &&
                                                                      layer->actionIndex == index) {
                                                                      layer->showMoveActionEnd();
                                                                  }
                                                              })));
            } else {
                character->setPosition(destination);
                showMoveActionEnd();
            }
            return;
        }
        case bgLyActions::SubFileAction: {
            // Copied because refreshAction clears the stored callback first. The sub-file replaces
            // the present list for good: steps written after it are not returned to, and the
            // callback of the outer refresh runs when the sub-file ends.
            std::function<void()> end = refreshEnd;
            if (!engine::FileUtils::isNameInsideFolder(action.text)) {
                engine::logWarning("[bgscene] %s: sub-file \"%s\" leaves the refresh file's folder; skipped",
                                   refreshPath.c_str(), action.text.c_str());
                ++actionIndex;
                continue;
            }
            // Sub-files that lead to each other without a step that takes time would recurse without end.
            if (subFileDepth >= kMaxSubFileDepth) {
                engine::logWarning("[bgscene] %s: sub-files lead to each other %d deep without a step that takes "
                                   "time; the refresh ends",
                                   refreshPath.c_str(), kMaxSubFileDepth);
                RefreshActionEnd(0.0f);
                return;
            }
            // The depth counts calls nested in each other, so it falls back as soon as a step has
            // to wait. Sixteen nested openings are accepted, with depths 0 to 15 on entry; the
            // seventeenth finds 16 and ends the refresh.
            ++subFileDepth;
            refreshAction(folderOf(refreshPath) + action.text, std::move(end));
            --subFileDepth;
            return;
        }
        case bgLyActions::CustomEventAction: {
            float delay = 0.0f;
            if (!applyFace(action.text)) {
                const unsigned run = refreshRun;
                delay = customEventDelay(action.text);
                if (run != refreshRun) {
                    return; // the controller started or stopped a refresh
                }
            }
            // The wait runs on the layer itself, so the layer's stopAllActions cancels it and no
            // run number has to be compared as for a walk. A face step uses the same path with a
            // delay of 0.
            runAction(engine::Sequence::create(engine::DelayTime::create(delay),
                                               engine::CallFunc::create([this]() { startIntoNextDelay(0.0f); })));
            return;
        }
        default:
            ++actionIndex;
            continue;
        }
    }
}

void BasicBgLayoutLayer::startIntoNextDelay(float) {
    unschedule(kNextDelayKey);
    ++actionIndex;
    startShowRefreshAction();
}

// Ends a play step: the follow-up animation starts and the sequence moves on. For "a,4,2g", 2
// follows 4 and becomes the idle index as well; for "a,4,2" it follows but the idle index stays.
// Characters without an entry in npcList play the follow-up with nothing stored.
void BasicBgLayoutLayer::showOneActionEnd(engine::Ref* object) {
    auto* character = dynamic_cast<TouchArmature*>(object);
    // A play end that no longer belongs to the running step (the refresh moved on or was stopped) changes nothing.
    if (!character || refreshPath.empty() || actionIndex < 0 || actionIndex >= static_cast<int>(actions.size())) {
        return;
    }
    const bgLyActions& action = actions[static_cast<size_t>(actionIndex)];
    if (action.kind != bgLyActions::PlayAction || getTouchArmature(action.npcName, true) != character) {
        return;
    }
    const int next = action.nextIndex;
    const bool keep = action.keepNext;
    character->playByIndex(next, 1);
    if (keep) {
        if (_bgNpcStuct* npc = npcByKey(character->getNpcIDString())) {
            npc->idleIndex = next;
        }
    }
    ++actionIndex;
    startShowRefreshAction();
}

void BasicBgLayoutLayer::showMoveActionEnd() {
    ++actionIndex;
    startShowRefreshAction();
}

// The speaker is settled first, then a named timer leads to the next step. Because the timer has a
// name, startShowRefreshAction and stopCurRefreshAction can remove it before it fires.
void BasicBgLayoutLayer::npcSpeakEndToNext(engine::Ref* character) {
    npcSpeakNormalEnd(character);
    scheduleOnce([this](float dt) { startIntoNextDelay(dt); }, kAfterSpeechDelay, kNextDelayKey);
}

void BasicBgLayoutLayer::RefreshActionEnd(float) {
    // An empty path marks that no refresh is running. It is cleared before the callback, since the
    // callback may start a new refresh whose path would be wiped by clearing it later.
    refreshPath.clear();
    if (refreshEnd) {
        // A copy: the callback may start the next refresh, which replaces the stored one.
        std::function<void()> end = refreshEnd;
        end();
    }
}

// Cuts the running refresh short and brings its current step to a settled state, without calling
// the end callback. Speakers and players return to their idle animation, a walker is put at its
// destination, and the controllers of a custom event are told to stop. Later steps are not carried
// out.
void BasicBgLayoutLayer::stopCurRefreshAction() {
    engine::RefPtr<BasicBgLayoutLayer> self(this);
    // Counted before anything else, so that walks still under way and calls further up the stack
    // see that their run is over, even when the method returns early below.
    ++refreshRun;
    unschedule(kNextDelayKey);
    stopAllActions();
    if (refreshPath.empty()) {
        return;
    }
    if (speak) {
        speak->cancelMyAction();
    }
    if (actionIndex < 0 || actionIndex >= static_cast<int>(actions.size())) {
        return;
    }
    const bgLyActions action = actions[static_cast<size_t>(actionIndex)];
    // Looks among the layer's own NPCs, so a special character held elsewhere is left as it is.
    // The npc pointer is used below only where character is set, which implies that it is not
    // null.
    _bgNpcStuct* npc = dogetNPCbyName(action.npcName);
    TouchArmature* character = npc ? npc->armature.get() : nullptr;
    switch (action.kind) {
    case bgLyActions::SpeakAction:
    case bgLyActions::PlayAction:
        if (character) {
            character->playByIndex(npc->idleIndex, 1);
        }
        break;
    case bgLyActions::MoveAction:
        if (character) {
            // The walk was started on the character, so the layer's stopAllActions above did not
            // reach it. The position is then set to the target, as if the walk had been completed,
            // which keeps later steps and scenes consistent.
            character->stopAllActions();
            character->setPosition(action.targetX, action.targetY);
            character->playByIndex(npc->idleIndex, 1);
        }
        break;
    case bgLyActions::CustomEventAction:
        if (outsideControl) {
            OutsideControlFunc control = outsideControl;
            control(BG_LY_EVENT_STOP, nullptr, action.text);
        }
        if (outsideScriptHandler != 0) {
            if (engine::ScriptEngine* scripts = engine::ScriptEngine::getInstance()) {
                scripts->callHandler(outsideScriptHandler, static_cast<int>(BG_LY_EVENT_STOP),
                                     engine::ScriptObject{nullptr, "TouchArmature"}, action.text);
            }
        }
        break;
    default:
        break;
    }
}
