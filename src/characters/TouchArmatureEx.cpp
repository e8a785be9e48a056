/*
 * Keeps one inner character, skeletal or legacy, behind a single scene node, and replaces it when
 * a requested armature belongs to the other engine. Changing the armature is what creates the
 * inner character; the facade then reports itself as the sender of the inner one's callbacks and
 * passes calls down to it. Some state is written to both, some lives only in the inner character
 * while there is one. On a switch the old inner character's state is copied up to the facade and
 * from there into the new one, so a new stateful setter has to fit one of these two schemes.
 */
#include "characters/TouchArmatureEx.h"

#include "armature/ArmatureDataManager.h"
#include "characters/KWTouchArmature.h"
#include "characters/TouchArmatureOld.h"
#include "resources/DBCCFactoryAsync.h"

namespace {

// Runs the installation during static initialisation, so the maker is registered without any
// explicit call. The comma expression only supplies a value to initialise the constant with.
const bool kInstalled = (TouchArmatureEx::install(), true);

// Asks about data the factory holds at this moment, so the answer for a name can change as
// armature data is loaded or removed.
bool skeletalKnows(const std::string& name) {
    return DBCCFactoryAsync::getInstance()->getArmatureData(name) != nullptr;
}

// Goes by the animation data, not the armature data, of the legacy manager.
bool legacyKnows(const std::string& name) {
    return armature::ArmatureDataManager::getInstance()->getAnimationData(name) != nullptr;
}

} // namespace

// --- creation -----------------------------------------------------------------------------------------------------

TouchArmatureEx* TouchArmatureEx::create() {
    // The result has no inner character yet, so forwarded calls do nothing until an armature is
    // shown. It is autoreleased, so a caller who keeps it past the current frame must retain it or
    // add it to a parent.
    auto* facade = new TouchArmatureEx();
    facade->init();
    facade->autorelease();
    return facade;
}

// Calling it again is harmless, because it hands over the same maker once more.
void TouchArmatureEx::install() {
    (void)kInstalled;
    TouchArmature::installImplementation(TouchArmatureEngine::Facade, &TouchArmature::makeAs<TouchArmatureEx>);
}

// Writes the identity to both objects: the getters for name and npc id answer from the inner
// character while there is one, and from the facade's own fields otherwise.
void TouchArmatureEx::setCreatedIdentity(const std::string& name, int tag, const std::string& npcId) {
    TouchArmature::setCreatedIdentity(name, tag, npcId);
    if (TouchArmature* inner = getCurArmature()) {
        inner->setCreatedIdentity(name, tag, npcId);
    }
}

// The empty npc id makes `npcIDString` equal to the name, and the start is movement 0.
TouchArmatureEx* TouchArmatureEx::create(const std::string& name, int tag) {
    return create(name, tag, std::string(), 0);
}

TouchArmatureEx* TouchArmatureEx::create(const std::string& name, int tag, int index) {
    return create(name, tag, std::string(), index);
}

// A null movement is passed on as "", which starts the first movement. No npc id can be given
// here, so the name serves as one.
TouchArmatureEx* TouchArmatureEx::create(const std::string& name, const char* movement, int tag) {
    return showCreated(create(), name, movement, tag);
}

TouchArmatureEx* TouchArmatureEx::create(const std::string& name, int tag, const std::string& npcId) {
    return create(name, tag, npcId, 0);
}

// `showCreated` shows the armature before it sets the identity, so by then the inner character
// exists and receives the identity too. If neither engine knows the name, the facade is still
// returned, with its identity but no inner character.
TouchArmatureEx* TouchArmatureEx::create(const std::string& name, int tag, const std::string& npcId, int index) {
    return showCreated(create(), name, tag, npcId, index);
}

TouchArmatureEx::~TouchArmatureEx() = default;

// At most one of the two pointers is set, because `showArmature` retires the old character before
// it creates another. Null means nothing is shown, and every user of this method has to allow for
// that.
TouchArmature* TouchArmatureEx::getCurArmature() const {
    if (skeletal_) {
        return skeletal_.get();
    }
    return legacy_.get();
}

// --- switching engines --------------------------------------------------------------------------------------------

