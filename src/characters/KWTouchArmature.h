#pragma once

#include "characters/EngineTouchArmature.h"
#include "skeleton/ArmatureEvent.h"

#include <string>
#include <vector>

class KWArmatureNode;

namespace skeleton {
class Armature;
}

/// The character over the skeletal runtime: it shows one `KWArmatureNode` built by `DBCCFactoryAsync`, with the
/// plays, play chains, touches, drag and sounds of `EngineTouchArmature`, and acts on the frame events of its
/// animation data:
///
/// - "E+name": `customEvenFunc` and the custom-event script handler receive "name";
/// - sound frames: "allaudios/animationSound/<sound>", else "<armature folder>sounds/<sound>", through the audio
///   adapter (key = path);
/// - "T+TP+picture", "T+LZ+particle", "T+DH+armature,animation" and "T+DEL" on a bone: a picture, a particle system
///   or a looping child armature for that bone, and their removal. An effect repeated on the same armature and bone
///   does nothing until a "T+DEL" for that bone came. Kinds and operations are case-insensitive.
///
/// Completion: a finished play reports to the per-play end selector and script event 0, 0.042 s later (a scheduler
/// timer), then starts the next queued request at once; a looping play (loop 1, or a negative loop on a movement
/// authored to repeat) reports every loop to the loop selector and script event 1. Every completion also reaches
/// `animEndSel`, script touch event 7, script event 2 and the base's registry and idle follow-up.
///
/// Touches: a touch that moved less than 20 points also reaches `clickSel`; a script touch handler alone claims
/// the touch; a drag follows the finger measured in the parent's space, divided by this node's scale.
///
/// File names from animation data and "anisound.cfg" must stay inside the character's folders: absolute names and
/// names with ".." are ignored with a log line.
///
/// Autoreleased (`create`). Engine thread only; callbacks run inside the runtime's event dispatch, the touch
/// dispatch or the scheduler and may start other plays or remove the character.
class KWTouchArmature : public EngineTouchArmature {
public:
    /// An empty character (no armature yet), autoreleased.
    static KWTouchArmature* create();
    /// Installs this implementation as `TouchArmatureEngine::Skeletal`. Also done by a static initializer when
    /// this file is linked in; call it where nothing else references this class.
    static void install();
    ~KWTouchArmature() override;

    // --- TouchArmature, in slot order -------------------------------------------------------------------------
    void pauseAnimation() override;
    void pauseAnimationNotChild() override;
    void resumeAnimation() override;
    /// `pauseOnly`: only pause. Otherwise also stop the sound, cancel a pending play end and drop `playTarget`.
    void stopAnimation(bool pauseOnly) override;
    /// Any type other than the three named ones chooses by armature and index.
    void playAniSound(const char* sound, _SoundByAniPlayType type) override;
    int getMovementCount() override;
    std::string getCurrentMovementID() override;
    void ChangeOneSkin(const std::string& slot, const std::string& image) override;
    void ChangeOneSkinByNode(const std::string& slot, engine::Node* node) override;
    void changeOneSkinToArmature(const std::string& slot, const std::string& file,
                                 const std::string& armature) override;
    void changeOneSkinToArmature(const std::string& slot, const std::string& file, const std::string& armature,
                                 const std::string& movement) override;
    /// Armature `armature` (movements of armature `movement`, its own when empty) from skeleton data `file` (the
    /// shown armature's data when empty), shown as a new root bone `bone` and playing its first movement with
    /// `loop`. Nothing happens when it cannot be built or the name is taken.
    void addOneAnimationAsNewBone(const std::string& bone, const std::string& file, const std::string& armature,
                                  const std::string& movement, int loop) override;
    void changeAnimationSpeed(float speed) override;
    float getAnimationSpeed() override;
    void playByIndexOnlyArmature(int index, int loop) override;
    void playByNameOnlyArmature(const std::string& movement, int loop) override;
    void gotoPlayCurMovementFrame(int frame) override;
    int getOneAnimationDuration(const std::string& movement) override;
    /// `mode`: the particle position type (0 free, 1 relative, 2 grouped).
    void addParticleSystemAsNewBone(const std::string& bone, const std::string& file, int mode,
                                    const std::string& parentBone) override;
    void removeNewBoneByName(const std::string& bone) override;
    /// Shows `node` (retained) as a new bone `bone` under `parentBone` (a root when empty). False when there is no
    /// armature, no node, no such parent or the name is taken.
    bool addNewShowNodeAsNewBone(const std::string& bone, engine::Node* node, const std::string& parentBone);
    bool isNewArmatureEngine() override { return true; }
    void updateBoneDisplayColor(const std::string& bone, const engine::Color4B& multiplier,
                                const engine::Color4B& offset) override;
    void updateBoneDisplayRGBA(const std::string& bone, int alphaOffset, int redOffset, int greenOffset, int blueOffset,
                               float alpha, float red, float green, float blue) override;
    void setAnimationFadeIn(bool fadeIn) override;
    bool getAnimationFadeIn() override;
    /// Exchanges the shown armature's skeleton data for `data` (`deleteOld`: the old data is dropped, not
    /// parked) and shows the armature again at the same movement, place, scale and colour.
    void ChangeArmatureData(const std::string& data, bool deleteOld) override;
    void reloadAnimationShow() override;
    void setAnimPlayback(bool reverse) override;
    bool getAnimIsPlayback() override;
    engine::Rect getBoundingBox() const override;
    /// The `KWArmatureNode` shown (a child of this node), or null.
    engine::Node* getArmature() override;

