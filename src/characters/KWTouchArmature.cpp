#include "characters/KWTouchArmature.h"

#include "characters/FrameEventText.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/files/FileUtils.h"
#include "resources/DBCCFactoryAsync.h"
#include "resources/KWArmatureNode.h"
#include "resources/KWSlot.h"
#include "scenes/CfgParseHelper.h"
#include "scenes/SoundUtil.h"
#include "skeleton/Armature.h"
#include "util/TextHelpers.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kPlayEndKey = "kwTouchArmaturePlayEnd";
constexpr float kPlayEndDelay = 0.042f;
/// A first play shows its first pose at once instead of waiting for the next frame.
constexpr float kFirstPoseStep = 0.011f;
constexpr const char* kNewBoneSuffix = "___newAdd";
constexpr float kClickSlop = 20.0f;

const bool kInstalled = (KWTouchArmature::install(), true);

bool fileExists(const std::string& path) {
    return !path.empty() && engine::FileUtils::getInstance()->isFileExist(path);
}

/// `path` up to and including its last "/", relative to the package: the package root and every "assets/"
/// folder piece removed (data files are named by full paths here, by "assets/..." paths on the device).
std::string packageFolderOf(const std::string& path) {
    std::string folder = path.substr(0, path.rfind('/') + 1);
    const std::string& root = engine::FileUtils::getInstance()->getDefaultResourceRootPath();
    if (!root.empty() && folder.compare(0, root.size(), root) == 0) {
        folder.erase(0, root.size());
    }
    const std::string piece = "assets/";
    for (size_t at = folder.find(piece); at != std::string::npos; at = folder.find(piece, at)) {
        if (at == 0 || folder[at - 1] == '/') {
            folder.erase(at, piece.size());
        } else {
            at += piece.size();
        }
    }
    return folder;
}

bool checkedName(const std::string& name, const char* what) {
    if (engine::FileUtils::isNameInsideFolder(name)) {
        return true;
    }
    engine::logWarning("[characters] %s '%s' leaves the character's folders; ignored", what, name.c_str());
    return false;
}

} // namespace

// --- creation -----------------------------------------------------------------------------------------------------

KWTouchArmature* KWTouchArmature::create() {
    auto* character = new KWTouchArmature();
    character->init();
    character->autorelease();
    return character;
}

void KWTouchArmature::install() {
    (void)kInstalled;
    TouchArmature::installImplementation(TouchArmatureEngine::Skeletal, &TouchArmature::makeAs<KWTouchArmature>);
}

KWTouchArmature::~KWTouchArmature() {
    detachArmatureNode();
}

// --- showing and measuring ----------------------------------------------------------------------------------------

void KWTouchArmature::detachArmatureNode() {
    if (!armatureNode_) {
        return;
    }
    // The listeners hold this character unretained: none may outlive it on an armature that lives on.
    KWAnimation::forEachArmature(armatureNode_->getArmature(),
                                 [](skeleton::Armature* armature) { armature->removeAllEventListeners(); });
    removeChild(armatureNode_.get(), true);
    armatureNode_.reset();
}

void KWTouchArmature::listenTo(skeleton::Armature* armature, bool withCompletion) {
    auto listener = [this](const skeleton::ArmatureEvent& event) { dragonBoneAnimationEvent(event); };
    if (withCompletion) {
        armature->addEventListener(skeleton::EventType::Complete, listener);
        armature->addEventListener(skeleton::EventType::LoopComplete, listener);
    }
    for (skeleton::EventType type :
         {skeleton::EventType::BoneFrameEvent, skeleton::EventType::AnimationFrameEvent, skeleton::EventType::Sound}) {
        if (withCompletion) {
            armatureNode_->addCustomEventToArmatures(type, listener, armature);
        } else {
            armature->addEventListener(type, listener);
        }
    }
}