void TouchArmatureEx::applyTouchSettings(TouchArmature* inner) {
    // The listener exists only while the inner character is in the scene. Outside it there is
    // nothing to adjust, and `onEnter` applies the settings later.
    if (!inner->getTouchListener()) {
        return;
    }
    inner->setSwallowTouches(swallowTouches);
    // Skips -1000 (`SceneGraphPriority`), which means scene-graph order, and 0, which the event
    // dispatcher does not accept as a fixed priority. So -128 or 5 is applied, while -1000 and 0
    // leave the listener's order as it was registered.
    if (touchPriority >= -999 && touchPriority != 0) {
        inner->setHandlePriority(touchPriority);
    }
}

// Saves the inner character's state on the facade, then removes it. The copy has to come first,
// since leaving the scene drops the listener, the targets and the registry of the inner character.
void TouchArmatureEx::retireInner() {
    TouchArmature* inner = getCurArmature();
    if (!inner) {
        return;
    }
    // Copies without callbacks, because the facade already has its own registry and custom-event
    // function, kept up to date by the setters that write to both. Targets and selectors were only
    // forwarded, so this copy is what carries them over a switch.
    copyFromOtherTouchArm(inner, false);
    // The live listener has the last word on swallowing and overrides the value just copied. It
    // must be read before `removeChild`, which takes the listener away.
    if (skeletal_ && skeletal_->getTouchListener()) {
        swallowTouches = skeletal_->getTouchListener()->isSwallowTouches();
    }
    engine::RefPtr<TouchArmature> keep(inner); // removal may run its exit while it is still ours
    removeChild(inner, true);
    skeletal_.reset();
    legacy_.reset();
}

// Finds or creates the inner character for `name` and runs `show` on it, returning its result. The
// current engine is kept as long as it knows the name; only a new inner character prefers the
// skeletal one. For a name known to both, a facade showing a legacy character stays legacy, while
// an empty facade becomes skeletal.
bool TouchArmatureEx::showArmature(const std::string& name, const std::function<bool(TouchArmature*)>& show) {
    if (skeletal_ && skeletalKnows(name)) {
        return show(skeletal_.get());
    }
    if (legacy_ && legacyKnows(name)) {
        return show(legacy_.get());
    }
    // From here on the current engine cannot show the name, or there is no inner character. The
    // old state now rests on the facade, ready to be copied into the new one.
    retireInner();
    TouchArmature* inner = nullptr;
    if (skeletalKnows(name)) {
        skeletal_ = KWTouchArmature::create();
        inner = skeletal_.get();
    } else if (legacyKnows(name)) {
        legacy_ = TouchArmatureOld::create();
        inner = legacy_.get();
    } else {
        // Neither engine has data for the name, so the facade stays empty and its getters answer
        // from its own fields or with neutral values.
        return false;
    }
    // Must come before `show`, so that a callback fired while the armature starts already receives
    // the facade and finds its script handlers.
    inner->setReportedSelf(this);
    // This copy includes the registry, the custom-event function, the tag and the touch priority,
    // so listeners added earlier go on working with the new engine.
    inner->copyFromOtherTouchArm(this, true);
    const bool shown = show(inner);
    // Added only after `show`, so the inner character enters the scene with its armature in place.
    // If the facade is in the scene, entering creates the touch listener that the next step
    // adjusts.
    addChild(inner);
    applyTouchSettings(inner);
    return shown;
}

bool TouchArmatureEx::changeArmature(const char* name, int index) {
    // The copy turns null into "" and also protects the text: `name` may point into a string of
    // the inner character, which a switch of engine releases before `show` uses it.
    const std::string armatureName = name ? name : "";
    return showArmature(armatureName,
                        [&](TouchArmature* inner) { return inner->changeArmature(armatureName.c_str(), index); });
}

bool TouchArmatureEx::changeArmature(const char* name, const char* movement) {
    // Both strings are copied for the same reason as in the other form. The lambda may capture
    // them by reference because `showArmature` calls it before returning.
    const std::string armatureName = name ? name : "";
    const std::string movementName = movement ? movement : "";
    return showArmature(armatureName, [&](TouchArmature* inner) {
        return inner->changeArmature(armatureName.c_str(), movementName.c_str());
    });
}

