#pragma once

#include "characters/TouchArmature.h"

#include <memory>
#include <string>

namespace armature {
class Armature;
enum class MovementEventType;
} // namespace armature

/// The character over the legacy armature module (`armature::Armature`, data from `armature::ArmatureDataManager`):
/// the same plays, callbacks, touches and sounds as the skeletal character with a smaller feature set — no frame
/// events, fade-in or reverse playback, skins only as a picture swap, and looping done here: the module plays
/// every movement once and a loop-1 play restarts it at each completion (calling the loop selector and script
/// event 1 each pass). A finished play reports to the end selector and script event 0 0.042 s later, only when a
/// play target with an end selector is set; then a queued request starts.
///
/// Touches: a script touch handler alone hears only the touch's beginning (event 4) and lets the touch go on; a
/// drag moves the character by half the finger's movement measured in its own space; there is no click test.
///
/// A play whose movement the shown armature lacks (or with no armature shown) changes nothing, with one log line,
/// like the skeletal character. File names from "anisound.cfg" must stay inside the sound folder.
///
/// Autoreleased (`create`). Engine thread only; callbacks run inside the module's movement events, the touch
/// dispatch or the scheduler and may start other plays or remove the character.
class TouchArmatureOld : public TouchArmature {
public:
    /// An empty character (no armature yet), autoreleased.
    static TouchArmatureOld* create();
    /// Characters showing armature `name` (`changeArmature`), with `armatureName` = `nameNow` = name, `tagValue` =
    /// tag and `npcIDString` = npcId, or name when npcId is empty. Autoreleased.
    static TouchArmatureOld* create(const std::string& name, int tag);
    static TouchArmatureOld* create(const std::string& name, int tag, int index);
    static TouchArmatureOld* create(const std::string& name, int tag, const std::string& npcId);
    static TouchArmatureOld* create(const std::string& name, int tag, const std::string& npcId, int index);
    static TouchArmatureOld* create(const std::string& name, const char* movement, int tag);
    ~TouchArmatureOld() override;

    // --- TouchArmature, in slot order -------------------------------------------------------------------------
    void setRectAndBeginPlay(int index) override;
    void setRectAndContent(int index) override;
    /// False when `name` is already shown; also false, showing nothing, when the module does not know it.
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
    /// The same as `pauseAnimation`.
    void pauseAnimationNotChild() override;
    void resumeAnimation() override;
    void startDrag() override;
    void stopDrag() override;
    /// `keepState`: only stop the movement. Otherwise also stop the sound, cancel a pending play end and drop
    /// `playTarget`.
    void stopAnimation(bool keepState) override;
    bool isAnimatePlaying() override;
    bool containsTouchLocation(engine::Touch* touch) override;
    void registerWithTouchDispatcher() override;
    void setHandlePriority(int priority) override;
    void playAniSound(const char* sound, _SoundByAniPlayType type) override;
    void removeCallBack() override;
    int getMovementCount() override;
    std::string getCurrentMovementID() override;
    /// Adds picture `image` at display 1 of bone `bone` (appended when the bone has fewer displays) and shows it.
    void ChangeOneSkin(const std::string& bone, const std::string& image) override;
    void ChangeOneSkinByNode(const std::string&, engine::Node*) override {}
    void changeOneSkinToArmature(const std::string&, const std::string&, const std::string&) override {}
    void changeOneSkinToArmature(const std::string&, const std::string&, const std::string&,
                                 const std::string&) override {}
    void addOneAnimationAsNewBone(const std::string&, const std::string&, const std::string&, const std::string&,
                                  int) override {}
    void changeAnimationSpeed(float speed) override;
    float getAnimationSpeed() override;
    void playByIndexOnlyArmature(int index, int loop) override;
    void playByNameOnlyArmature(const std::string& movement, int loop) override;
    /// Jumps to `frame` of the movement's own frames and plays on.
    void gotoPlayCurMovementFrame(int frame) override;
    /// The duration the movement's data stores, in its frames; 0 when there is no such movement.
    int getOneAnimationDuration(const std::string& movement) override;
    /// A new bone `bone` under `parentBone` showing particle file `file`, ignoring movements, at draw order `mode`.
    void addParticleSystemAsNewBone(const std::string& bone, const std::string& file, int mode,
                                    const std::string& parentBone) override;
    void removeNewBoneByName(const std::string& bone) override;
    bool isNewArmatureEngine() override { return false; }
    /// The bone's colour becomes the red, green and blue of `multiplier`; the offset is not used.
    void updateBoneDisplayColor(const std::string& bone, const engine::Color4B& multiplier,
                                const engine::Color4B& offset) override;
    void updateBoneDisplayRGBA(const std::string&, int, int, int, int, float, float, float, float) override {}
    void setAnimationFadeIn(bool) override {}
    bool getAnimationFadeIn() override { return false; }
    void ChangeArmatureData(const std::string&, bool) override {}
    void reloadAnimationShow() override {}
    void setAnimPlayback(bool) override {}
    bool getAnimIsPlayback() override { return false; }
    void setTargetCallback(engine::Ref* target, engine::SEL_CallFuncO began, engine::SEL_CallFuncO moved,
                           engine::SEL_CallFuncO ended, engine::SEL_CallFuncO animEnd,
                           engine::SEL_CallFuncO click) override;
    void setTouchEnable(bool enable) override;
    engine::Rect getBoundingBox() const override;
    void setSwallowTouches(bool swallow) override;
    /// The `armature::Armature` shown (a child of this node), or null.
    engine::Node* getArmature() override;

    // --- events and queries -----------------------------------------------------------------------------------
    /// The movement events of the shown armature (public for tests).
    void animationEvent(armature::Armature* armature, armature::MovementEventType type, const std::string& movement);
    armature::Armature* getLegacyArmature() const { return legacyArmature_.get(); }
    const engine::Rect& getArmatureRect() const { return armatureRect_; }
    bool isDragging() const { return dragging_; }
    const std::string& getSoundPath() const { return soundPath_; }
    const std::string& getSoundFolder() const { return soundFolder_; }
    const ArmPlayVo* getQueuedPlay() const { return queuedPlay_.get(); }
    bool isPlayEndPending() const;

    void onExit() override;

protected:
    TouchArmatureOld();

private:
    enum class PlayReset { None, Script, QueueAndScript };

    bool canStart(int index, const std::string& movement, bool byName) const;
    void play(int index, const std::string& movement, bool byName, int loop, const char* sound, engine::Ref* target,
              engine::SEL_CallFuncO endSel, engine::SEL_CallFuncO loopSel, PlayReset reset);
    /// Steps 2–4 of a full play: callbacks and loop mode stored, the movement started once.
    void startPlay(int index, const std::string& movement, bool byName, int loop, engine::Ref* target,
                   engine::SEL_CallFuncO endSel, engine::SEL_CallFuncO loopSel);
    bool showArmature(const std::string& name, int index);
    void detachArmature();
    void onComplete(const std::string& movement);
    void schedulePlayEnd();
    void cancelPlayEnd();
    void playEndStep();
    void stopSound();

    bool onTouchBegan(engine::Touch* touch);
    void onTouchMoved(engine::Touch* touch);
    void onTouchEnded(engine::Touch* touch);

    engine::RefPtr<armature::Armature> legacyArmature_;
    engine::Rect armatureRect_;
    bool dragging_ = false;
    std::unique_ptr<ArmPlayVo> queuedPlay_;
    bool animatePlaying_ = false;
    std::string soundFolder_;
    std::string soundPath_;
};
