/*
 * Shows a skeletal armature node as the character's picture, starts movements on it and turns its
 * events into callbacks, sounds and effects. The base class calls down into the build, lookup and
 * start methods. Events come back through listeners that end in dragonBoneAnimationEvent, which
 * passes completions to onCompletion and frame texts to the sound, custom-event and effect steps.
 * Both directions share armatureNode_, null before a successful build and after a detach. loopMode
 * must be stored before a movement starts, because onCompletion decides from it whether an end is
 * a loop.
 */
#include "characters/KWTouchArmature.h"

#include "characters/FrameEventText.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "resources/DBCCFactoryAsync.h"
#include "resources/KWArmatureNode.h"
#include "resources/KWSlot.h"
#include "skeleton/Armature.h"
#include "util/TextHelpers.h"

#include <cmath>

namespace {

/// A first play shows its first pose at once instead of waiting for the next frame.
constexpr float kFirstPoseStep = 0.011f;
constexpr const char* kNewBoneSuffix = "___newAdd";

// The comma expression runs install() during static initialisation, so the class registers itself
// without an explicit call; `true` merely gives the constant a value.
const bool kInstalled = (KWTouchArmature::install(), true);

/// `path` up to and including its last "/", relative to the package: the package root and every "assets/"
/// folder piece removed (data files are named by full paths here, by "assets/..." paths on the device).
std::string packageFolderOf(const std::string& path) {
    // Without a "/" rfind gives npos, and npos + 1 wraps to 0, so a bare file name yields an empty
    // folder.
    std::string folder = path.substr(0, path.rfind('/') + 1);
    const std::string& root = engine::FileUtils::getInstance()->getDefaultResourceRootPath();
    if (!root.empty() && folder.compare(0, root.size(), root) == 0) {
        folder.erase(0, root.size());
    }
    const std::string piece = "assets/";
    // After an erase the search goes on from the same position, so "a/assets/assets/b/" loses both
    // pieces and becomes "a/b/".
    for (size_t at = folder.find(piece); at != std::string::npos; at = folder.find(piece, at)) {
        // A piece counts when it is a whole folder name: in "myassets/hero/" the match at 2
        // follows a "y", so it is kept and the search resumes at 9.
        if (at == 0 || folder[at - 1] == '/') {
            folder.erase(at, piece.size());
        } else {
            at += piece.size();
        }
    }
    return folder;
}

// Names written in animation data are joined to fixed folders, so one that would lead out of them
// is refused. `what` says in the log line which kind of frame carried it.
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
    // The caller receives an autoreleased character and has to retain it or add it to a parent to
    // keep it past the current frame.
    auto* character = new KWTouchArmature();
    character->init();
    character->autorelease();
    return character;
}

void KWTouchArmature::install() {
    (void)kInstalled;
    TouchArmature::installImplementation(TouchArmatureEngine::Skeletal, &TouchArmature::makeAs<KWTouchArmature>);
}

// The listeners captured a raw `this`, so they have to come off before the character's memory
// goes.
KWTouchArmature::~KWTouchArmature() {
    detachArmatureNode();
}

// --- showing and measuring ----------------------------------------------------------------------------------------

void KWTouchArmature::detachArmatureNode() {
    // A second detach ends here, as when ChangeArmatureData has already detached and the following
    // build detaches again.
    if (!armatureNode_) {
        return;
    }
    // The listeners hold this character unretained: none may outlive it on an armature that lives on.
    KWAnimation::forEachArmature(armatureNode_->getArmature(),
                                 [](skeleton::Armature* armature) { armature->removeAllEventListeners(); });
    // Removal needs the pointer, so the member is cleared last.
    removeChild(armatureNode_.get(), true);
    armatureNode_.reset();
}