// The base call comes first so that the inner character has entered and registered its listener.
// The facade's settings are then applied to it, including a priority set by `setTouchPriority`,
// which reaches only the facade's field.
void TouchArmatureEx::onEnter() {
    TouchArmature::onEnter();
    if (TouchArmature* inner = getCurArmature()) {
        applyTouchSettings(inner);
    }
}

// --- state the facade keeps as well -------------------------------------------------------------------------------

void TouchArmatureEx::addArmatureEventFunc(ArmatureEventFunc func, void* key) {
    // The inner copy is the one that fires, since the inner character runs the plays; the facade's
    // copy is there to be handed to the next engine. The function is therefore copied here and
    // moved only in the last use.
    TouchArmature::addArmatureEventFunc(func, key);
    if (TouchArmature* inner = getCurArmature()) {
        inner->addArmatureEventFunc(std::move(func), key);
    }
}

void TouchArmatureEx::removeArmatureEventFuncByTarget(void* key) {
    // Has to clear both entries, or a later switch would copy the removed function back into the
    // new inner character.
    TouchArmature::removeArmatureEventFuncByTarget(key);
    if (TouchArmature* inner = getCurArmature()) {
        inner->removeArmatureEventFuncByTarget(key);
    }
}

void TouchArmatureEx::setXianZhiActionNextPlay(int index, const std::string& armature) {
    // The completion of a play runs on the inner character and uses its follow-up, so storing it
    // on the facade alone would have no effect on the current play.
    TouchArmature::setXianZhiActionNextPlay(index, armature);
    if (TouchArmature* inner = getCurArmature()) {
        inner->setXianZhiActionNextPlay(index, armature);
    }
}

void TouchArmatureEx::cancelShowXianZhiActionNextPlay() {
    TouchArmature::cancelShowXianZhiActionNextPlay();
    if (TouchArmature* inner = getCurArmature()) {
        inner->cancelShowXianZhiActionNextPlay();
    }
}

void TouchArmatureEx::setCustomEvenFunc(CustomEvenFunc func) {
    // Passed by copy here because the inner character still needs it below; after the move `func`
    // must not be used.
    TouchArmature::setCustomEvenFunc(func);
    if (TouchArmature* inner = getCurArmature()) {
        inner->setCustomEvenFunc(std::move(func));
    }
}

TouchArmature::CustomEvenFunc TouchArmatureEx::getCustomEvenFunc() const {
    const TouchArmature* inner = getCurArmature();
    return inner ? inner->getCustomEvenFunc() : TouchArmature::getCustomEvenFunc();
}

// --- forwarding ---------------------------------------------------------------------------------------------------

#define PELORIN_FORWARD(call)                                                                                          \
    do {                                                                                                               \
        if (TouchArmature* inner = getCurArmature()) {                                                                 \
            inner->call;                                                                                               \
        }                                                                                                              \
    } while (false)

// Contains a `return`, so it has to be the last statement of a method. `neutral` is evaluated only
// without an inner character and is either a fixed value or the facade's own field.
#define PELORIN_ANSWER(call, neutral)                                                                                  \
    do {                                                                                                               \
        TouchArmature* inner = getCurArmature();                                                                       \
        return inner ? inner->call : (neutral);                                                                        \
    } while (false)

// As with the other purely forwarded calls below, nothing happens without an inner character, and
// the request is not remembered for a later one.
void TouchArmatureEx::setRectAndBeginPlay(int index) {
    PELORIN_FORWARD(setRectAndBeginPlay(index));
}

void TouchArmatureEx::setRectAndContent(int index) {
    PELORIN_FORWARD(setRectAndContent(index));
}

void TouchArmatureEx::play3Range(const char* name, std::string sound, engine::Ref* target,
                                 engine::SEL_CallFuncO selector) {
    PELORIN_FORWARD(play3Range(name, std::move(sound), target, selector));
}

// Ownership moves on only if there is an inner character. Otherwise the request is destroyed with
// the parameter on return, and its callbacks do not run.
void TouchArmatureEx::playByVo(std::unique_ptr<ArmPlayVo> vo) {
    PELORIN_FORWARD(playByVo(std::move(vo)));
}

void TouchArmatureEx::playByIndex(int index, int loop) {
    PELORIN_FORWARD(playByIndex(index, loop));
}

