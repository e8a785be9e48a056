#pragma once

#include "characters/TouchArmature.h"

#include <functional>
#include <memory>
#include <string>

class KWTouchArmature;
class TouchArmatureOld;

/// The character `TouchArmature::create` makes when the interface is not new: it holds one inner character, a
/// `KWTouchArmature` when the skeletal factory has the armature's data, else a `TouchArmatureOld` when the legacy
/// module has its animation data, and forwards the whole interface to it, so that callers never need to know which
/// engine an armature was authored for. Showing an armature of the other engine swaps the inner character: the
/// shown state, touch settings, targets, registry callbacks, custom-event function, idle follow-up and script
/// handlers go over to the new one. Every callback reports the facade.
///
/// The inner character is the facade's only child. Without one (a name neither engine knows) queries answer
/// neutrally and touches test `canClickRect` in the facade's own space.
///
/// Autoreleased (`create`). Engine thread only.
class TouchArmatureEx : public TouchArmature {
public:
    /// An empty facade (no inner character), autoreleased.
    static TouchArmatureEx* create();
    /// Facades showing armature `name`, with the identity of `TouchArmature::create`. Autoreleased.
    static TouchArmatureEx* create(const std::string& name, int tag);
    static TouchArmatureEx* create(const std::string& name, int tag, int index);
    static TouchArmatureEx* create(const std::string& name, const char* movement, int tag);
    static TouchArmatureEx* create(const std::string& name, int tag, const std::string& npcId);
    static TouchArmatureEx* create(const std::string& name, int tag, const std::string& npcId, int index);
    /// Installs this implementation as `TouchArmatureEngine::Facade`. Also done by a static initializer when this
    /// file is linked in; call it where nothing else references this class.
    static void install();
    ~TouchArmatureEx() override;

    /// The inner character (skeletal or legacy), or null.
    TouchArmature* getCurArmature() const;
    KWTouchArmature* getSkeletalArmature() const { return skeletal_.get(); }
    TouchArmatureOld* getLegacyArmature() const { return legacy_.get(); }