// Completions are heard for the character's own armature alone: were a nested one to report them,
// onCompletion would take its movement for the character's and end or loop the play. Nested
// armatures pass false and deliver just frame and sound events. The listener holds an unretained
// `this`, which detachArmatureNode accounts for.
void KWTouchArmature::listenTo(skeleton::Armature* armature, bool withCompletion) {
    auto listener = [this](const skeleton::ArmatureEvent& event) { dragonBoneAnimationEvent(event); };
    if (withCompletion) {
        armature->addEventListener(skeleton::EventType::Complete, listener);
        armature->addEventListener(skeleton::EventType::LoopComplete, listener);
    }
    for (skeleton::EventType type :
         {skeleton::EventType::BoneFrameEvent, skeleton::EventType::AnimationFrameEvent, skeleton::EventType::Sound}) {
        if (withCompletion) {
            // Goes through armatureNode_, so the member has to be set before listenTo runs.
            armatureNode_->addCustomEventToArmatures(type, listener, armature);
        } else {
            armature->addEventListener(type, listener);
        }
    }
}

// The old armature is dropped before the new one is requested, so a failed build leaves
// armatureNode_ null and the plays and queries below fall back to their no-armature results.
bool KWTouchArmature::buildArmature(const std::string& name, int index) {
    detachArmatureNode();
    // The entries identify armatures by address. Kept past the detach, they could match a new
    // armature at the same address and suppress its effects.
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
    // Sound and particle frames look here when the shared folders lack the file, so it must follow
    // the armature now shown.
    armatureFolder_ = packageFolderOf(node->getDragonBonesName());
    paused_ = false;
    // Makes the next startMovement take the first-pose branch.
    firstShow_ = true;
    cancelShowXianZhiActionNextPlay();
    listenTo(node->getArmature(), true);
    return true;
}

// Asks the factory's data instead of the shown armature, so a movement name can be turned into an
// index before anything is built. Unloaded data gives -1.
int KWTouchArmature::findMovement(const std::string& name, const std::string& movement) {
    const skeleton::ArmatureData* data = DBCCFactoryAsync::getInstance()->getArmatureData(name);
    return data ? data->findAnimation(movement) : -1;
}

// Builds a separate node at movement 0, which leaves the shown armature and its running movement
// untouched by measuring.
engine::Node* KWTouchArmature::buildMeasuringArmature() {
    return DBCCFactoryAsync::getInstance()->buildArmatureNode(0, armatureName);
}

// --- playing ------------------------------------------------------------------------------------------------------

void KWTouchArmature::startMovement(int index, const std::string& movement, bool byName, int loop) {
    if (!armatureNode_) {
        return;
    }
    // An idle follow-up planned for the previous movement must not interrupt this one.
    cancelShowXianZhiActionNextPlay();
    KWAnimation& animation = armatureNode_->getAnimation();
    auto start = [&] { return byName ? animation.playWithName(movement, loop) : animation.playWithIndex(index, loop); };
    // On the first show there is no earlier pose worth blending from, so fade-in is switched off
    // for this one start and the caller's setting is put back afterwards.
    if (firstShow_) {
        const bool fadeIn = animation.getFadeIn();
        animation.setFadeIn(false);
        start();
        animation.setFadeIn(fadeIn);
        armatureNode_->update(kFirstPoseStep);
        firstShow_ = false;
    } else {
        start();
        // Without fade-in the new pose replaces the old one outright, so it is applied at once.
        // With fade-in the blend starts from the pose on screen and can wait for the next frame.
        if (!animation.getFadeIn()) {
            armatureNode_->update(kFirstPoseStep);
        }
    }
}

// The node is not checked for null, so an armature must be shown before this is called.
bool KWTouchArmature::hasMovement(const std::string& movement) {
    return armatureNode_->getArmature()->getAnimation().hasAnimation(movement);
}

// Skips startPlay: callbacks, play chain and chosen sound of the earlier play stay stored and
// answer this movement's completion. A missing movement changes nothing, since canStart comes
// before the first assignment.
void KWTouchArmature::playByIndexOnlyArmature(int index, int loop) {
    if (canStart(index, std::string(), false)) {
        animatePlaying_ = true;
        loopMode = loop;
        startMovement(index, std::string(), false, loop);
    }
}

// The same start by name; the index 0 passed along is ignored because byName is true.
void KWTouchArmature::playByNameOnlyArmature(const std::string& movement, int loop) {
    if (canStart(0, movement, true)) {
        animatePlaying_ = true;
        loopMode = loop;
        startMovement(0, movement, true, loop);
    }
}

// --- completion ---------------------------------------------------------------------------------------------------