void TouchArmatureEx::playByIndex(int index, int loop, engine::Ref* target, engine::SEL_CallFuncO endSel,
                                  engine::SEL_CallFuncO loopSel) {
    PELORIN_FORWARD(playByIndex(index, loop, target, endSel, loopSel));
}

void TouchArmatureEx::playByIndex(int index, int loop, const char* sound) {
    PELORIN_FORWARD(playByIndex(index, loop, sound));
}

// The target and selectors are stored by the inner character, not here, and are called with the
// facade as sender.
void TouchArmatureEx::playByIndex(int index, int loop, const char* sound, engine::Ref* target,
                                  engine::SEL_CallFuncO endSel, engine::SEL_CallFuncO loopSel) {
    PELORIN_FORWARD(playByIndex(index, loop, sound, target, endSel, loopSel));
}

void TouchArmatureEx::playByMovName(const char* movement, int loop) {
    PELORIN_FORWARD(playByMovName(movement, loop));
}

void TouchArmatureEx::playByMovName(const char* movement, int loop, engine::Ref* target, engine::SEL_CallFuncO endSel,
                                    engine::SEL_CallFuncO loopSel) {
    PELORIN_FORWARD(playByMovName(movement, loop, target, endSel, loopSel));
}

void TouchArmatureEx::playByMovName(const char* movement, int loop, const char* sound) {
    PELORIN_FORWARD(playByMovName(movement, loop, sound));
}

void TouchArmatureEx::playByMovName(const char* movement, int loop, const char* sound, engine::Ref* target,
                                    engine::SEL_CallFuncO endSel, engine::SEL_CallFuncO loopSel) {
    PELORIN_FORWARD(playByMovName(movement, loop, sound, target, endSel, loopSel));
}

void TouchArmatureEx::pauseAnimation() {
    PELORIN_FORWARD(pauseAnimation());
}

void TouchArmatureEx::pauseAnimationNotChild() {
    PELORIN_FORWARD(pauseAnimationNotChild());
}

void TouchArmatureEx::resumeAnimation() {
    PELORIN_FORWARD(resumeAnimation());
}

void TouchArmatureEx::startDrag() {
    PELORIN_FORWARD(startDrag());
}

void TouchArmatureEx::stopDrag() {
    PELORIN_FORWARD(stopDrag());
}

void TouchArmatureEx::stopAnimation(bool keepState) {
    PELORIN_FORWARD(stopAnimation(keepState));
}

bool TouchArmatureEx::isAnimatePlaying() {
    PELORIN_ANSWER(isAnimatePlaying(), false);
}

bool TouchArmatureEx::containsTouchLocation(engine::Touch* touch) {
    if (TouchArmature* inner = getCurArmature()) {
        return inner->containsTouchLocation(touch);
    }
    // Without an inner character the facade's own rectangle is tested, in the facade's
    // coordinates. A null touch never hits.
    return touch && canClickRect.containsPoint(convertTouchToNodeSpace(touch));
}

// Affects just the live listener. `touchPriority` is unchanged, so a later entry or switch starts
// again from that field.
void TouchArmatureEx::setHandlePriority(int priority) {
    PELORIN_FORWARD(setHandlePriority(priority));
}

void TouchArmatureEx::playAniSound(const char* sound, _SoundByAniPlayType type) {
    PELORIN_FORWARD(playAniSound(sound, type));
}

void TouchArmatureEx::removeCallBack() {
    PELORIN_FORWARD(removeCallBack());
}

int TouchArmatureEx::getMovementCount() {
    PELORIN_ANSWER(getMovementCount(), 0);
}

std::string TouchArmatureEx::getCurrentMovementID() {
    PELORIN_ANSWER(getCurrentMovementID(), std::string());
}

void TouchArmatureEx::ChangeOneSkin(const std::string& slot, const std::string& image) {
    PELORIN_FORWARD(ChangeOneSkin(slot, image));
}

void TouchArmatureEx::ChangeOneSkinByNode(const std::string& slot, engine::Node* node) {
    PELORIN_FORWARD(ChangeOneSkinByNode(slot, node));
}

