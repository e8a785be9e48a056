#include "characters/TouchArmatureOld.h"

#include "armature/Armature.h"
#include "armature/ArmatureDataManager.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/files/FileUtils.h"
#include "scenes/CfgParseHelper.h"
#include "scenes/ConfigDiagnostics.h"
#include "scenes/SoundUtil.h"

#include <cstdio>

namespace {

constexpr const char* kPlayEndKey = "touchArmatureOldPlayEnd";
constexpr float kPlayEndDelay = 0.042f;
/// The module's own transition for every play: the movement's authored one.
constexpr int kDefaultTransition = -1;

bool fileExists(const std::string& path) {
    return !path.empty() && engine::FileUtils::getInstance()->isFileExist(path);
}

} // namespace

// --- creation -----------------------------------------------------------------------------------------------------

TouchArmatureOld::TouchArmatureOld() = default;

TouchArmatureOld* TouchArmatureOld::create() {
    auto* character = new TouchArmatureOld();
    character->init();
    character->setCascadeOpacityEnabled(true);
    character->setCascadeColorEnabled(true);
    character->autorelease();
    return character;
}

TouchArmatureOld* TouchArmatureOld::create(const std::string& name, int tag) {
    return create(name, tag, std::string(), 0);
}

TouchArmatureOld* TouchArmatureOld::create(const std::string& name, int tag, int index) {
    return create(name, tag, std::string(), index);
}

TouchArmatureOld* TouchArmatureOld::create(const std::string& name, int tag, const std::string& npcId) {
    return create(name, tag, npcId, 0);
}

TouchArmatureOld* TouchArmatureOld::create(const std::string& name, int tag, const std::string& npcId, int index) {
    return showCreated(create(), name, tag, npcId, index);
}

TouchArmatureOld* TouchArmatureOld::create(const std::string& name, const char* movement, int tag) {
    return showCreated(create(), name, movement, tag);
}

TouchArmatureOld::~TouchArmatureOld() {
    queuedPlay_.reset();
    detachArmature();
}

// --- showing and measuring ----------------------------------------------------------------------------------------

void TouchArmatureOld::detachArmature() {
    if (!legacyArmature_) {
        return;
    }
    // The callback holds this character unretained: it must not outlive it on an armature others may keep.
    legacyArmature_->getAnimation()->setMovementEventCallFunc(nullptr);
    removeChild(legacyArmature_.get(), true);
    legacyArmature_.reset();
}

bool TouchArmatureOld::showArmature(const std::string& name, int index) {
    if (legacyArmature_ && name == nameNow) {
        return false;
    }
    cancelPlayEnd();
    nameNow = name;
    detachArmature();
    armature::Armature* built = armature::Armature::create(name, index);
    JudgeAndNoticeWords(built, name, index, name, 0);
    if (!built) {
        return false;
    }
    legacyArmature_ = built;
    addChild(built);
    built->getAnimation()->setMovementEventCallFunc(
        [this](armature::Armature* source, armature::MovementEventType type, const std::string& movement) {
            animationEvent(source, type, movement);
        });
    return true;
}

bool TouchArmatureOld::changeArmature(const char* name, int index) {
    return showArmature(name ? name : "", index);
}

bool TouchArmatureOld::changeArmature(const char* name, const char* movement) {
    const std::string armatureName = name ? name : "";
    if (legacyArmature_ && armatureName == nameNow) {
        return false;
    }
    const armature::AnimationData* animation =
        armature::ArmatureDataManager::getInstance()->getAnimationData(armatureName);
    const int index = animation ? animation->findMovement(movement ? movement : "") : -1;
    return showArmature(armatureName, index < 0 ? 0 : index);
}