    // --- TouchArmature, forwarded to the inner character ------------------------------------------------------
    void setRectAndBeginPlay(int index) override;
    void setRectAndContent(int index) override;
    /// Forwards while the inner character's engine knows `name`; otherwise swaps to the engine that does (the
    /// skeletal one first). False when neither knows it: nothing is shown then.
    bool changeArmature(const char* name, int index) override;
    bool changeArmature(const char* name, const char* movement) override;
    void play3Range(const char* name, std::string sound, engine::Ref* target, engine::SEL_CallFuncO selector) override;
    void playByVo(std::unique_ptr<ArmPlayVo> vo) override;
    void playByIndex(int index, int loop) override;
    void playByIndex(int index, int loop, engine::Ref* target, engine::SEL_CallFuncO endSel,
                     engine::SEL_CallFuncO loopSel) override;
    void playByIndex(int index, int loop, const char* sound) override;
    void playByIndex(int index, int loop, const char* sound, engine::Ref* target, engine::SEL_CallFuncO endSel,
                     engine::SEL_CallFuncO loopSel) override;
    void playByMovName(const char* movement, int loop) override;
    void playByMovName(const char* movement, int loop, engine::Ref* target, engine::SEL_CallFuncO endSel,
                       engine::SEL_CallFuncO loopSel) override;
    void playByMovName(const char* movement, int loop, const char* sound) override;
    void playByMovName(const char* movement, int loop, const char* sound, engine::Ref* target,
                       engine::SEL_CallFuncO endSel, engine::SEL_CallFuncO loopSel) override;
    void pauseAnimation() override;
    void pauseAnimationNotChild() override;
    void resumeAnimation() override;
    void startDrag() override;
    void stopDrag() override;
    void stopAnimation(bool keepState) override;
    bool isAnimatePlaying() override;
    bool containsTouchLocation(engine::Touch* touch) override;
    /// The inner character registers its own listener when it enters; the facade has none.
    void registerWithTouchDispatcher() override {}
    void setHandlePriority(int priority) override;
    void playAniSound(const char* sound, _SoundByAniPlayType type) override;
    void removeCallBack() override;
    int getMovementCount() override;
    std::string getCurrentMovementID() override;
    void ChangeOneSkin(const std::string& slot, const std::string& image) override;
    void ChangeOneSkinByNode(const std::string& slot, engine::Node* node) override;
    void changeOneSkinToArmature(const std::string& slot, const std::string& file,
                                 const std::string& armature) override;
    void changeOneSkinToArmature(const std::string& slot, const std::string& file, const std::string& armature,
                                 const std::string& movement) override;
    void addOneAnimationAsNewBone(const std::string& bone, const std::string& file, const std::string& armature,
                                  const std::string& movement, int loop) override;
    void changeAnimationSpeed(float speed) override;
    float getAnimationSpeed() override;
    void playByIndexOnlyArmature(int index, int loop) override;
    void playByNameOnlyArmature(const std::string& movement, int loop) override;
    void gotoPlayCurMovementFrame(int frame) override;
    int getOneAnimationDuration(const std::string& movement) override;
    void addParticleSystemAsNewBone(const std::string& bone, const std::string& file, int mode,
                                    const std::string& parentBone) override;
    void removeNewBoneByName(const std::string& bone) override;
    /// The legacy inner character's answer (false) when there is one, else true.
    bool isNewArmatureEngine() override;
    void updateBoneDisplayColor(const std::string& bone, const engine::Color4B& multiplier,
                                const engine::Color4B& offset) override;
    void updateBoneDisplayRGBA(const std::string& bone, int alphaOffset, int redOffset, int greenOffset, int blueOffset,
                               float alpha, float red, float green, float blue) override;
    void setAnimationFadeIn(bool fadeIn) override;
    bool getAnimationFadeIn() override;
    void ChangeArmatureData(const std::string& data, bool flag) override;
    void reloadAnimationShow() override;
    void setAnimPlayback(bool reverse) override;
    bool getAnimIsPlayback() override;
    /// Kept by the facade too, so that they survive an engine switch.
    void addArmatureEventFunc(ArmatureEventFunc func, void* key) override;
    void removeArmatureEventFuncByTarget(void* key) override;
    void setXianZhiActionNextPlay(int index, const std::string& armature) override;
    void cancelShowXianZhiActionNextPlay() override;
    CustomEvenFunc getCustomEvenFunc() const override;
    void setCustomEvenFunc(CustomEvenFunc func) override;
    bool getIsBoundBoxTouch() const override;
    void setIsBoundBoxTouch(bool boundBox) override;
    engine::Rect& getCanClickRect() override;
    void setCanClickRect(const engine::Rect& rect) override;
    using TouchArmature::setCanClickRect;
    void setTargetCallback(engine::Ref* target, engine::SEL_CallFuncO began, engine::SEL_CallFuncO moved,
                           engine::SEL_CallFuncO ended, engine::SEL_CallFuncO animEnd,
                           engine::SEL_CallFuncO click) override;
    void setTouchEnable(bool enable) override;
    /// The inner character's box in the facade's parent's space; empty without one.
    engine::Rect getBoundingBox() const override;
    void setSwallowTouches(bool swallow) override;
    engine::Node* getArmature() override;
    std::string getNameNow() override;
    std::string getNpcIDString() override;
    int getNowIndexInt() override;
    int getMovementTypeInt() override;
    engine::Touch* getTouchKeep() override;
    bool getTouchEnable() override;
    bool getSwallowTouches() override;
    void setDataPtrKeep(void* data) override;
    void* getDataPtrKeep() override;

    /// Also given to the inner character.
    void setCreatedIdentity(const std::string& name, int tag, const std::string& npcId) override;

    void onEnter() override;

protected:
    TouchArmatureEx() = default;

private:
    /// The swap of `changeArmature`; `show` asks an inner character to show the armature.
    bool showArmature(const std::string& name, const std::function<bool(TouchArmature*)>& show);
    void retireInner();
    /// Applies the facade's swallowing and fixed priority to the inner character's live listener.
    void applyTouchSettings(TouchArmature* inner);

    engine::RefPtr<KWTouchArmature> skeletal_;
    engine::RefPtr<TouchArmatureOld> legacy_;
};