void TouchArmatureEx::changeOneSkinToArmature(const std::string& slot, const std::string& file,
                                              const std::string& armature) {
    PELORIN_FORWARD(changeOneSkinToArmature(slot, file, armature));
}

void TouchArmatureEx::changeOneSkinToArmature(const std::string& slot, const std::string& file,
                                              const std::string& armature, const std::string& movement) {
    PELORIN_FORWARD(changeOneSkinToArmature(slot, file, armature, movement));
}

void TouchArmatureEx::addOneAnimationAsNewBone(const std::string& bone, const std::string& file,
                                               const std::string& armature, const std::string& movement, int loop) {
    PELORIN_FORWARD(addOneAnimationAsNewBone(bone, file, armature, movement, loop));
}

void TouchArmatureEx::changeAnimationSpeed(float speed) {
    PELORIN_FORWARD(changeAnimationSpeed(speed));
}

float TouchArmatureEx::getAnimationSpeed() {
    // 1.0 is normal speed, so callers that scale by the result are unaffected when nothing is
    // shown.
    PELORIN_ANSWER(getAnimationSpeed(), 1.0f);
}

void TouchArmatureEx::playByIndexOnlyArmature(int index, int loop) {
    PELORIN_FORWARD(playByIndexOnlyArmature(index, loop));
}

void TouchArmatureEx::playByNameOnlyArmature(const std::string& movement, int loop) {
    PELORIN_FORWARD(playByNameOnlyArmature(movement, loop));
}

void TouchArmatureEx::gotoPlayCurMovementFrame(int frame) {
    PELORIN_FORWARD(gotoPlayCurMovementFrame(frame));
}

int TouchArmatureEx::getOneAnimationDuration(const std::string& movement) {
    PELORIN_ANSWER(getOneAnimationDuration(movement), 0);
}

void TouchArmatureEx::addParticleSystemAsNewBone(const std::string& bone, const std::string& file, int mode,
                                                 const std::string& parentBone) {
    PELORIN_FORWARD(addParticleSystemAsNewBone(bone, file, mode, parentBone));
}

void TouchArmatureEx::removeNewBoneByName(const std::string& bone) {
    PELORIN_FORWARD(removeNewBoneByName(bone));
}

bool TouchArmatureEx::isNewArmatureEngine() {
    // Only a legacy character is asked. An empty facade answers true, in line with `showArmature`,
    // which tries the skeletal engine first.
    return legacy_ ? legacy_->isNewArmatureEngine() : true;
}

void TouchArmatureEx::updateBoneDisplayColor(const std::string& bone, const engine::Color4B& multiplier,
                                             const engine::Color4B& offset) {
    PELORIN_FORWARD(updateBoneDisplayColor(bone, multiplier, offset));
}

void TouchArmatureEx::updateBoneDisplayRGBA(const std::string& bone, int alphaOffset, int redOffset, int greenOffset,
                                            int blueOffset, float alpha, float red, float green, float blue) {
    PELORIN_FORWARD(
        updateBoneDisplayRGBA(bone, alphaOffset, redOffset, greenOffset, blueOffset, alpha, red, green, blue));
}

void TouchArmatureEx::setAnimationFadeIn(bool fadeIn) {
    PELORIN_FORWARD(setAnimationFadeIn(fadeIn));
}

bool TouchArmatureEx::getAnimationFadeIn() {
    PELORIN_ANSWER(getAnimationFadeIn(), false);
}

void TouchArmatureEx::ChangeArmatureData(const std::string& data, bool flag) {
    PELORIN_FORWARD(ChangeArmatureData(data, flag));
}

void TouchArmatureEx::reloadAnimationShow() {
    PELORIN_FORWARD(reloadAnimationShow());
}

void TouchArmatureEx::setAnimPlayback(bool reverse) {
    PELORIN_FORWARD(setAnimPlayback(reverse));
}

bool TouchArmatureEx::getAnimIsPlayback() {
    PELORIN_ANSWER(getAnimIsPlayback(), false);
}

bool TouchArmatureEx::getIsBoundBoxTouch() const {
    const TouchArmature* inner = getCurArmature();
    return inner ? inner->getIsBoundBoxTouch() : TouchArmature::getIsBoundBoxTouch();
}

