/*
 * Shows one named armature at a time, plays its movements with matching sounds, and turns touches
 * into native and script callbacks. The public play calls meet in play, which checks that the
 * movement exists, replaces the callbacks and loop mode, starts the movement and then looks up its
 * sound. On completion, finishPlay schedules a delayed end step and starts the next request of a
 * queued chain. Callbacks may start another play or remove the character, so the order of state
 * changes and the references held around callbacks matter throughout.
 */
#include "characters/EngineTouchArmature.h"

#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/files/FileUtils.h"
#include "scenes/CfgParseHelper.h"
#include "scenes/SoundUtil.h"

#include <algorithm>
#include <cstdio>

namespace {

// Scheduling, cancelling and the pending test share this key, so they refer to the same timer.
constexpr const char* kPlayEndKey = "touchArmaturePlayEnd";
// In seconds: about two and a half frames at 60 frames per second, so the end callbacks come after
// the completion itself and a new play can still cancel them.
constexpr float kPlayEndDelay = 0.042f;
// Distance from the touch's start at which it stops counting as a click.
constexpr float kClickSlop = 20.0f;

} // namespace

// --- showing and measuring ----------------------------------------------------------------------------------------

bool EngineTouchArmature::showArmature(const std::string& name, int index) {
    // Both tests are needed: after a failed build nameNow already holds the name while no armature
    // is shown, and the same name must then be tried again. The index is not compared, so asking
    // for another movement of the shown armature returns false and leaves it as it is.
    if (getArmature() && name == nameNow) {
        return false;
    }
    // A pending end step belongs to the old armature's play and would otherwise report it after
    // the switch.
    cancelPlayEnd();
    nameNow = name;
    return buildArmature(name, index);
}

bool EngineTouchArmature::changeArmature(const char* name, int index) {
    return showArmature(name ? name : "", index);
}

bool EngineTouchArmature::changeArmature(const char* name, const char* movement) {
    const std::string armature = name ? name : "";
    if (getArmature() && armature == nameNow) {
        return false;
    }
    // An unknown movement gives a negative index, which is raised to 0, so the armature is still
    // shown, with its first movement.
    return showArmature(armature, std::max(0, findMovement(armature, movement ? movement : "")));
}

// Sets the clickable area and the content size from the armature's bounding box. Index 0 measures
// the armature as it is shown; any other index measures a temporary one. Later plays update the
// content size again but leave canClickRect alone, so the clickable area stays as measured here.
void EngineTouchArmature::setRectAndContent(int index) {
    engine::Node* shown = getArmature();
    if (!shown) {
        return;
    }
    engine::Rect box;
    if (index != 0) {
        // Every movement is measured in the same pose, so that the clickable area does not depend on it.
        engine::RefPtr<engine::Node> probe(buildMeasuringArmature());
        if (!probe) {
            return;
        }
        // The probe is hidden and removed again within this call, so it does not appear on screen;
        // the RefPtr keeps it alive until its box has been read.
        probe->setVisible(false);
        addChild(probe.get());
        box = probe->getBoundingBox();
        removeChild(probe.get(), true);
    } else {
        box = shown->getBoundingBox();
    }
    armatureRect_ = box;
    canClickRect = box;
    setContentSize(box.size);
}

void EngineTouchArmature::setRectAndBeginPlay(int index) {
    if (!getArmature()) {
        return;
    }
    // Measured before the play starts, because with index 0 the box comes from the pose the
    // armature has at this moment.
    setRectAndContent(index);
    changeArmature(nameNow.c_str(), index);
    playByIndex(index, 1);
}

// --- playing ------------------------------------------------------------------------------------------------------

bool EngineTouchArmature::canStart(int index, const std::string& movement, bool byName) {
    const std::string what = byName ? "'" + movement + "'" : std::to_string(index);
    if (!getArmature()) {
        engine::logWarning("[characters] %s: no armature shown; play of movement %s ignored", npcIDString.c_str(),
                           what.c_str());
        return false;
    }
    const int count = getMovementCount();
    const bool known = byName ? hasMovement(movement) : index >= 0 && index < count;
    if (!known) {
        engine::logWarning("[characters] %s '%s' has no movement %s (it has %d); play ignored",
                           isNewArmatureEngine() ? "armature" : "legacy armature", nameNow.c_str(), what.c_str(),
                           count);
    }
    return known;
}