bool KWTouchArmature::showArmature(const std::string& name, int index) {
    if (armatureNode_ && name == nameNow) {
        return false;
    }
    cancelPlayEnd();
    nameNow = name;
    detachArmatureNode();
    customEffects_.clear();

    KWArmatureNode* node = DBCCFactoryAsync::getInstance()->buildArmatureNode(index, name);
    if (!node) {
        engine::logWarning("[characters] armature '%s' (movement %d) cannot be built; nothing shown until its data "
                           "is loaded",
                           name.c_str(), index);
        return false;
    }
    armatureNode_ = node;
    addChild(node);
    armatureFolder_ = packageFolderOf(node->getDragonBonesName());
    paused_ = false;
    firstShow_ = true;
    cancelShowXianZhiActionNextPlay();
    listenTo(node->getArmature(), true);
    return true;
}

int KWTouchArmature::movementIndexOf(const std::string& name, const std::string& movement) const {
    const skeleton::ArmatureData* data = DBCCFactoryAsync::getInstance()->getArmatureData(name);
    const int index = data ? data->findAnimation(movement) : -1;
    return index < 0 ? 0 : index;
}

bool KWTouchArmature::changeArmature(const char* name, int index) {
    return showArmature(name ? name : "", index);
}

bool KWTouchArmature::changeArmature(const char* name, const char* movement) {
    const std::string armature = name ? name : "";
    if (armatureNode_ && armature == nameNow) {
        return false;
    }
    return showArmature(armature, movementIndexOf(armature, movement ? movement : ""));
}

void KWTouchArmature::setRectAndContent(int index) {
    if (!armatureNode_) {
        return;
    }
    engine::Rect box;
    if (index != 0) {
        // Every movement is measured in the pose of movement 0, so that the clickable area does not depend on it.
        engine::RefPtr<KWArmatureNode> probe(DBCCFactoryAsync::getInstance()->buildArmatureNode(0, armatureName));
        if (!probe) {
            return;
        }
        probe->setVisible(false);
        addChild(probe.get());
        box = probe->getBoundingBox();
        removeChild(probe.get(), true);
    } else {
        box = armatureNode_->getBoundingBox();
    }
    armatureRect_ = box;
    canClickRect = box;
    setContentSize(box.size);
}

void KWTouchArmature::setRectAndBeginPlay(int index) {
    if (!armatureNode_) {
        return;
    }
    setRectAndContent(index);
    changeArmature(nameNow.c_str(), index);
    playByIndex(index, 1);
}

// --- playing ------------------------------------------------------------------------------------------------------

void KWTouchArmature::startMovement(int index, const std::string& movement, bool byName, int loop) {
    if (!armatureNode_) {
        return;
    }
    cancelShowXianZhiActionNextPlay();
    KWAnimation& animation = armatureNode_->getAnimation();
    auto start = [&] { return byName ? animation.playWithName(movement, loop) : animation.playWithIndex(index, loop); };
    if (firstShow_) {
        const bool fadeIn = animation.getFadeIn();
        animation.setFadeIn(false);
        start();
        animation.setFadeIn(fadeIn);
        armatureNode_->update(kFirstPoseStep);
        firstShow_ = false;
    } else {
        start();
        if (!animation.getFadeIn()) {
            armatureNode_->update(kFirstPoseStep);
        }
    }
}

bool KWTouchArmature::canStart(int index, const std::string& movement, bool byName) const {
    const std::string what = byName ? "'" + movement + "'" : std::to_string(index);
    if (!armatureNode_) {
        engine::logWarning("[characters] %s: no armature shown; play of movement %s ignored", npcIDString.c_str(),
                           what.c_str());
        return false;
    }
    const KWAnimation& animation = armatureNode_->getAnimation();
    const bool known = byName ? armatureNode_->getArmature()->getAnimation().hasAnimation(movement)
                              : index >= 0 && index < animation.getMovementCount();
    if (!known) {
        engine::logWarning("[characters] armature '%s' has no movement %s (it has %d); play ignored", nameNow.c_str(),
                           what.c_str(), animation.getMovementCount());
    }
    return known;
}

