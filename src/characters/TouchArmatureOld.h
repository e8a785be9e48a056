#pragma once

#include "characters/EngineTouchArmature.h"

#include <string>

namespace armature {
class Armature;
enum class MovementEventType;
} // namespace armature

/// The character over the legacy armature module (`armature::Armature`, data from `armature::ArmatureDataManager`):
/// the plays, play chains, touches, drag and sounds of `EngineTouchArmature` with a smaller feature set than the
/// skeletal character — no frame events, fade-in or reverse playback, skins only as a picture swap, and looping
/// done here: the module plays every movement once and a loop-1 play restarts it at each completion (calling the
/// loop selector and script event 1 each pass). A finished play reports to the end selector and script event 0
/// 0.042 s later, only when a play target with an end selector is set; then a queued request starts.
///
/// Touches: a script touch handler alone hears only the touch's beginning (event 4) and lets the touch go on; a
/// drag moves the character by half the finger's movement measured in its own space; there is no click test.
///
/// Autoreleased (`create`). Engine thread only; callbacks run inside the module's movement events, the touch
/// dispatch or the scheduler and may start other plays or remove the character.
class TouchArmatureOld : public EngineTouchArmature {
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
    void pauseAnimation() override;
    /// The same as `pauseAnimation`.
    void pauseAnimationNotChild() override;
    void resumeAnimation() override;
    /// `keepState`: only stop the movement. Otherwise also stop the sound, cancel a pending play end and drop
    /// `playTarget`.
    void stopAnimation(bool keepState) override;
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
    engine::Rect getBoundingBox() const override;
    /// The `armature::Armature` shown (a child of this node), or null.
    engine::Node* getArmature() override;

    // --- events and queries -----------------------------------------------------------------------------------
    /// The movement events of the shown armature (public for tests).
    void animationEvent(armature::Armature* armature, armature::MovementEventType type, const std::string& movement);
    armature::Armature* getLegacyArmature() const { return legacyArmature_.get(); }

protected:
    TouchArmatureOld();

    /// Also false when the module does not know `name`.
    bool buildArmature(const std::string& name, int index) override;
    int findMovement(const std::string& name, const std::string& movement) override;
    /// The setup pose of `armatureName`.
    engine::Node* buildMeasuringArmature() override;
    bool hasMovement(const std::string& movement) override;
    /// Plays the movement once, whatever `loop` says: looping is done at each completion.
    void startMovement(int index, const std::string& movement, bool byName, int loop) override;
    bool hasClickTest() const override { return false; }
    bool scriptClaimsTouch() const override { return false; }
    engine::Vec2 fingerMovement(engine::Touch* touch) override;

private:
    void detachArmature();
    void onComplete(const std::string& movement);

    engine::RefPtr<armature::Armature> legacyArmature_;
};