void EngineTouchArmature::startPlay(int index, const std::string& movement, bool byName, int loop, engine::Ref* target,
                                    engine::SEL_CallFuncO endSel, engine::SEL_CallFuncO loopSel) {
    // Callbacks and loop mode are stored before startMovement, because the movement may raise
    // events while it starts and these must find the new values.
    playTarget = target;
    playEndSel = endSel;
    loopEndSel = loopSel;
    loopMode = loop;
    if (byName) {
        movementNameNow = movement;
    } else {
        nowIndexInt = index;
    }
    startMovement(index, movement, byName, loop);
}

void EngineTouchArmature::play(int index, const std::string& movement, bool byName, int loop, const char* sound,
                               engine::Ref* target, engine::SEL_CallFuncO endSel, engine::SEL_CallFuncO loopSel,
                               PlayReset reset) {
    // A play that cannot start must leave the current one as it is: its completions would otherwise reach the
    // new callbacks under the new loop mode.
    if (!canStart(index, movement, byName)) {
        return;
    }
    // QueueAndScript drops the queued chain and the script callback, Script drops the script
    // callback alone, and None keeps both. A caller that has just queued a request must therefore
    // pass None.
    if (reset == PlayReset::QueueAndScript) {
        queuedPlay_.reset();
    }
    if (reset != PlayReset::None) {
        removeLuaCallBack();
    }
    animatePlaying_ = true;
    // Forgets the previous movement's sound, so that replaySound cannot repeat it when this play
    // has none.
    soundPath_.clear();
    // The previous play's end step would otherwise fire during this one and call the new target
    // too early.
    cancelPlayEnd();
    // The movement's events may call back into this character (and even remove it) while it starts.
    engine::RefPtr<EngineTouchArmature> keep(this);
    startPlay(index, movement, byName, loop, target, endSel, loopSel);
    // Fetched again after the start, since an event during startPlay may have removed or exchanged
    // the armature.
    if (engine::Node* shown = getArmature()) {
        setContentSize(shown->getBoundingBox().size);
    }
    // Comes after startPlay because the file name is built from movementNameNow or nowIndexInt,
    // which are set there. The text is a folder prefix and not a file, and no separator is added,
    // so it has to end with its slash.
    if (sound && *sound) {
        soundFolder_ = sound;
        playAniSound(sound, byName ? SOUND_BY_MOVEMENT_NAME : SOUND_BY_ARMATURE_INDEX);
    }
}

void EngineTouchArmature::playByIndex(int index, int loop) {
    play(index, std::string(), false, loop, nullptr, nullptr, nullptr, nullptr, PlayReset::QueueAndScript);
}

// Unlike the play without sound, this one leaves a queued chain in place, which goes on when this
// movement completes.
void EngineTouchArmature::playByIndex(int index, int loop, const char* sound) {
    play(index, std::string(), false, loop, sound, nullptr, nullptr, nullptr, PlayReset::Script);
}

void EngineTouchArmature::playByIndex(int index, int loop, engine::Ref* target, engine::SEL_CallFuncO endSel,
                                      engine::SEL_CallFuncO loopSel) {
    play(index, std::string(), false, loop, nullptr, target, endSel, loopSel, PlayReset::None);
}

void EngineTouchArmature::playByIndex(int index, int loop, const char* sound, engine::Ref* target,
                                      engine::SEL_CallFuncO endSel, engine::SEL_CallFuncO loopSel) {
    play(index, std::string(), false, loop, sound, target, endSel, loopSel, PlayReset::None);
}

// Index 0 is a placeholder, as the name decides. A null name is looked up as an empty one.
void EngineTouchArmature::playByMovName(const char* movement, int loop) {
    play(0, movement ? movement : "", true, loop, nullptr, nullptr, nullptr, nullptr, PlayReset::QueueAndScript);
}

void EngineTouchArmature::playByMovName(const char* movement, int loop, const char* sound) {
    play(0, movement ? movement : "", true, loop, sound, nullptr, nullptr, nullptr, PlayReset::Script);
}

void EngineTouchArmature::playByMovName(const char* movement, int loop, engine::Ref* target,
                                        engine::SEL_CallFuncO endSel, engine::SEL_CallFuncO loopSel) {
    play(0, movement ? movement : "", true, loop, nullptr, target, endSel, loopSel, PlayReset::None);
}

void EngineTouchArmature::playByMovName(const char* movement, int loop, const char* sound, engine::Ref* target,
                                        engine::SEL_CallFuncO endSel, engine::SEL_CallFuncO loopSel) {
    play(0, movement ? movement : "", true, loop, sound, target, endSel, loopSel, PlayReset::None);
}