void KWTouchArmature::play(int index, const std::string& movement, bool byName, int loop, const char* sound,
                           engine::Ref* target, engine::SEL_CallFuncO endSel, engine::SEL_CallFuncO loopSel,
                           PlayReset reset) {
    // A play that cannot start must leave the current one as it is: its completions would otherwise reach the
    // new callbacks under the new loop mode.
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
    playTarget = target;
    playEndSel = endSel;
    loopEndSel = loopSel;
    loopMode = loop;
    if (byName) {
        movementNameNow = movement;
    } else {
        nowIndexInt = index;
    }
    // The movement's events may call back into this character (and even remove it) while it starts.
    engine::RefPtr<KWTouchArmature> keep(this);
    startMovement(index, movement, byName, loop);
    if (armatureNode_) {
        setContentSize(armatureNode_->getBoundingBox().size);
    }
    const bool hasSound = sound && *sound;
    if (hasSound) {
        soundFolder_ = sound;
        playAniSound(sound, byName ? SOUND_BY_MOVEMENT_NAME : SOUND_BY_ARMATURE_INDEX);
    }
}

void KWTouchArmature::playByIndex(int index, int loop) {
    play(index, std::string(), false, loop, nullptr, nullptr, nullptr, nullptr, PlayReset::QueueAndScript);
}

void KWTouchArmature::playByIndex(int index, int loop, const char* sound) {
    play(index, std::string(), false, loop, sound, nullptr, nullptr, nullptr, PlayReset::Script);
}

void KWTouchArmature::playByIndex(int index, int loop, engine::Ref* target, engine::SEL_CallFuncO endSel,
                                  engine::SEL_CallFuncO loopSel) {
    play(index, std::string(), false, loop, nullptr, target, endSel, loopSel, PlayReset::None);
}

void KWTouchArmature::playByIndex(int index, int loop, const char* sound, engine::Ref* target,
                                  engine::SEL_CallFuncO endSel, engine::SEL_CallFuncO loopSel) {
    play(index, std::string(), false, loop, sound, target, endSel, loopSel, PlayReset::None);
}

void KWTouchArmature::playByMovName(const char* movement, int loop) {
    play(0, movement ? movement : "", true, loop, nullptr, nullptr, nullptr, nullptr, PlayReset::QueueAndScript);
}

void KWTouchArmature::playByMovName(const char* movement, int loop, const char* sound) {
    play(0, movement ? movement : "", true, loop, sound, nullptr, nullptr, nullptr, PlayReset::Script);
}

void KWTouchArmature::playByMovName(const char* movement, int loop, engine::Ref* target, engine::SEL_CallFuncO endSel,
                                    engine::SEL_CallFuncO loopSel) {
    play(0, movement ? movement : "", true, loop, nullptr, target, endSel, loopSel, PlayReset::None);
}

void KWTouchArmature::playByMovName(const char* movement, int loop, const char* sound, engine::Ref* target,
                                    engine::SEL_CallFuncO endSel, engine::SEL_CallFuncO loopSel) {
    play(0, movement ? movement : "", true, loop, sound, target, endSel, loopSel, PlayReset::None);
}

void KWTouchArmature::playByIndexOnlyArmature(int index, int loop) {
    if (canStart(index, std::string(), false)) {
        animatePlaying_ = true;
        loopMode = loop;
        startMovement(index, std::string(), false, loop);
    }
}

void KWTouchArmature::playByNameOnlyArmature(const std::string& movement, int loop) {
    if (canStart(0, movement, true)) {
        animatePlaying_ = true;
        loopMode = loop;
        startMovement(0, movement, true, loop);
    }
}

void KWTouchArmature::playByVo(std::unique_ptr<ArmPlayVo> vo) {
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
    play(vo->movementIndex, std::string(), false, vo->loop, vo->sound.c_str(), vo->endTarget.get(), vo->endSel, nullptr,
         PlayReset::None);
}

void KWTouchArmature::play3Range(const char* name, std::string sound, engine::Ref* target,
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
    second->next = std::move(third);
    first->next = std::move(second);
    playByVo(std::move(first));
}

// --- completion ---------------------------------------------------------------------------------------------------