void TouchArmatureOld::setRectAndContent(int index) {
    if (!legacyArmature_) {
        return;
    }
    engine::Rect box;
    if (index != 0) {
        // Every movement is measured in the setup pose, so that the clickable area does not depend on it.
        engine::RefPtr<armature::Armature> probe(armature::Armature::create(armatureName));
        if (!probe) {
            return;
        }
        probe->setVisible(false);
        addChild(probe.get());
        box = probe->getBoundingBox();
        removeChild(probe.get(), true);
    } else {
        box = legacyArmature_->getBoundingBox();
    }
    armatureRect_ = box;
    canClickRect = box;
    setContentSize(box.size);
}

void TouchArmatureOld::setRectAndBeginPlay(int index) {
    if (!legacyArmature_) {
        return;
    }
    setRectAndContent(index);
    changeArmature(nameNow.c_str(), index);
    playByIndex(index, 1);
}

// --- playing ------------------------------------------------------------------------------------------------------

bool TouchArmatureOld::canStart(int index, const std::string& movement, bool byName) const {
    const std::string what = byName ? "'" + movement + "'" : std::to_string(index);
    if (!legacyArmature_) {
        engine::logWarning("[characters] %s: no armature shown; play of movement %s ignored", npcIDString.c_str(),
                           what.c_str());
        return false;
    }
    const armature::ArmatureAnimation* animation = legacyArmature_->getAnimation();
    const bool known =
        byName ? animation->getMovementData(movement) != nullptr : index >= 0 && index < animation->getMovementCount();
    if (!known) {
        engine::logWarning("[characters] legacy armature '%s' has no movement %s (it has %d); play ignored",
                           nameNow.c_str(), what.c_str(), animation->getMovementCount());
    }
    return known;
}

void TouchArmatureOld::startPlay(int index, const std::string& movement, bool byName, int loop, engine::Ref* target,
                                 engine::SEL_CallFuncO endSel, engine::SEL_CallFuncO loopSel) {
    playTarget = target;
    playEndSel = endSel;
    loopEndSel = loopSel;
    loopMode = loop;
    if (byName) {
        movementNameNow = movement;
    } else {
        nowIndexInt = index;
    }
    cancelShowXianZhiActionNextPlay();
    // The module plays every movement once; looping is done at each completion.
    armature::ArmatureAnimation* animation = legacyArmature_->getAnimation();
    if (byName) {
        animation->play(movement, kDefaultTransition, 0);
    } else {
        animation->playWithIndex(index, kDefaultTransition, 0);
    }
}

void TouchArmatureOld::play(int index, const std::string& movement, bool byName, int loop, const char* sound,
                            engine::Ref* target, engine::SEL_CallFuncO endSel, engine::SEL_CallFuncO loopSel,
                            PlayReset reset) {
    // A play that cannot start must leave the current one as it is, callbacks and loop mode included.
    if (!canStart(index, movement, byName)) {
        return;
    }
    if (reset == PlayReset::QueueAndScript) {
        queuedPlay_.reset();
    }
    if (reset != PlayReset::None) {
        removeLuaCallBack();
    }
    animatePlaying_ = true;
    soundPath_.clear();
    cancelPlayEnd();
    startPlay(index, movement, byName, loop, target, endSel, loopSel);
    setContentSize(legacyArmature_->getBoundingBox().size);
    if (sound && *sound) {
        soundFolder_ = sound;
        playAniSound(sound, byName ? SOUND_BY_MOVEMENT_NAME : SOUND_BY_ARMATURE_INDEX);
    }
}

void TouchArmatureOld::playByIndex(int index, int loop) {
    play(index, std::string(), false, loop, nullptr, nullptr, nullptr, nullptr, PlayReset::QueueAndScript);
}

void TouchArmatureOld::playByIndex(int index, int loop, const char* sound) {
    play(index, std::string(), false, loop, sound, nullptr, nullptr, nullptr, PlayReset::Script);
}

void TouchArmatureOld::playByIndex(int index, int loop, engine::Ref* target, engine::SEL_CallFuncO endSel,
                                   engine::SEL_CallFuncO loopSel) {
    play(index, std::string(), false, loop, nullptr, target, endSel, loopSel, PlayReset::None);
}