void KWTouchArmature::dragonBoneAnimationEvent(const skeleton::ArmatureEvent& event) {
    // A callback may release this character; it stays alive until the frame ends.
    retain();
    autorelease();
    switch (event.getType()) {
    case skeleton::EventType::AnimationFrameEvent:
        // The empty bone name marks an event of the whole animation: custom "E" events still go
        // out, while "T" effects, which need a bone, are skipped.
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

// Decides whether a movement's end is a loop or the end of the play. With loopMode 1 both event
// types are loops; with -1 a LoopComplete is a loop and the final Complete ends the play; with 0
// either event ends it. The callbacks may start another play or remove the armature, so the state
// is looked at again after them.
void KWTouchArmature::onCompletion(const skeleton::ArmatureEvent& event) {
    // A copy, because callbacks may change the character's own movement name before the later
    // steps use it.
    const std::string movement = event.getMovementId();
    const bool loopComplete = event.getType() == skeleton::EventType::LoopComplete;
    idleSuppressed = false;
    movementNameNow = movement;
    // Any negative loop plays as authored: its loops are loops, whatever the value.
    const bool looping = loopMode == 1 || (loopMode < 0 && loopComplete);
    if (looping) {
        movementTypeInt = 2;
        // The flag is lowered before the callbacks so that a play they start can be told apart: it
        // raises the flag again. If it is still down, the runtime is asked whether the looping
        // movement goes on.
        if ((playTarget && loopEndSel) || getLuaCallBack() != 0) {
            animatePlaying_ = false;
            callSelector(playTarget.get(), loopEndSel);
            startLuaCallBack(LuaEventLoopEnd, reportedSelf, movement);
            if (!animatePlaying_ && armatureNode_) {
                skeleton::Animation& runtime = armatureNode_->getArmature()->getAnimation();
                animatePlaying_ = runtime.isPlaying() && runtime.getLastAnimationState() != nullptr;
            }
        }
        // A Complete in loop mode 1 means the runtime has finished its repeats, so the movement is
        // started again here; after a LoopComplete it is still running. The node is tested again
        // because a callback may have removed it.
        if (loopMode == 1 && !loopComplete && armatureNode_) {
            armatureNode_->getAnimation().playWithName(movement, loopMode);
        }
        // The sound belongs to one pass of the movement, so each loop plays it anew.
        replaySound();
    } else {
        // Lowered before finishPlay, so that a play started from there can raise it again without
        // being overwritten.
        animatePlaying_ = false;
        // The delayed play-end step is requested only when someone can hear it: a target with an
        // end selector, or a script handler.
        finishPlay((playTarget && playEndSel) || getLuaCallBack() != 0);
    }
    reportCompletion(looping, movement);
}

// --- frame events -------------------------------------------------------------------------------------------------

void KWTouchArmature::dealCustomSoundEvent(const std::string& name) {
    if (!checkedName(name, "sound frame")) {
        return;
    }
    // The shared folder wins over the armature's own. With armatureFolder_ "armature/hero/", the
    // name "step.mp3" is tried as "allaudios/animationSound/step.mp3" and then as
    // "armature/hero/sounds/step.mp3".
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

// Routes one frame text. "E+hit" gives "hit" to the native handler and then to the script handler,
// both of which may be present; "T" texts change the picture at the bone. Texts with fewer than
// two items or another kind have no effect.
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
        // Effects need the armature the event came from as well as its bone, because a nested
        // armature can have bones of the same names.
        applyEffect(text, parsed.items, parsed.operation, armature, bone);
    }
}

void KWTouchArmature::applyEffect(const std::string& text, const std::vector<std::string>& items,
                                  const std::string& operation, skeleton::Armature* armature, const std::string& bone) {
    // Each bone has one fixed name for its attached extra, for example "hand___newAdd" for "hand",
    // so a later effect or a "DEL" can find and remove it without further bookkeeping.
    const std::string newBone = bone + kNewBoneSuffix;
    if (operation == "DEL") {
        armatureNode_->removeNewBoneByName(newBone, armature);
        // Forgetting the entry lets the same text show its effect again later. The loop has to
        // stop after the erase, which invalidates the iterator.
        for (auto it = customEffects_.begin(); it != customEffects_.end(); ++it) {
            if (it->armature == armature && it->bone == bone) {
                customEffects_.erase(it);
                break;
            }
        }
        return;
    }
    // "DEL" is complete with two items; the other operations need a third, so a text such as
    // "T+LZ" ends here.
    if (items.size() < 3) {
        return;
    }
    // A looping movement fires the same frame text on every pass. An effect already recorded for
    // this bone with the identical text is left running instead of being rebuilt each time.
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
        // Same order as for sounds: the shared folder first, then the armature's own
        // "AutoPartical/" folder.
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
        // "T+DH+wing,fly" arrives here as "wing,fly" and splits into armature "wing" and movement
        // "fly". With fewer than two parts nothing is attached.
        const std::vector<std::string> parts = splitComponents(argument, ",", false);
        if (parts.size() >= 2) {
            armatureNode_->changeOneSkin(bone, std::string(), armature);
            // The child armature hangs on `bone` under the name `newBone`; loop mode 1 keeps it
            // repeating.
            armatureNode_->addOneAnimationAsNewBone(bone, newBone, parts[0], parts[1], 1, armature);
        }
    }
}