// Written to a single place, the same one the getter reads: the inner character, or the facade
// while it is empty. The facade's value reaches a new inner character with the copied touch
// settings.
void TouchArmatureEx::setIsBoundBoxTouch(bool boundBox) {
    if (TouchArmature* inner = getCurArmature()) {
        inner->setIsBoundBoxTouch(boundBox);
    } else {
        TouchArmature::setIsBoundBoxTouch(boundBox);
    }
}

// The reference belongs to whichever object answered. Do not hold it across a change of armature,
// which may release the inner character.
engine::Rect& TouchArmatureEx::getCanClickRect() {
    TouchArmature* inner = getCurArmature();
    return inner ? inner->getCanClickRect() : TouchArmature::getCanClickRect();
}

void TouchArmatureEx::setCanClickRect(const engine::Rect& rect) {
    if (TouchArmature* inner = getCurArmature()) {
        inner->setCanClickRect(rect);
    } else {
        TouchArmature::setCanClickRect(rect);
    }
}

void TouchArmatureEx::setTargetCallback(engine::Ref* target, engine::SEL_CallFuncO began, engine::SEL_CallFuncO moved,
                                        engine::SEL_CallFuncO ended, engine::SEL_CallFuncO animEnd,
                                        engine::SEL_CallFuncO click) {
    PELORIN_FORWARD(setTargetCallback(target, began, moved, ended, animEnd, click));
}

void TouchArmatureEx::setTouchEnable(bool enable) {
    PELORIN_FORWARD(setTouchEnable(enable));
}

engine::Rect TouchArmatureEx::getBoundingBox() const {
    const TouchArmature* inner = getCurArmature();
    // The inner box is in the coordinates of its parent, which is this facade, so one more
    // transform brings it into the facade's parent. With the facade at (50, 30), scale 2, no
    // rotation and no anchor offset, an inner box of (0, 0, 100, 200) becomes (50, 30, 200, 400).
    return inner ? getNodeToParentAffineTransform().applyRect(inner->getBoundingBox()) : engine::Rect();
}

void TouchArmatureEx::setSwallowTouches(bool swallow) {
    // Kept here as well because `applyTouchSettings` reads this field; without it, the next entry
    // into the scene would put the old value back on the listener.
    swallowTouches = swallow;
    PELORIN_FORWARD(setSwallowTouches(swallow));
}

engine::Node* TouchArmatureEx::getArmature() {
    PELORIN_ANSWER(getArmature(), nullptr);
}

std::string TouchArmatureEx::getNameNow() {
    // Without an inner character this is the name last set by `setCreatedIdentity` or copied up by
    // `retireInner`.
    PELORIN_ANSWER(getNameNow(), nameNow);
}

std::string TouchArmatureEx::getNpcIDString() {
    PELORIN_ANSWER(getNpcIDString(), npcIDString);
}

int TouchArmatureEx::getNowIndexInt() {
    PELORIN_ANSWER(getNowIndexInt(), nowIndexInt);
}

int TouchArmatureEx::getMovementTypeInt() {
    PELORIN_ANSWER(getMovementTypeInt(), movementTypeInt);
}

engine::Touch* TouchArmatureEx::getTouchKeep() {
    // The pointer is not retained for the caller; the character that answered holds the touch and
    // may replace it at the next touch event.
    PELORIN_ANSWER(getTouchKeep(), touchKeep.get());
}

bool TouchArmatureEx::getTouchEnable() {
    PELORIN_ANSWER(getTouchEnable(), touchEnable);
}

bool TouchArmatureEx::getSwallowTouches() {
    PELORIN_ANSWER(getSwallowTouches(), swallowTouches);
}

void TouchArmatureEx::setDataPtrKeep(void* data) {
    // Stored in one object only, the one `getDataPtrKeep` reads. The pointer is never freed here,
    // so its lifetime stays the caller's concern.
    if (TouchArmature* inner = getCurArmature()) {
        inner->setDataPtrKeep(data);
    } else {
        TouchArmature::setDataPtrKeep(data);
    }
}

void* TouchArmatureEx::getDataPtrKeep() {
    PELORIN_ANSWER(getDataPtrKeep(), dataPtrKeep);
}

#undef PELORIN_FORWARD
#undef PELORIN_ANSWER