void TouchArmatureOld::playByIndex(int index, int loop, const char* sound, engine::Ref* target,
                                   engine::SEL_CallFuncO endSel, engine::SEL_CallFuncO loopSel) {
    play(index, std::string(), false, loop, sound, target, endSel, loopSel, PlayReset::None);
}

void TouchArmatureOld::playByMovName(const char* movement, int loop) {
    play(0, movement ? movement : "", true, loop, nullptr, nullptr, nullptr, nullptr, PlayReset::QueueAndScript);
}

void TouchArmatureOld::playByMovName(const char* movement, int loop, const char* sound) {
    play(0, movement ? movement : "", true, loop, sound, nullptr, nullptr, nullptr, PlayReset::Script);
}

void TouchArmatureOld::playByMovName(const char* movement, int loop, engine::Ref* target, engine::SEL_CallFuncO endSel,
                                     engine::SEL_CallFuncO loopSel) {
    play(0, movement ? movement : "", true, loop, nullptr, target, endSel, loopSel, PlayReset::None);
}

void TouchArmatureOld::playByMovName(const char* movement, int loop, const char* sound, engine::Ref* target,
                                     engine::SEL_CallFuncO endSel, engine::SEL_CallFuncO loopSel) {
    play(0, movement ? movement : "", true, loop, sound, target, endSel, loopSel, PlayReset::None);
}

void TouchArmatureOld::playByIndexOnlyArmature(int index, int loop) {
    if (!canStart(index, std::string(), false)) {
        return;
    }
    animatePlaying_ = true;
    loopMode = loop == -1 ? -1 : 0;
    cancelShowXianZhiActionNextPlay();
    legacyArmature_->getAnimation()->playWithIndex(index, kDefaultTransition, loop);
}

void TouchArmatureOld::playByNameOnlyArmature(const std::string& movement, int loop) {
    if (!canStart(0, movement, true)) {
        return;
    }
    animatePlaying_ = true;
    loopMode = loop == -1 ? -1 : 0;
    cancelShowXianZhiActionNextPlay();
    legacyArmature_->getAnimation()->play(movement, kDefaultTransition, loop);
}

void TouchArmatureOld::playByVo(std::unique_ptr<ArmPlayVo> vo) {
    if (!vo) {
        return;
    }
    changeArmature(vo->armatureName.c_str(), vo->movementIndex);
    // A request that cannot start goes with the rest of its chain: nothing would ever complete to start it.
    if (!canStart(vo->movementIndex, std::string(), false)) {
        return;
    }
    queuedPlay_ = std::move(vo->next);
    play(vo->movementIndex, std::string(), false, vo->loop, vo->sound.c_str(), vo->endTarget.get(), vo->endSel, nullptr,
         PlayReset::None);
}

void TouchArmatureOld::play3Range(const char* name, std::string sound, engine::Ref* target,
                                  engine::SEL_CallFuncO selector) {
    const std::string armatureName = name ? name : "";
    auto first = std::make_unique<ArmPlayVo>();
    first->armatureName = armatureName;
    first->sound = std::move(sound);
    auto second = std::make_unique<ArmPlayVo>();
    second->armatureName = armatureName;
    second->movementIndex = 1;
    auto third = std::make_unique<ArmPlayVo>();
    third->armatureName = armatureName;
    third->movementIndex = 2;
    third->endTarget = target;
    third->endSel = selector;
    second->next = std::move(third);
    first->next = std::move(second);
    playByVo(std::move(first));
}

// --- movement events ----------------------------------------------------------------------------------------------

void TouchArmatureOld::animationEvent(armature::Armature* source, armature::MovementEventType type,
                                      const std::string& movement) {
    if (source != legacyArmature_.get()) {
        return; // an armature this character no longer shows
    }
    // A callback may release this character; it stays alive until the frame ends.
    retain();
    autorelease();
    switch (type) {
    case armature::MovementEventType::Start:
        break;
    case armature::MovementEventType::LoopComplete: {
        const std::string name = movementNameNow;
        callBackFinishAndShowXianZhi(true, name);
        break;
    }
    case armature::MovementEventType::Complete:
        onComplete(movement);
        break;
    }
}