void KWTouchArmature::dragonBoneAnimationEvent(const skeleton::ArmatureEvent& event) {
    // A callback may release this character; it stays alive until the frame ends.
    retain();
    autorelease();
    switch (event.getType()) {
    case skeleton::EventType::AnimationFrameEvent:
        dealCustomFrameEvent(event.getEventName(), event.getArmature(), std::string());
        break;
    case skeleton::EventType::BoneFrameEvent:
        dealCustomFrameEvent(event.getEventName(), event.getArmature(), event.getBoneName());
        break;
    case skeleton::EventType::Sound:
        dealCustomSoundEvent(event.getSoundName());
        break;
    case skeleton::EventType::Complete:
    case skeleton::EventType::LoopComplete:
        onCompletion(event);
        break;
    default:
        break;
    }
}

void KWTouchArmature::onCompletion(const skeleton::ArmatureEvent& event) {
    const std::string movement = event.getMovementId();
    const bool loopComplete = event.getType() == skeleton::EventType::LoopComplete;
    idleSuppressed = false;
    movementNameNow = movement;
    // Any negative loop plays as authored: its loops are loops, whatever the value.
    const bool looping = loopMode == 1 || (loopMode < 0 && loopComplete);
    if (looping) {
        movementTypeInt = 2;
        if ((playTarget && loopEndSel) || getLuaCallBack() != 0) {
            animatePlaying_ = false;
            callSelector(playTarget.get(), loopEndSel);
            startLuaCallBack(LuaEventLoopEnd, reportedSelf, movement);
            if (!animatePlaying_ && armatureNode_) {
                skeleton::Animation& runtime = armatureNode_->getArmature()->getAnimation();
                animatePlaying_ = runtime.isPlaying() && runtime.getLastAnimationState() != nullptr;
            }
        }
        if (loopMode == 1 && !loopComplete && armatureNode_) {
            armatureNode_->getAnimation().playWithName(movement, loopMode);
        }
        if (!soundPath_.empty()) {
            const std::string sound = soundPath_;
            playAniSound(sound.c_str(), SOUND_REPLAY);
        }
    } else {
        animatePlaying_ = false;
        movementTypeInt = 1;
        if ((playTarget && playEndSel) || getLuaCallBack() != 0) {
            schedulePlayEnd();
        }
        if (queuedPlay_) {
            playByVo(std::move(queuedPlay_));
        }
    }
    callSelector(eventTarget.get(), animEndSel);
    startLuaTouchCallBack(LuaEventPlayCompleted, reportedSelf, nullptr);
    startLuaCallBack(LuaEventComplete, reportedSelf, movement);
    callBackFinishAndShowXianZhi(looping, movement);
}

void KWTouchArmature::schedulePlayEnd() {
    scheduleOnce([this](float) { playEndStep(); }, kPlayEndDelay, kPlayEndKey);
}

void KWTouchArmature::cancelPlayEnd() {
    unschedule(kPlayEndKey);
}

bool KWTouchArmature::isPlayEndPending() const {
    return isScheduled(kPlayEndKey);
}

void KWTouchArmature::playEndStep() {
    retain();
    autorelease();
    startLuaCallBack(LuaEventPlayEnd, reportedSelf, movementNameNow);
    callSelector(playTarget.get(), playEndSel);
}

// --- frame events -------------------------------------------------------------------------------------------------

void KWTouchArmature::dealCustomSoundEvent(const std::string& name) {
    if (!checkedName(name, "sound frame")) {
        return;
    }
    std::string candidate = "allaudios/animationSound/" + name;
    if (!fileExists(candidate)) {
        const std::string shared = candidate;
        candidate = armatureFolder_ + "sounds/" + name;
        if (!fileExists(candidate)) {
            engine::logWarning("[characters] sound frame '%s': neither %s nor %s is a file; not played", name.c_str(),
                               shared.c_str(), candidate.c_str());
            return;
        }
    }
    playSoundFile(candidate);
}