// Plays the first request of a chain and keeps the rest in queuedPlay_ for finishPlay. The request
// itself is freed on return; play has by then handed its target and selector to this character.
void EngineTouchArmature::playByVo(std::unique_ptr<ArmPlayVo> vo) {
    if (!vo) {
        return;
    }
    changeArmature(vo->armatureName.c_str(), vo->movementIndex);
    // A request that cannot start goes with the rest of its chain: nothing would ever complete to start it.
    if (!canStart(vo->movementIndex, std::string(), false)) {
        return;
    }
    // The request leaves the chain before it plays: its play may complete (and queue the next) at once.
    queuedPlay_ = std::move(vo->next);
    // PlayReset::None is essential: QueueAndScript would delete the rest of the chain stored just
    // above.
    play(vo->movementIndex, std::string(), false, vo->loop, vo->sound.c_str(), vo->endTarget.get(), vo->endSel, nullptr,
         PlayReset::None);
}

// Plays movements 0, 1 and 2 of one armature once each, in that order. The sound goes with the
// first and the callback with the last, so the target is told when the whole sequence is over.
void EngineTouchArmature::play3Range(const char* name, std::string sound, engine::Ref* target,
                                     engine::SEL_CallFuncO selector) {
    const std::string armature = name ? name : "";
    auto first = std::make_unique<ArmPlayVo>();
    first->armatureName = armature;
    first->sound = std::move(sound);
    auto second = std::make_unique<ArmPlayVo>();
    second->armatureName = armature;
    second->movementIndex = 1;
    auto third = std::make_unique<ArmPlayVo>();
    third->armatureName = armature;
    third->movementIndex = 2;
    third->endTarget = target;
    third->endSel = selector;
    // Linked from the back, since each move empties the local pointer: second has to own third
    // before first takes over second.
    second->next = std::move(third);
    first->next = std::move(second);
    playByVo(std::move(first));
}

bool EngineTouchArmature::isAnimatePlaying() {
    // Set by play and cleared by stopPlay; finishPlay does not touch it.
    return animatePlaying_;
}

// --- completion ---------------------------------------------------------------------------------------------------

void EngineTouchArmature::finishPlay(bool withPlayEndStep) {
    movementTypeInt = 1;
    if (withPlayEndStep) {
        schedulePlayEnd();
    }
    if (queuedPlay_) {
        // The move empties queuedPlay_ before playByVo runs, which then stores the next remainder
        // there.
        playByVo(std::move(queuedPlay_));
    }
}

// Reports in a fixed order: the native target, the script's touch callback, the script's
// completion callback, then the finish handling. Each may run foreign code that changes this
// character.
void EngineTouchArmature::reportCompletion(bool looped, const std::string& movement) {
    callSelector(eventTarget.get(), animEndSel);
    startLuaTouchCallBack(LuaEventPlayCompleted, reportedSelf, nullptr);
    // A copy, so that both calls below get the same name even if the first starts another play and
    // changes the string behind the reference.
    const std::string name = movement;
    startLuaCallBack(LuaEventComplete, reportedSelf, name);
    callBackFinishAndShowXianZhi(looped, name);
}

void EngineTouchArmature::schedulePlayEnd() {
    scheduleOnce([this](float) { playEndStep(); }, kPlayEndDelay, kPlayEndKey);
}

void EngineTouchArmature::cancelPlayEnd() {
    unschedule(kPlayEndKey);
}

bool EngineTouchArmature::isPlayEndPending() const {
    return isScheduled(kPlayEndKey);
}

void EngineTouchArmature::playEndStep() {
    // Retain with autorelease keeps this object alive until the autorelease pool is next drained,
    // so a callback that removes the character does not destroy it while this method still runs.
    // The touch handlers do the same.
    retain();
    autorelease();
    startLuaCallBack(LuaEventPlayEnd, reportedSelf, movementNameNow);
    callSelector(playTarget.get(), playEndSel);
}

// Ends the sound and the pending report and lets go of the play target. The queued chain and the
// touch callbacks are not changed here.
void EngineTouchArmature::stopPlay() {
    stopSound();
    cancelPlayEnd();
    playTarget.reset();
    animatePlaying_ = false;
}

// --- sounds -------------------------------------------------------------------------------------------------------

bool EngineTouchArmature::fileExists(const std::string& path) {
    return !path.empty() && engine::FileUtils::getInstance()->isFileExist(path);
}