void TouchArmatureOld::onComplete(const std::string& movement) {
    const std::string finished = movement; // the data may go with a new armature
    idleSuppressed = false;
    animatePlaying_ = false;
    movementNameNow = finished;
    const bool looped = loopMode == 1;
    if (looped) {
        movementTypeInt = 2;
        callSelector(playTarget.get(), loopEndSel);
        startLuaCallBack(LuaEventLoopEnd, reportedSelf, finished);
        if (!animatePlaying_ && legacyArmature_ && legacyArmature_->getAnimation()->getMovementData(finished)) {
            // Around again, with the same callbacks; the sound and the content size stay as they are.
            animatePlaying_ = true;
            cancelPlayEnd();
            engine::RefPtr<engine::Ref> target = playTarget;
            startPlay(0, finished, true, loopMode, target.get(), playEndSel, loopEndSel);
            if (!soundPath_.empty()) {
                const std::string sound = soundPath_;
                playAniSound(sound.c_str(), SOUND_REPLAY);
            }
        }
    } else {
        movementTypeInt = 1;
        if (playTarget && playEndSel) {
            schedulePlayEnd();
        }
        if (queuedPlay_) {
            playByVo(std::move(queuedPlay_));
        }
    }
    callSelector(eventTarget.get(), animEndSel);
    startLuaTouchCallBack(LuaEventPlayCompleted, reportedSelf, nullptr);
    const std::string name = movementNameNow;
    startLuaCallBack(LuaEventComplete, reportedSelf, name);
    callBackFinishAndShowXianZhi(looped, name);
}

void TouchArmatureOld::schedulePlayEnd() {
    scheduleOnce([this](float) { playEndStep(); }, kPlayEndDelay, kPlayEndKey);
}

void TouchArmatureOld::cancelPlayEnd() {
    unschedule(kPlayEndKey);
}

bool TouchArmatureOld::isPlayEndPending() const {
    return isScheduled(kPlayEndKey);
}

void TouchArmatureOld::playEndStep() {
    retain();
    autorelease();
    startLuaCallBack(LuaEventPlayEnd, reportedSelf, movementNameNow);
    callSelector(playTarget.get(), playEndSel);
}

// --- sounds -------------------------------------------------------------------------------------------------------

void TouchArmatureOld::stopSound() {
    if (!soundPath_.empty()) {
        SoundUtil::getInstance()->stop(soundPath_);
    }
}