void KWTouchArmature::dealCustomFrameEvent(const std::string& text, skeleton::Armature* armature,
                                           const std::string& bone) {
    const FrameEventText parsed = FrameEventText::parse(text);
    if (!parsed.valid()) {
        return;
    }
    if (parsed.kind == "E") {
        if (customEvenFunc) {
            CustomEvenFunc func = customEvenFunc; // it may replace itself
            func(reportedSelf, parsed.items[1]);
        }
        startCustomLuaCallBack(LuaEventCustom, reportedSelf, parsed.items[1]);
    } else if (parsed.kind == "T" && armatureNode_ && armature && !bone.empty()) {
        applyEffect(text, parsed.items, parsed.operation, armature, bone);
    }
}

void KWTouchArmature::applyEffect(const std::string& text, const std::vector<std::string>& items,
                                  const std::string& operation, skeleton::Armature* armature, const std::string& bone) {
    const std::string newBone = bone + kNewBoneSuffix;
    if (operation == "DEL") {
        armatureNode_->removeNewBoneByName(newBone, armature);
        for (auto it = customEffects_.begin(); it != customEffects_.end(); ++it) {
            if (it->armature == armature && it->bone == bone) {
                customEffects_.erase(it);
                break;
            }
        }
        return;
    }
    if (items.size() < 3) {
        return;
    }
    for (const customEffectKeep& kept : customEffects_) {
        if (kept.armature == armature && kept.bone == bone && kept.text == text) {
            return;
        }
    }
    customEffects_.push_back({armature, bone, text});
    // The bone goes from the armature the effect is for (which may be nested), where it would clash.
    armatureNode_->removeNewBoneByName(newBone, armature);
    const std::string& argument = items[2];
    if (operation == "TP") {
        armatureNode_->changeOneSkin(bone, argument, armature);
    } else if (operation == "LZ") {
        armatureNode_->changeOneSkin(bone, std::string(), armature);
        if (!checkedName(argument, "particle effect")) {
            return;
        }
        std::string file = "common/" + argument;
        if (!fileExists(file)) {
            const std::string shared = file;
            file = armatureFolder_ + "AutoPartical/" + argument;
            if (!fileExists(file)) {
                engine::logWarning("[characters] particle effect '%s': neither %s nor %s is a file; not shown",
                                   argument.c_str(), shared.c_str(), file.c_str());
                return;
            }
        }
        armatureNode_->addParticleSystemAsNewBone(newBone, file, engine::ParticlePositionType::FREE, bone, armature);
    } else if (operation == "DH") {
        const std::vector<std::string> parts = splitComponents(argument, ",", false);
        if (parts.size() >= 2) {
            armatureNode_->changeOneSkin(bone, std::string(), armature);
            armatureNode_->addOneAnimationAsNewBone(bone, newBone, parts[0], parts[1], 1, armature);
        }
    }
}

// --- sounds -------------------------------------------------------------------------------------------------------

void KWTouchArmature::playSoundFile(const std::string& path) {
    IAudioAdapter* audio = SoundUtil::getInstance();
    audio->stop(path);
    audio->play(path, path);
}

void KWTouchArmature::stopSound() {
    if (!soundPath_.empty()) {
        SoundUtil::getInstance()->stop(soundPath_);
    }
}

void KWTouchArmature::playAniSound(const char* sound, _SoundByAniPlayType type) {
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
    } else {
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
                if (cfg.getElementByComma(line, 0) == key && !file.empty() && checkedName(file, "movement sound")) {
                    soundPath_ = soundFolder_ + file;
                }
            }
        }
    }
    if (!soundPath_.empty()) {
        playSoundFile(soundPath_);
    }
}

// --- pause and stop -----------------------------------------------------------------------------------------------

void KWTouchArmature::pauseAnimation() {
    paused_ = true;
    if (armatureNode_) {
        armatureNode_->getAnimation().pause();
    }
    stopSound();
}

void KWTouchArmature::pauseAnimationNotChild() {
    paused_ = true;
    if (armatureNode_) {
        armatureNode_->getArmature()->getAnimation().stop();
    }
    stopSound();
}