void EngineTouchArmature::playSoundFile(const std::string& path) {
    IAudioAdapter* audio = SoundUtil::getInstance();
    // The path also serves as the sound's key, so stopping it first makes a repeated play restart
    // the sound instead of overlapping it, and stopSound needs no more than the path.
    audio->stop(path);
    audio->play(path, path);
}

void EngineTouchArmature::stopSound() {
    if (!soundPath_.empty()) {
        SoundUtil::getInstance()->stop(soundPath_);
    }
}

void EngineTouchArmature::replaySound() {
    if (!soundPath_.empty()) {
        const std::string sound = soundPath_; // the replay assigns it
        // For a replay the text just has to be non-null; the file played is the one in soundPath_.
        playAniSound(sound.c_str(), SOUND_REPLAY);
    }
}

// Finds the sound file for the current movement, remembers it in soundPath_ and plays it; when no
// file is found, nothing plays. With folder "snd/", armature "cat" and index 2 it tries
// "snd/cat_2.mp3" first. If that is missing, a line "cat_2,meow.mp3" in "snd/anisound.cfg" leads
// to "snd/meow.mp3".
void EngineTouchArmature::playAniSound(const char* sound, _SoundByAniPlayType type) {
    if (!sound) {
        return;
    }
    if (type == SOUND_REPLAY) {
        if (!fileExists(soundPath_)) {
            soundPath_.clear();
        }
    } else if (type == SOUND_BY_MOVEMENT_NAME) {
        soundPath_.clear();
        const std::string candidate = soundFolder_ + movementNameNow + ".mp3";
        if (fileExists(candidate)) {
            soundPath_ = candidate;
        }
    } else if (type == SOUND_BY_ARMATURE_INDEX) {
        soundPath_.clear();
        char key[512];
        // snprintf cuts the key at 511 characters plus the terminator, so a very long armature
        // name cannot overrun the buffer.
        std::snprintf(key, sizeof key, "%s_%d", nameNow.c_str(), nowIndexInt);
        const std::string candidate = soundFolder_ + key + ".mp3";
        if (fileExists(candidate)) {
            soundPath_ = candidate;
        } else if (fileExists(soundFolder_ + "anisound.cfg")) {
            CfgParseHelper cfg(soundFolder_ + "anisound.cfg");
            // The loop does not stop at a match, so when several lines carry the same key the last
            // usable one wins.
            for (int line = 0; line < cfg.getLineCount(); ++line) {
                const std::string file = cfg.getElementByComma(line, 1);
                if (cfg.getElementByComma(line, 0) != key || file.empty()) {
                    continue;
                }
                // A configured name has to stay inside the sound folder; a line that leaves it is
                // skipped and later lines can still match.
                if (!engine::FileUtils::isNameInsideFolder(file)) {
                    engine::logWarning("[characters] movement sound '%s' leaves the sound folder; ignored",
                                       file.c_str());
                    continue;
                }
                soundPath_ = soundFolder_ + file;
            }
        }
    }
    if (!soundPath_.empty()) {
        playSoundFile(soundPath_);
    }
}

// --- touches ------------------------------------------------------------------------------------------------------

void EngineTouchArmature::startDrag() {
    dragging_ = true;
}

void EngineTouchArmature::stopDrag() {
    dragging_ = false;
}

void EngineTouchArmature::setTouchEnable(bool enable) {
    // Read when a touch begins, so switching it off does not end a touch that was already claimed.
    touchEnable = enable;
}

void EngineTouchArmature::setSwallowTouches(bool swallow) {
    // The field keeps the choice while there is no listener; an existing listener is updated at
    // once.
    swallowTouches = swallow;
    if (touchListener) {
        touchListener->setSwallowTouches(swallow);
    }
}

void EngineTouchArmature::setHandlePriority(int priority) {
    if (!touchListener) {
        return;
    }
    if (priority == 0 || priority == SceneGraphPriority) {
        engine::logWarning("[characters] %s: touch priority %d is not a fixed priority; kept", npcIDString.c_str(),
                           priority);
        return;
    }
    // A scene-graph listener cannot take a fixed priority in place: it moves to the fixed list.
    engine::RefPtr<engine::EventListenerTouchOneByOne> listener = touchListener;
    eventDispatcher_->removeEventListener(listener.get());
    eventDispatcher_->addEventListenerWithFixedPriority(listener.get(), priority);
}