void TouchArmatureOld::playAniSound(const char* sound, _SoundByAniPlayType type) {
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
        std::snprintf(key, sizeof key, "%s_%d", nameNow.c_str(), nowIndexInt);
        const std::string candidate = soundFolder_ + key + ".mp3";
        if (fileExists(candidate)) {
            soundPath_ = candidate;
        } else if (fileExists(soundFolder_ + "anisound.cfg")) {
            CfgParseHelper cfg(soundFolder_ + "anisound.cfg");
            for (int line = 0; line < cfg.getLineCount(); ++line) {
                const std::string file = cfg.getElementByComma(line, 1);
                if (cfg.getElementByComma(line, 0) != key || file.empty()) {
                    continue;
                }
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
        IAudioAdapter* audio = SoundUtil::getInstance();
        audio->stop(soundPath_);
        audio->play(soundPath_, soundPath_);
    }
}

// --- pause and stop -----------------------------------------------------------------------------------------------

void TouchArmatureOld::pauseAnimation() {
    if (legacyArmature_) {
        legacyArmature_->getAnimation()->pause();
    }
    stopSound();
}

void TouchArmatureOld::pauseAnimationNotChild() {
    pauseAnimation();
}

void TouchArmatureOld::resumeAnimation() {
    if (legacyArmature_) {
        legacyArmature_->getAnimation()->resume();
    }
    if (!soundPath_.empty()) {
        const std::string sound = soundPath_;
        playAniSound(sound.c_str(), SOUND_REPLAY);
    }
}

void TouchArmatureOld::stopAnimation(bool keepState) {
    if (legacyArmature_) {
        legacyArmature_->getAnimation()->stop();
    }
    if (!keepState) {
        stopSound();
        cancelPlayEnd();
        playTarget.reset();
        animatePlaying_ = false;
    }
}

bool TouchArmatureOld::isAnimatePlaying() {
    return animatePlaying_;
}

// --- touches ------------------------------------------------------------------------------------------------------

void TouchArmatureOld::startDrag() {
    dragging_ = true;
}

void TouchArmatureOld::stopDrag() {
    dragging_ = false;
}

void TouchArmatureOld::setTouchEnable(bool enable) {
    touchEnable = enable;
}

void TouchArmatureOld::setSwallowTouches(bool swallow) {
    swallowTouches = swallow;
    if (touchListener) {
        touchListener->setSwallowTouches(swallow);
    }
}

void TouchArmatureOld::setHandlePriority(int priority) {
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

void TouchArmatureOld::registerWithTouchDispatcher() {
    engine::EventListenerTouchOneByOne* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event*) { return onTouchBegan(touch); };
    listener->onTouchMoved = [this](engine::Touch* touch, engine::Event*) { onTouchMoved(touch); };
    listener->onTouchEnded = [this](engine::Touch* touch, engine::Event*) { onTouchEnded(touch); };
    listener->onTouchCancelled = [](engine::Touch*, engine::Event*) {};
    addTouchListener(listener);
}

bool TouchArmatureOld::containsTouchLocation(engine::Touch* touch) {
    if (!touch) {
        return false;
    }
    const engine::Vec2 point = convertTouchToNodeSpace(touch);
    if (isBoundBoxTouch) {
        return legacyArmature_ && legacyArmature_->getBoundingBox().containsPoint(point);
    }
    return canClickRect.containsPoint(point);
}

bool TouchArmatureOld::onTouchBegan(engine::Touch* touch) {
    touchKeep = touch;
    if (!containsTouchLocation(touch) || !touchEnable) {
        return false;
    }
    retain();
    autorelease();
    if (dragging_ || (eventTarget && touchBeganSel)) {
        callSelector(eventTarget.get(), touchBeganSel);
        return true;
    }
    if (getLuaTouchCallBack() != 0) {
        // The script hears the beginning; the touch goes on to the nodes below.
        startLuaTouchCallBack(LuaEventTouchBegan, reportedSelf, touch);
    }
    return false;
}

void TouchArmatureOld::onTouchMoved(engine::Touch* touch) {
    touchKeep = touch;
    retain();
    autorelease();
    if (dragging_) {
        const engine::Vec2 delta =
            convertToNodeSpace(touch->getLocation()) - convertToNodeSpace(touch->getPreviousLocation());
        setPosition(getPosition() + delta * 0.5f);
    }
    callSelector(eventTarget.get(), touchMovedSel);
    startLuaTouchCallBack(LuaEventTouchMoved, reportedSelf, touch);
}

void TouchArmatureOld::onTouchEnded(engine::Touch* touch) {
    touchKeep = touch;
    retain();
    autorelease();
    callSelector(eventTarget.get(), touchEndedSel);
    startLuaTouchCallBack(LuaEventTouchEnded, reportedSelf, touch);
}

void TouchArmatureOld::setTargetCallback(engine::Ref* target, engine::SEL_CallFuncO began, engine::SEL_CallFuncO moved,
                                         engine::SEL_CallFuncO ended, engine::SEL_CallFuncO animEnd,
                                         engine::SEL_CallFuncO click) {
    eventTarget = target;
    touchBeganSel = began;
    touchMovedSel = moved;
    touchEndedSel = ended;
    animEndSel = animEnd;
    clickSel = click;
}

void TouchArmatureOld::removeCallBack() {
    if (playTarget) {
        playTarget.reset();
        playEndSel = nullptr;
        loopEndSel = nullptr;
    }
}

// --- queries, skins and bones -------------------------------------------------------------------------------------

engine::Node* TouchArmatureOld::getArmature() {
    return legacyArmature_.get();
}

engine::Rect TouchArmatureOld::getBoundingBox() const {
    if (!legacyArmature_) {
        return engine::Rect();
    }
    return getNodeToParentAffineTransform().applyRect(legacyArmature_->getBoundingBox());
}

int TouchArmatureOld::getMovementCount() {
    return legacyArmature_ ? legacyArmature_->getAnimation()->getMovementCount() : 0;
}

std::string TouchArmatureOld::getCurrentMovementID() {
    return legacyArmature_ ? legacyArmature_->getAnimation()->getCurrentMovementID() : std::string();
}

void TouchArmatureOld::changeAnimationSpeed(float speed) {
    if (legacyArmature_) {
        legacyArmature_->getAnimation()->setSpeedScale(speed);
    }
}

float TouchArmatureOld::getAnimationSpeed() {
    return legacyArmature_ ? legacyArmature_->getAnimation()->getSpeedScale() : 1.0f;
}

void TouchArmatureOld::gotoPlayCurMovementFrame(int frame) {
    if (legacyArmature_) {
        legacyArmature_->getAnimation()->gotoAndPlay(frame);
    }
}

int TouchArmatureOld::getOneAnimationDuration(const std::string& movement) {
    const armature::MovementData* data =
        legacyArmature_ ? legacyArmature_->getAnimation()->getMovementData(movement) : nullptr;
    return data ? data->duration : 0;
}

void TouchArmatureOld::ChangeOneSkin(const std::string& bone, const std::string& image) {
    armature::Bone* found = legacyArmature_ ? legacyArmature_->getBone(bone) : nullptr;
    if (!found) {
        return;
    }
    armature::DisplayData picture;
    picture.type = armature::DisplayType::Image;
    picture.name = image;
    found->changeDisplayWithIndex(found->addDisplay(picture, 1), true);
}

void TouchArmatureOld::addParticleSystemAsNewBone(const std::string& bone, const std::string& file, int mode,
                                                  const std::string& parentBone) {
    if (!legacyArmature_) {
        return;
    }
    armature::Bone* added = armature::Bone::create(bone);
    armature::DisplayData particle;
    particle.type = armature::DisplayType::Particle;
    particle.name = file;
    added->addDisplay(particle, 0);
    added->changeDisplayWithIndex(0, true);
    added->setIgnoreMovementBoneData(true);
    added->setLocalZOrder(mode);
    if (!legacyArmature_->addBone(added, parentBone)) {
        engine::logWarning("[characters] %s: bone %s cannot be added under '%s'", nameNow.c_str(), bone.c_str(),
                           parentBone.c_str());
    }
}

void TouchArmatureOld::removeNewBoneByName(const std::string& bone) {
    if (legacyArmature_) {
        if (armature::Bone* found = legacyArmature_->getBone(bone)) {
            legacyArmature_->removeBone(found, true);
        }
    }
}

void TouchArmatureOld::updateBoneDisplayColor(const std::string& bone, const engine::Color4B& multiplier,
                                              const engine::Color4B&) {
    if (armature::Bone* found = legacyArmature_ ? legacyArmature_->getBone(bone) : nullptr) {
        found->setColor(engine::Color3B(multiplier.r, multiplier.g, multiplier.b));
    }
}

// --- scene lifecycle ----------------------------------------------------------------------------------------------

void TouchArmatureOld::onExit() {
    if (isRunning()) {
        cancelPlayEnd();
        // The chain retains its end targets, often the screen holding this character: it goes with the scene.
        queuedPlay_.reset();
    }
    TouchArmature::onExit();
}