void KWTouchArmature::resumeAnimation() {
    paused_ = false;
    if (armatureNode_) {
        armatureNode_->getAnimation().resume();
    }
    if (!soundPath_.empty()) {
        const std::string sound = soundPath_;
        playAniSound(sound.c_str(), SOUND_REPLAY);
    }
}

void KWTouchArmature::stopAnimation(bool pauseOnly) {
    paused_ = true;
    if (armatureNode_) {
        armatureNode_->getAnimation().pause();
    }
    if (!pauseOnly) {
        stopSound();
        cancelPlayEnd();
        playTarget.reset();
        animatePlaying_ = false;
    }
}

bool KWTouchArmature::isAnimatePlaying() {
    return animatePlaying_;
}

// --- touches ------------------------------------------------------------------------------------------------------

void KWTouchArmature::startDrag() {
    dragging_ = true;
}

void KWTouchArmature::stopDrag() {
    dragging_ = false;
}

void KWTouchArmature::setTouchEnable(bool enable) {
    touchEnable = enable;
}

void KWTouchArmature::setSwallowTouches(bool swallow) {
    swallowTouches = swallow;
    if (touchListener) {
        touchListener->setSwallowTouches(swallow);
    }
}

void KWTouchArmature::setHandlePriority(int priority) {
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

void KWTouchArmature::registerWithTouchDispatcher() {
    engine::EventListenerTouchOneByOne* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event*) { return onTouchBegan(touch); };
    listener->onTouchMoved = [this](engine::Touch* touch, engine::Event*) { onTouchMoved(touch); };
    listener->onTouchEnded = [this](engine::Touch* touch, engine::Event*) { onTouchEnded(touch); };
    listener->onTouchCancelled = [](engine::Touch*, engine::Event*) {};
    addTouchListener(listener);
}

bool KWTouchArmature::containsTouchLocation(engine::Touch* touch) {
    if (!touch) {
        return false;
    }
    const engine::Vec2 point = convertTouchToNodeSpace(touch);
    if (isBoundBoxTouch) {
        return armatureNode_ && armatureNode_->getBoundingBox().containsPoint(point);
    }
    return canClickRect.containsPoint(point);
}

bool KWTouchArmature::onTouchBegan(engine::Touch* touch) {
    touchKeep = touch;
    if (!containsTouchLocation(touch) || !touchEnable) {
        return false;
    }
    retain();
    autorelease();
    clickPossible = true;
    if (dragging_ || clickSel) {
        callSelector(eventTarget.get(), touchBeganSel);
        return true;
    }
    if (eventTarget && touchBeganSel) {
        callSelector(eventTarget.get(), touchBeganSel);
        return true;
    }
    if (getLuaTouchCallBack() != 0) {
        startLuaTouchCallBack(LuaEventTouchBegan, reportedSelf, touch);
        return true;
    }
    return false;
}

void KWTouchArmature::onTouchMoved(engine::Touch* touch) {
    touchKeep = touch;
    retain();
    autorelease();
    if (dragging_) {
        if (engine::Node* parent = getParent()) {
            engine::Vec2 delta = parent->convertToNodeSpace(touch->getLocation()) -
                                 parent->convertToNodeSpace(touch->getPreviousLocation());
            delta.x /= getScaleX() != 0.0f ? getScaleX() : 1.0f;
            delta.y /= getScaleY() != 0.0f ? getScaleY() : 1.0f;
            setPosition(getPosition() + delta * 0.5f);
        } else {
            const engine::Vec2 delta =
                convertToNodeSpace(touch->getLocation()) - convertToNodeSpace(touch->getPreviousLocation());
            setPosition(getPosition() + delta * 0.5f);
        }
    }
    callSelector(eventTarget.get(), touchMovedSel);
    if (touch->getStartLocation().distance(touch->getLocation()) >= kClickSlop) {
        clickPossible = false;
    }
    startLuaTouchCallBack(LuaEventTouchMoved, reportedSelf, touch);
}

void KWTouchArmature::onTouchEnded(engine::Touch* touch) {
    touchKeep = touch;
    retain();
    autorelease();
    callSelector(eventTarget.get(), touchEndedSel);
    if (clickPossible) {
        callSelector(eventTarget.get(), clickSel);
    }
    startLuaTouchCallBack(LuaEventTouchEnded, reportedSelf, touch);
}