// --- sounds -------------------------------------------------------------------------------------------------------

void KWTouchArmature::playAniSound(const char* sound, _SoundByAniPlayType type) {
    // The base replays the current sound for a type it does not know; here such a type chooses the
    // sound by armature and index instead.
    const bool named = type == SOUND_REPLAY || type == SOUND_BY_MOVEMENT_NAME || type == SOUND_BY_ARMATURE_INDEX;
    EngineTouchArmature::playAniSound(sound, named ? type : SOUND_BY_ARMATURE_INDEX);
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
        // Reaches past the node's KWAnimation to the character's own runtime armature, unlike
        // pauseAnimation.
        armatureNode_->getArmature()->getAnimation().stop();
    }
    stopSound();
}

void KWTouchArmature::resumeAnimation() {
    paused_ = false;
    if (armatureNode_) {
        armatureNode_->getAnimation().resume();
    }
    // Pausing stopped the sound instead of holding its position, so it starts from its beginning
    // here.
    replaySound();
}

// The animation is paused in both cases. With pauseOnly the sound goes on and the play's target is
// kept; otherwise stopPlay ends the sound, a pending play end and the target, so no end callback
// follows.
void KWTouchArmature::stopAnimation(bool pauseOnly) {
    paused_ = true;
    if (armatureNode_) {
        armatureNode_->getAnimation().pause();
    }
    if (!pauseOnly) {
        stopPlay();
    }
}

// --- touches ------------------------------------------------------------------------------------------------------

engine::Vec2 KWTouchArmature::fingerMovement(engine::Touch* touch) {
    // Without a parent, both points are converted into the character's own space.
    engine::Node* parent = getParent();
    if (!parent) {
        return convertToNodeSpace(touch->getLocation()) - convertToNodeSpace(touch->getPreviousLocation());
    }
    engine::Vec2 movement =
        parent->convertToNodeSpace(touch->getLocation()) - parent->convertToNodeSpace(touch->getPreviousLocation());
    // The parent-space distance is divided by the character's own scale: 30 units at scale 0.5
    // count as 60. A scale of zero is treated as 1 to avoid dividing by zero.
    movement.x /= getScaleX() != 0.0f ? getScaleX() : 1.0f;
    movement.y /= getScaleY() != 0.0f ? getScaleY() : 1.0f;
    return movement;
}

// --- queries and forwarding ---------------------------------------------------------------------------------------

engine::Node* KWTouchArmature::getArmature() {
    return armatureNode_.get();
}

// The node's box is in the character's coordinates, and the transform brings it into the parent's.
// With no armature an empty rectangle is transformed.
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

// The speed is set on the armature's animation and the character keeps no copy, so it is lost on a
// call made before an armature is shown.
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
    // There is no state to move until a movement has been played.
    if (skeleton::AnimationState* state = armatureNode_->getArmature()->getAnimation().getLastAnimationState()) {
        // Frames are counted at 60 per second, so frame 30 is 0.5 s.
        state->setCurrentTime(frame / 60.0);
    }
}

