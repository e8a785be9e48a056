/*
 * Shows one armature from the legacy module as a child node and runs a character's plays on it.
 * Building an armature replaces the previous one and hooks its movement events to this object;
 * play requests then go to the module's animation, and its events come back through animationEvent
 * to onComplete, which either restarts a looping play or finishes it. The play state (loopMode,
 * animatePlaying_, movementNameNow, playTarget) steers that decision, and callbacks may change it
 * midway. Most operations tolerate having no armature, because a failed build leaves the character
 * without one.
 */
#include "characters/TouchArmatureOld.h"

#include "armature/Armature.h"
#include "armature/ArmatureDataManager.h"
#include "engine/base/Log.h"
#include "scenes/ConfigDiagnostics.h"

namespace {

/// The module's own transition for every play: the movement's authored one.
constexpr int kDefaultTransition = -1;

} // namespace

// --- creation -----------------------------------------------------------------------------------------------------

TouchArmatureOld::TouchArmatureOld() = default;

TouchArmatureOld* TouchArmatureOld::create() {
    // Cascading is switched on so that opacity and colour set on the character also reach the
    // armature, which is a child node.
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
    // Must run here: the movement callback captures this object, and the armature may outlive it
    // when something else holds a reference.
    detachArmature();
}

// --- showing and measuring ----------------------------------------------------------------------------------------

void TouchArmatureOld::detachArmature() {
    if (!legacyArmature_) {
        return;
    }
    // The callback holds this character unretained: it must not outlive it on an armature others may keep.
    legacyArmature_->getAnimation()->setMovementEventCallFunc(nullptr);
    // The member reference keeps the armature alive through its removal from the tree and is
    // released afterwards.
    removeChild(legacyArmature_.get(), true);
    legacyArmature_.reset();
}

// Drops the old armature before trying the new one, so an unknown name leaves the character empty
// instead of showing the previous armature. The outcome is reported to JudgeAndNoticeWords in both
// cases, with a null armature on failure.
bool TouchArmatureOld::buildArmature(const std::string& name, int index) {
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

// Looks in the shared data by armature name, so it needs no built armature. The result -1 covers
// both an unknown armature and an unknown movement.
int TouchArmatureOld::findMovement(const std::string& name, const std::string& movement) {
    const armature::AnimationData* animation = armature::ArmatureDataManager::getInstance()->getAnimationData(name);
    return animation ? animation->findMovement(movement) : -1;
}

engine::Node* TouchArmatureOld::buildMeasuringArmature() {
    // A separate instance that is not added as a child, so measuring leaves the shown armature and
    // its current movement alone.
    return armature::Armature::create(armatureName);
}

// --- playing ------------------------------------------------------------------------------------------------------

bool TouchArmatureOld::hasMovement(const std::string& movement) {
    // Needs a shown armature; the pointer is used without a check.
    return legacyArmature_->getAnimation()->getMovementData(movement) != nullptr;
}

void TouchArmatureOld::startMovement(int index, const std::string& movement, bool byName, int) {
    if (!legacyArmature_) {
        return;
    }
    // A pending idle follow-up is cancelled first so that it does not replace the movement started
    // here.
    cancelShowXianZhiActionNextPlay();
    armature::ArmatureAnimation* animation = legacyArmature_->getAnimation();
    if (byName) {
        animation->play(movement, kDefaultTransition, 0);
    } else {
        animation->playWithIndex(index, kDefaultTransition, 0);
    }
}

// Unlike startMovement, hands loop straight to the module. loopMode becomes -1 or 0 and never 1,
// so onComplete does not restart the movement itself: loop 1 gives the module 1 but stores 0 here.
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
    // The index 0 is a placeholder, since the lookup is by name.
    if (!canStart(0, movement, true)) {
        return;
    }
    animatePlaying_ = true;
    loopMode = loop == -1 ? -1 : 0;
    cancelShowXianZhiActionNextPlay();
    legacyArmature_->getAnimation()->play(movement, kDefaultTransition, loop);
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
        // Copied because a callback may start another play, which can change movementNameNow while
        // the name is still in use.
        const std::string name = movementNameNow;
        callBackFinishAndShowXianZhi(true, name);
        break;
    }
    case armature::MovementEventType::Complete:
        onComplete(movement);
        break;
    }
}