void KWTouchArmature::setTargetCallback(engine::Ref* target, engine::SEL_CallFuncO began, engine::SEL_CallFuncO moved,
                                        engine::SEL_CallFuncO ended, engine::SEL_CallFuncO animEnd,
                                        engine::SEL_CallFuncO click) {
    eventTarget = target;
    touchBeganSel = began;
    touchMovedSel = moved;
    touchEndedSel = ended;
    animEndSel = animEnd;
    clickSel = click;
}

void KWTouchArmature::removeCallBack() {
    if (playTarget) {
        playTarget.reset();
        playEndSel = nullptr;
        loopEndSel = nullptr;
    }
}

// --- queries and forwarding ---------------------------------------------------------------------------------------

engine::Node* KWTouchArmature::getArmature() {
    return armatureNode_.get();
}

engine::Rect KWTouchArmature::getBoundingBox() const {
    const engine::Rect box = armatureNode_ ? armatureNode_->getBoundingBox() : engine::Rect();
    return getNodeToParentAffineTransform().applyRect(box);
}

int KWTouchArmature::getMovementCount() {
    return armatureNode_ ? armatureNode_->getAnimation().getMovementCount() : 0;
}

std::string KWTouchArmature::getCurrentMovementID() {
    return armatureNode_ ? armatureNode_->getAnimation().getCurrentMovementID() : std::string();
}

void KWTouchArmature::changeAnimationSpeed(float speed) {
    if (armatureNode_) {
        armatureNode_->getArmature()->getAnimation().setTimeScale(speed);
    }
}

float KWTouchArmature::getAnimationSpeed() {
    return armatureNode_ ? armatureNode_->getArmature()->getAnimation().getTimeScale() : 1.0f;
}

void KWTouchArmature::gotoPlayCurMovementFrame(int frame) {
    if (!armatureNode_) {
        return;
    }
    if (skeleton::AnimationState* state = armatureNode_->getArmature()->getAnimation().getLastAnimationState()) {
        state->setCurrentTime(frame / 60.0);
    }
}

int KWTouchArmature::getOneAnimationDuration(const std::string& movement) {
    if (!armatureNode_) {
        return 0;
    }
    const skeleton::AnimationState* state = armatureNode_->getArmature()->getAnimation().getState(movement);
    if (!state) {
        return 0;
    }
    // The small allowance keeps a whole number of frames from rounding up through float noise.
    return static_cast<int>(std::ceil(state->getTotalTime() * 60.0 - 1e-4));
}

void KWTouchArmature::setAnimationFadeIn(bool fadeIn) {
    if (armatureNode_) {
        armatureNode_->getAnimation().setFadeIn(fadeIn);
    }
}

bool KWTouchArmature::getAnimationFadeIn() {
    return armatureNode_ && armatureNode_->getAnimation().getFadeIn();
}

void KWTouchArmature::setAnimPlayback(bool reverse) {
    if (armatureNode_) {
        armatureNode_->setIsBackPlay(reverse);
    }
}

bool KWTouchArmature::getAnimIsPlayback() {
    return armatureNode_ && armatureNode_->getIsBackPlay();
}

void KWTouchArmature::reloadAnimationShow() {
    if (armatureNode_) {
        armatureNode_->reloadArmatureShow(std::string());
    }
}

void KWTouchArmature::ChangeOneSkin(const std::string& slot, const std::string& image) {
    if (armatureNode_) {
        armatureNode_->changeOneSkin(slot, image);
    }
}

void KWTouchArmature::ChangeOneSkinByNode(const std::string& slot, engine::Node* node) {
    if (armatureNode_) {
        armatureNode_->changeOneSkinToNode(slot, node);
    }
}

void KWTouchArmature::changeOneSkinToArmature(const std::string& slot, const std::string& file,
                                              const std::string& armature) {
    changeOneSkinToArmature(slot, file, armature, std::string());
}