// Length in frames at 60 per second, rounded up: 1.5 s gives 90, and 0.51 s (30.6 frames) gives
// 31. A result of 0 can also mean that no armature is shown or that the movement has no state.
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

// Applies to later starts: startMovement reads the setting to decide whether the new pose is
// applied at once.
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

// After a successful exchange, armatures displayed in the slot are listened to as well, so their
// frame and sound events reach this character.
void KWTouchArmature::changeOneSkinToArmature(const std::string& slot, const std::string& file,
                                              const std::string& armature, const std::string& movement) {
    if (!armatureNode_ || !armatureNode_->changeOneSkinToArmature(slot, file, armature, movement)) {
        return;
    }
    skeleton::Slot* found = armatureNode_->getArmature()->getSlot(slot);
    if (!found) {
        return;
    }
    // A slot can hold several displays, and those that are pictures have no armature. `false`
    // keeps the children's completions away from onCompletion.
    for (size_t i = 0; i < found->getDisplayCount(); ++i) {
        if (skeleton::Armature* child = found->getDisplayEntry(i)->armature.get()) {
            listenTo(child, false);
        }
    }
}

void KWTouchArmature::addOneAnimationAsNewBone(const std::string& bone, const std::string& file,
                                               const std::string& armature, const std::string& movement, int loop) {
    if (armatureNode_) {
        // The node takes these arguments in another order: parent bone first (none given here),
        // then the new bone, with the file last.
        armatureNode_->addOneAnimationAsNewBone(std::string(), bone, armature, movement, loop, nullptr, file);
    }
}

// With no armature shown the result is false and `node` has not been attached, so it remains the
// caller's concern.
bool KWTouchArmature::addNewShowNodeAsNewBone(const std::string& bone, engine::Node* node,
                                              const std::string& parentBone) {
    return armatureNode_ && armatureNode_->addNewShowNodeAsNewBone(bone, node, parentBone);
}

// `file` is used as given; the folder search belongs to frame effects. `mode` is cast without a
// range check, so it must be a value of ParticlePositionType.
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
    // The cast gives null both for a missing slot and for a slot of another class; either way the
    // call does nothing.
    if (auto* slot = dynamic_cast<KWSlot*>(armatureNode_->getArmature()->getSlot(bone))) {
        slot->updateDisplayedColor(multiplier, offset);
    }
}

// The offsets come first, as whole numbers, and each group of four starts with alpha, an order
// that is easy to mix up at the call.
void KWTouchArmature::updateBoneDisplayRGBA(const std::string& bone, int alphaOffset, int redOffset, int greenOffset,
                                            int blueOffset, float alpha, float red, float green, float blue) {
    if (!armatureNode_) {
        return;
    }
    if (auto* slot = dynamic_cast<KWSlot*>(armatureNode_->getArmature()->getSlot(bone))) {
        slot->updateDisplayedRGBA(alphaOffset, redOffset, greenOffset, blueOffset, alpha, red, green, blue);
    }
}

// Exchanges the skeleton data behind the shown armature and rebuilds it under the same name,
// carrying over movement, position, scale and colour. These are read first, because the node
// holding them is gone after the detach.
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
    // Done after the exchange, which still needs the node's data name, and before changeArmature,
    // which does nothing for a name already shown.
    detachArmatureNode();
    // A copy, because changeArmature sets nameNow itself and must not read its argument from the
    // string it is rewriting.
    const std::string name = nameNow;
    changeArmature(name.c_str(), movement.c_str());
    // If the new data cannot be built there is no node to restore the saved values on.
    if (!armatureNode_) {
        return;
    }
    KWAnimation& animation = armatureNode_->getAnimation();
    const bool fadeIn = animation.getFadeIn();
    // Fade-in is forced on for this start and then returned to the node's setting. The loop value
    // -1 plays the movement with its authored number of loops.
    animation.setFadeIn(true);
    animation.playWithName(movement, -1);
    animation.setFadeIn(fadeIn);
    armatureNode_->setPosition(position);
    armatureNode_->setScaleX(scaleX);
    armatureNode_->setScaleY(scaleY);
    armatureNode_->setColor(color);
}