// The playing flag is cleared before any callback runs, so finding it set again afterwards means
// that a callback started another play. With loopMode 1 the loop callbacks run and the movement
// restarts; otherwise the play is finished.
void TouchArmatureOld::onComplete(const std::string& movement) {
    const std::string finished = movement; // the data may go with a new armature
    idleSuppressed = false;
    animatePlaying_ = false;
    movementNameNow = finished;
    // Read before the callbacks, which may change loopMode; the final report must describe the
    // play that just ended.
    const bool looped = loopMode == 1;
    if (looped) {
        movementTypeInt = 2;
        callSelector(playTarget.get(), loopEndSel);
        startLuaCallBack(LuaEventLoopEnd, reportedSelf, finished);
        // Restarts only if no callback started something else, an armature is still shown and it
        // still has this movement, since a callback may have removed or swapped the armature.
        if (!animatePlaying_ && legacyArmature_ && legacyArmature_->getAnimation()->getMovementData(finished)) {
            // Around again, with the same callbacks; the sound and the content size stay as they are.
            animatePlaying_ = true;
            cancelPlayEnd();
            // Holds the target during the restart, because startPlay receives a raw pointer while
            // playTarget itself may be reassigned. Passing loopMode on, still 1 unless a callback
            // changed it, brings the next completion back to this branch.
            engine::RefPtr<engine::Ref> target = playTarget;
            startPlay(0, finished, true, loopMode, target.get(), playEndSel, loopEndSel);
            replaySound();
        }
    } else {
        // True only when both a target and an end selector are set; a target alone does not count.
        finishPlay(playTarget && playEndSel);
    }
    reportCompletion(looped, movementNameNow);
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
    // Pausing stopped the sound rather than suspending it, so resuming has to ask for it again.
    replaySound();
}

void TouchArmatureOld::stopAnimation(bool keepState) {
    if (legacyArmature_) {
        legacyArmature_->getAnimation()->stop();
    }
    // With keepState the play's bookkeeping, such as loopMode and playTarget, is left as it was.
    if (!keepState) {
        stopPlay();
    }
}

// --- touches ------------------------------------------------------------------------------------------------------

engine::Vec2 TouchArmatureOld::fingerMovement(engine::Touch* touch) {
    // Both points are converted before subtracting, so the character's scale and rotation affect
    // the result: at scale 2 under an unscaled parent, a finger movement of 10 gives 5.
    return convertToNodeSpace(touch->getLocation()) - convertToNodeSpace(touch->getPreviousLocation());
}

// --- queries, skins and bones -------------------------------------------------------------------------------------

engine::Node* TouchArmatureOld::getArmature() {
    return legacyArmature_.get();
}

engine::Rect TouchArmatureOld::getBoundingBox() const {
    if (!legacyArmature_) {
        return engine::Rect();
    }
    // The armature's box is in this node's space, and the transform takes it to the parent's. With
    // the node's origin at (300, 100) and scale 0.5, a box at (-50, 0) sized 100 by 200 becomes
    // (275, 100) sized 50 by 100.
    return getNodeToParentAffineTransform().applyRect(legacyArmature_->getBoundingBox());
}

int TouchArmatureOld::getMovementCount() {
    return legacyArmature_ ? legacyArmature_->getAnimation()->getMovementCount() : 0;
}

std::string TouchArmatureOld::getCurrentMovementID() {
    return legacyArmature_ ? legacyArmature_->getAnimation()->getCurrentMovementID() : std::string();
}

void TouchArmatureOld::changeAnimationSpeed(float speed) {
    // The speed is held by the armature's animation, not here, so a call without an armature has
    // no effect.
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
    // Uses the index addDisplay returns instead of assuming 1, because on a bone with no displays
    // the picture is appended at 0.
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
    // A refused bone is reported only by this warning; the caller gets no result.
    if (!legacyArmature_->addBone(added, parentBone)) {
        engine::logWarning("[characters] %s: bone %s cannot be added under '%s'", nameNow.c_str(), bone.c_str(),
                           parentBone.c_str());
    }
}

void TouchArmatureOld::removeNewBoneByName(const std::string& bone) {
    if (legacyArmature_) {
        // Any bone found by this name is removed, including one that belongs to the armature's own
        // data. An unknown name does nothing.
        if (armature::Bone* found = legacyArmature_->getBone(bone)) {
            legacyArmature_->removeBone(found, true);
        }
    }
}

void TouchArmatureOld::updateBoneDisplayColor(const std::string& bone, const engine::Color4B& multiplier,
                                              const engine::Color4B&) {
    if (armature::Bone* found = legacyArmature_ ? legacyArmature_->getBone(bone) : nullptr) {
        // Alpha is dropped: a multiplier of (255, 128, 0, 64) sets the colour (255, 128, 0).
        found->setColor(engine::Color3B(multiplier.r, multiplier.g, multiplier.b));
    }
}