    // --- events of the armature (public for the armature's listeners and for tests) --------------------------
    /// Completions, frame events and sounds of the shown armature and the armatures nested in it.
    void dragonBoneAnimationEvent(const skeleton::ArmatureEvent& event);
    /// Acts on a frame-event text fired by `armature` (on bone `bone`; "" for a movement's own event).
    void dealCustomFrameEvent(const std::string& text, skeleton::Armature* armature, const std::string& bone);
    /// Plays the sound a sound frame names.
    void dealCustomSoundEvent(const std::string& name);

    // --- queries ----------------------------------------------------------------------------------------------
    /// A copy of `nameNow`, the armature shown.
    std::string getArmNameNow() const { return nameNow; }
    KWArmatureNode* getArmatureNode() const { return armatureNode_.get(); }
    bool isPaused() const { return paused_; }
    /// Folder of the shown armature's data file, relative to the package ("armAnimations/anipel/").
    const std::string& getArmatureFolder() const { return armatureFolder_; }
    /// Effects applied by frame events and not yet removed, oldest first: (armature, bone, event text).
    size_t getCustomEffectCount() const { return customEffects_.size(); }

protected:
    KWTouchArmature() = default;

    /// Also false when the factory cannot build it (its data is not loaded, or the index is outside its
    /// movements); a later call may then build it.
    bool buildArmature(const std::string& name, int index) override;
    int findMovement(const std::string& name, const std::string& movement) override;
    /// Movement 0 of `armatureName`.
    engine::Node* buildMeasuringArmature() override;
    bool hasMovement(const std::string& movement) override;
    /// The first play of an armature shows at once.
    void startMovement(int index, const std::string& movement, bool byName, int loop) override;
    bool hasClickTest() const override { return true; }
    bool scriptClaimsTouch() const override { return true; }
    engine::Vec2 fingerMovement(engine::Touch* touch) override;

private:
    struct customEffectKeep {
        skeleton::Armature* armature = nullptr; ///< compared only, never dereferenced
        std::string bone;
        std::string text;
    };

    void detachArmatureNode();
    void listenTo(skeleton::Armature* armature, bool withCompletion);
    void onCompletion(const skeleton::ArmatureEvent& event);
    void applyEffect(const std::string& text, const std::vector<std::string>& items, const std::string& operation,
                     skeleton::Armature* armature, const std::string& bone);

    engine::RefPtr<KWArmatureNode> armatureNode_;
    bool paused_ = false;
    bool firstShow_ = true;
    std::string armatureFolder_;
    std::vector<customEffectKeep> customEffects_;
};
