/*
 * Supplies an inert body for each operation listed here, so that a test character can be
 * instantiated without loading any animation. Nothing is stored: setters discard their arguments
 * and getters return fixed values, so a value set is not read back. Callbacks passed in are
 * dropped as well, which means code waiting for an animation to finish will not advance unless the
 * derived class overrides the play call concerned.
 */
#pragma once

#include "characters/TouchArmature.h"

#include <memory>
#include <string>

namespace testing_support {

/// A character that answers every operation an implementation owes the character base with "nothing happened":
/// no armature, no movements, plays ignored, no touch area. Test characters derive from it and override only what
/// their tests watch. Engine thread only, like every character.
class NeutralCharacter : public TouchArmature {
public:
    void setRectAndBeginPlay(int) override {}
    void setRectAndContent(int) override {}
    bool changeArmature(const char*, int) override { return false; }
    bool changeArmature(const char*, const char*) override { return false; }
    // The callback is neither kept nor called; a test that needs the completion must override this
    // and invoke it itself.
    void play3Range(const char*, std::string, engine::Ref*, engine::SEL_CallFuncO) override {}
    // The pointer is taken by value, so the caller gives up the ArmPlayVo and it is destroyed with
    // the parameter, even though nothing plays.
    void playByVo(std::unique_ptr<ArmPlayVo>) override {}
    void playByIndex(int, int) override {}
    // Each overload is a separate virtual function, so overriding one does not redirect the
    // others. A derived class that declares just one also hides the remaining overloads of that
    // name from calls made through its own type.
    void playByIndex(int, int, engine::Ref*, engine::SEL_CallFuncO, engine::SEL_CallFuncO) override {}
    void playByIndex(int, int, const char*) override {}
    void playByIndex(int, int, const char*, engine::Ref*, engine::SEL_CallFuncO, engine::SEL_CallFuncO) override {}
    void playByMovName(const char*, int) override {}
    void playByMovName(const char*, int, engine::Ref*, engine::SEL_CallFuncO, engine::SEL_CallFuncO) override {}
    void playByMovName(const char*, int, const char*) override {}
    void playByMovName(const char*, int, const char*, engine::Ref*, engine::SEL_CallFuncO,
                       engine::SEL_CallFuncO) override {}
    void pauseAnimation() override {}
    void pauseAnimationNotChild() override {}
    void resumeAnimation() override {}
    void startDrag() override {}
    void stopDrag() override {}
    void stopAnimation(bool) override {}
    // Stays false even right after a play call, so a loop that waits for playing to start would
    // not end.
    bool isAnimatePlaying() override { return false; }
    // The touch is not looked at, so the character is never hit until a test overrides this.
    bool containsTouchLocation(engine::Touch*) override { return false; }
    void registerWithTouchDispatcher() override {}
    void setHandlePriority(int) override {}
    void playAniSound(const char*, _SoundByAniPlayType) override {}
    void removeCallBack() override {}
    // Zero movements agrees with the empty movement ID below: no index is valid.
    int getMovementCount() override { return 0; }
    std::string getCurrentMovementID() override { return ""; }
    void ChangeOneSkin(const std::string&, const std::string&) override {}
    // The node is neither attached nor retained, so its lifetime stays entirely with the caller.
    void ChangeOneSkinByNode(const std::string&, engine::Node*) override {}
    void changeOneSkinToArmature(const std::string&, const std::string&, const std::string&) override {}
    void changeOneSkinToArmature(const std::string&, const std::string&, const std::string&,
                                 const std::string&) override {}
    void addOneAnimationAsNewBone(const std::string&, const std::string&, const std::string&, const std::string&,
                                  int) override {}
    void changeAnimationSpeed(float) override {}
    // Normal speed rather than zero, so that code scaling or dividing a time by it still works;
    // changeAnimationSpeed has no effect on it.
    float getAnimationSpeed() override { return 1.0f; }
    void playByIndexOnlyArmature(int, int) override {}
    void playByNameOnlyArmature(const std::string&, int) override {}
    void gotoPlayCurMovementFrame(int) override {}
    // Zero for any name, so a caller that divides by the duration needs an override.
    int getOneAnimationDuration(const std::string&) override { return 0; }
    void addParticleSystemAsNewBone(const std::string&, const std::string&, int, const std::string&) override {}
    void removeNewBoneByName(const std::string&) override {}
    // The one yes/no query here that answers true, so callers that branch on it take the
    // new-engine path.
    bool isNewArmatureEngine() override { return true; }
    void updateBoneDisplayColor(const std::string&, const engine::Color4B&, const engine::Color4B&) override {}
    void updateBoneDisplayRGBA(const std::string&, int, int, int, int, float, float, float, float) override {}
    void setAnimationFadeIn(bool) override {}
    bool getAnimationFadeIn() override { return false; }
    void ChangeArmatureData(const std::string&, bool) override {}
    void reloadAnimationShow() override {}
    void setAnimPlayback(bool) override {}
    bool getAnimIsPlayback() override { return false; }
    void setTargetCallback(engine::Ref*, engine::SEL_CallFuncO, engine::SEL_CallFuncO, engine::SEL_CallFuncO,
                           engine::SEL_CallFuncO, engine::SEL_CallFuncO) override {}
    void setTouchEnable(bool) override {}
    // A default-constructed rectangle, independent of the node's position or content size.
    engine::Rect getBoundingBox() const override { return engine::Rect(); }
    void setSwallowTouches(bool) override {}
    // Callers must be ready for null, as no armature is ever created here.
    engine::Node* getArmature() override { return nullptr; }
};

} // namespace testing_support