void KWTouchArmature::changeOneSkinToArmature(const std::string& slot, const std::string& file,
                                              const std::string& armature, const std::string& movement) {
    if (!armatureNode_ || !armatureNode_->changeOneSkinToArmature(slot, file, armature, movement)) {
        return;
    }
    skeleton::Slot* found = armatureNode_->getArmature()->getSlot(slot);
    if (!found) {
        return;
    }
    for (size_t i = 0; i < found->getDisplayCount(); ++i) {
        if (skeleton::Armature* child = found->getDisplayEntry(i)->armature.get()) {
            listenTo(child, false);
        }
    }
}

void KWTouchArmature::addOneAnimationAsNewBone(const std::string& bone, const std::string& file,
                                               const std::string& armature, const std::string& movement, int loop) {
    if (armatureNode_) {
        armatureNode_->addOneAnimationAsNewBone(std::string(), bone, armature, movement, loop, nullptr, file);
    }
}

bool KWTouchArmature::addNewShowNodeAsNewBone(const std::string& bone, engine::Node* node,
                                              const std::string& parentBone) {
    return armatureNode_ && armatureNode_->addNewShowNodeAsNewBone(bone, node, parentBone);
}

void KWTouchArmature::addParticleSystemAsNewBone(const std::string& bone, const std::string& file, int mode,
                                                 const std::string& parentBone) {
    if (armatureNode_) {
        armatureNode_->addParticleSystemAsNewBone(bone, file, static_cast<engine::ParticlePositionType>(mode),
                                                  parentBone);
    }
}

void KWTouchArmature::removeNewBoneByName(const std::string& bone) {
    if (armatureNode_) {
        armatureNode_->removeNewBoneByName(bone);
    }
}

void KWTouchArmature::updateBoneDisplayColor(const std::string& bone, const engine::Color4B& multiplier,
                                             const engine::Color4B& offset) {
    if (!armatureNode_) {
        return;
    }
    if (auto* slot = dynamic_cast<KWSlot*>(armatureNode_->getArmature()->getSlot(bone))) {
        slot->updateDisplayedColor(multiplier, offset);
    }
}

void KWTouchArmature::updateBoneDisplayRGBA(const std::string& bone, int alphaOffset, int redOffset, int greenOffset,
                                            int blueOffset, float alpha, float red, float green, float blue) {
    if (!armatureNode_) {
        return;
    }
    if (auto* slot = dynamic_cast<KWSlot*>(armatureNode_->getArmature()->getSlot(bone))) {
        slot->updateDisplayedRGBA(alphaOffset, redOffset, greenOffset, blueOffset, alpha, red, green, blue);
    }
}

void KWTouchArmature::ChangeArmatureData(const std::string& data, bool deleteOld) {
    if (!armatureNode_) {
        return;
    }
    const std::string movement = getCurrentMovementID();
    const engine::Vec2 position = armatureNode_->getPosition();
    const float scaleX = armatureNode_->getScaleX();
    const float scaleY = armatureNode_->getScaleY();
    const engine::Color3B color = armatureNode_->getColor();
    DBCCFactoryAsync::getInstance()->ExchangeDragonData(armatureNode_->getDragonBonesName(), data, deleteOld);
    detachArmatureNode();
    const std::string name = nameNow;
    changeArmature(name.c_str(), movement.c_str());
    if (!armatureNode_) {
        return;
    }
    KWAnimation& animation = armatureNode_->getAnimation();
    const bool fadeIn = animation.getFadeIn();
    animation.setFadeIn(true);
    animation.playWithName(movement, -1);
    animation.setFadeIn(fadeIn);
    armatureNode_->setPosition(position);
    armatureNode_->setScaleX(scaleX);
    armatureNode_->setScaleY(scaleY);
    armatureNode_->setColor(color);
}

// --- scene lifecycle ----------------------------------------------------------------------------------------------

void KWTouchArmature::onExit() {
    if (isRunning()) {
        cancelPlayEnd();
        // The chain retains its end targets, often the screen holding this character: it goes with the scene.
        queuedPlay_.reset();
    }
    TouchArmature::onExit();
}