void EngineTouchArmature::setTargetCallback(engine::Ref* target, engine::SEL_CallFuncO began,
                                            engine::SEL_CallFuncO moved, engine::SEL_CallFuncO ended,
                                            engine::SEL_CallFuncO animEnd, engine::SEL_CallFuncO click) {
    eventTarget = target;
    touchBeganSel = began;
    touchMovedSel = moved;
    touchEndedSel = ended;
    animEndSel = animEnd;
    clickSel = click;
}

// Drops the callbacks of the current play; those set by setTargetCallback stay.
void EngineTouchArmature::removeCallBack() {
    if (playTarget) {
        playTarget.reset();
        playEndSel = nullptr;
        loopEndSel = nullptr;
    }
}

void EngineTouchArmature::registerWithTouchDispatcher() {
    engine::EventListenerTouchOneByOne* listener = engine::EventListenerTouchOneByOne::create();
    // The handlers capture this without retaining it, so the listener must not deliver touches
    // after the character is gone.
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event*) { return onTouchBegan(touch); };
    listener->onTouchMoved = [this](engine::Touch* touch, engine::Event*) { onTouchMoved(touch); };
    listener->onTouchEnded = [this](engine::Touch* touch, engine::Event*) { onTouchEnded(touch); };
    // A cancelled touch is ignored on purpose of this empty handler: it reports neither an end nor
    // a click.
    listener->onTouchCancelled = [](engine::Touch*, engine::Event*) {};
    addTouchListener(listener);
}

bool EngineTouchArmature::containsTouchLocation(engine::Touch* touch) {
    if (!touch) {
        return false;
    }
    const engine::Vec2 point = convertTouchToNodeSpace(touch);
    // The bounding box follows the armature's current pose, while canClickRect stays as last
    // measured by setRectAndContent.
    if (isBoundBoxTouch) {
        engine::Node* shown = getArmature();
        return shown && shown->getBoundingBox().containsPoint(point);
    }
    return canClickRect.containsPoint(point);
}

// The result decides whether this character gets the rest of the touch: a one-by-one listener
// receives moves and the end only after returning true here. Dragging, a click callback or a began
// callback claims the touch outright; otherwise the script decides, if it has a touch callback.
bool EngineTouchArmature::onTouchBegan(engine::Touch* touch) {
    touchKeep = touch;
    if (!containsTouchLocation(touch) || !touchEnable) {
        return false;
    }
    retain();
    autorelease();
    const bool clickTest = hasClickTest();
    if (clickTest) {
        clickPossible = true;
    }
    if (dragging_ || (clickTest && clickSel) || (eventTarget && touchBeganSel)) {
        callSelector(eventTarget.get(), touchBeganSel);
        return true;
    }
    if (getLuaTouchCallBack() != 0) {
        startLuaTouchCallBack(LuaEventTouchBegan, reportedSelf, touch);
        return scriptClaimsTouch();
    }
    return false;
}

void EngineTouchArmature::onTouchMoved(engine::Touch* touch) {
    touchKeep = touch;
    retain();
    autorelease();
    if (dragging_) {
        // The character follows at half the finger's speed: a movement of (10, 4) shifts it by (5,
        // 2).
        setPosition(getPosition() + fingerMovement(touch) * 0.5f);
    }
    callSelector(eventTarget.get(), touchMovedSel);
    // Measured in a straight line from the start: an offset of (12, 16) is exactly 20 and already
    // rules out the click. Moving back does not restore it, since clickPossible is set again only
    // when a touch begins.
    if (hasClickTest() && touch->getStartLocation().distance(touch->getLocation()) >= kClickSlop) {
        clickPossible = false;
    }
    startLuaTouchCallBack(LuaEventTouchMoved, reportedSelf, touch);
}

void EngineTouchArmature::onTouchEnded(engine::Touch* touch) {
    touchKeep = touch;
    retain();
    autorelease();
    // The end is reported before the click, so the target sees ended first, then click, and the
    // script hears last.
    callSelector(eventTarget.get(), touchEndedSel);
    if (hasClickTest() && clickPossible) {
        callSelector(eventTarget.get(), clickSel);
    }
    startLuaTouchCallBack(LuaEventTouchEnded, reportedSelf, touch);
}

// --- scene lifecycle ----------------------------------------------------------------------------------------------

void EngineTouchArmature::onExit() {
    if (isRunning()) {
        // Without this, the end step could still call its target after the character has left the
        // scene.
        cancelPlayEnd();
        // The chain retains its end targets, often the screen holding this character: it goes with the scene.
        queuedPlay_.reset();
    }
    TouchArmature::onExit();
}
