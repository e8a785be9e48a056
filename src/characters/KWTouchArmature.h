#pragma once

#include "characters/TouchArmature.h"
#include "skeleton/ArmatureEvent.h"

#include <memory>
#include <string>
#include <vector>

class KWArmatureNode;

namespace skeleton {
class Armature;
}

/// The character over the skeletal runtime: it shows one `KWArmatureNode` built by `DBCCFactoryAsync`, plays its
/// movements by index or by name (chains of `ArmPlayVo` requests included), claims touches on `canClickRect` (or
/// the live box), can be dragged, plays a sound per movement and acts on the frame events of its animation data:
///
/// - "E+name": `customEvenFunc` and the custom-event script handler receive "name";
/// - sound frames: "allaudios/animationSound/<sound>", else "<armature folder>sounds/<sound>", through the audio
///   adapter (key = path);
/// - "T+TP+picture", "T+LZ+particle", "T+DH+armature,animation" and "T+DEL" on a bone: a picture, a particle system
///   or a looping child armature for that bone, and their removal. An effect repeated on the same armature and bone
///   does nothing until a "T+DEL" for that bone came. Kinds and operations are case-insensitive.
///
/// Sounds per movement: a play with a sound argument (a folder ending in "/") plays "<folder><armature>_<index>.mp3"
/// (by index) or "<folder><movement>.mp3" (by name) when it exists; by index, lines "<armature>_<index>,<file>" of
/// "<folder>anisound.cfg" name it otherwise.
///
/// Completion: a finished play reports to the per-play end selector and script event 0, 0.042 s later (a scheduler
/// timer), then starts the next queued request at once; a looping play (loop 1, or a negative loop on a movement
/// authored to repeat) reports every loop to the loop selector and script event 1. Every completion also reaches
/// `animEndSel`, script touch event 7, script event 2 and the base's registry and idle follow-up.
///
/// A play whose movement the shown armature lacks (or with no armature shown) changes nothing: no callbacks or
/// loop mode stored, the current movement and its callbacks go on; one log line.
///
/// File names from animation data and "anisound.cfg" must stay inside the character's folders: absolute names and
/// names with ".." are ignored with a log line.
///
/// Autoreleased (`create`). Engine thread only; callbacks run inside the runtime's event dispatch, the touch
/// dispatch or the scheduler and may start other plays or remove the character.
class KWTouchArmature : public TouchArmature {
public:
    /// An empty character (no armature yet), autoreleased.
    static KWTouchArmature* create();
    /// Installs this implementation as `TouchArmatureEngine::Skeletal`. Also done by a static initializer when
    /// this file is linked in; call it where nothing else references this class.
    static void install();
    ~KWTouchArmature() override;

    // --- TouchArmature, in slot order -------------------------------------------------------------------------
    void setRectAndBeginPlay(int index) override;
    void setRectAndContent(int index) override;
    /// False when `name` is already shown. Also false, showing nothing, when the factory cannot build it (its
    /// data is not loaded, or the index is outside its movements); a later call may then build it.
    bool changeArmature(const char* name, int index) override;
    bool changeArmature(const char* name, const char* movement) override;
    void play3Range(const char* name, std::string sound, engine::Ref* target, engine::SEL_CallFuncO selector) override;
    /// A request whose movement cannot start is dropped with the rest of its chain; the queue stays as it was.
    /// The queued chain is dropped when the character leaves the scene.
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
    /// `pauseOnly`: only pause. Otherwise also stop the sound, cancel a pending play end and drop `playTarget`.
    void stopAnimation(bool pauseOnly) override;
    bool isAnimatePlaying() override;
    bool containsTouchLocation(engine::Touch* touch) override;
    void registerWithTouchDispatcher() override;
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
    void setTargetCallback(engine::Ref* target, engine::SEL_CallFuncO began, engine::SEL_CallFuncO moved,
                           engine::SEL_CallFuncO ended, engine::SEL_CallFuncO animEnd,
                           engine::SEL_CallFuncO click) override;
    void setTouchEnable(bool enable) override;
    engine::Rect getBoundingBox() const override;
    void setSwallowTouches(bool swallow) override;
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
    const engine::Rect& getArmatureRect() const { return armatureRect_; }
    bool isPaused() const { return paused_; }
    bool isDragging() const { return dragging_; }
    /// The sound chosen for the current play ("" when none).
    const std::string& getSoundPath() const { return soundPath_; }
    const std::string& getSoundFolder() const { return soundFolder_; }
    /// Folder of the shown armature's data file, relative to the package ("armAnimations/anipel/").
    const std::string& getArmatureFolder() const { return armatureFolder_; }
    /// The next request of the play chain, or null.
    const ArmPlayVo* getQueuedPlay() const { return queuedPlay_.get(); }
    /// Effects applied by frame events and not yet removed, oldest first: (armature, bone, event text).
    size_t getCustomEffectCount() const { return customEffects_.size(); }
    /// True while a play end is waiting for its 0.042-second step.
    bool isPlayEndPending() const;

    void onExit() override;

protected:
    KWTouchArmature() = default;

private:
    struct customEffectKeep {
        skeleton::Armature* armature = nullptr; ///< compared only, never dereferenced
        std::string bone;
        std::string text;
    };

    /// What a play drops from the previous one once it is sure to start.
    enum class PlayReset { None, Script, QueueAndScript };

    /// Whether the shown armature has that movement; one log line when not.
    bool canStart(int index, const std::string& movement, bool byName) const;
    /// The full play; `byName` selects `movement` over `index`. `sound` may be null. A movement that cannot
    /// start changes nothing.
    void play(int index, const std::string& movement, bool byName, int loop, const char* sound, engine::Ref* target,
              engine::SEL_CallFuncO endSel, engine::SEL_CallFuncO loopSel, PlayReset reset);
    /// Starts a movement on the armature (only with one): the first play of an armature shows at once.
    void startMovement(int index, const std::string& movement, bool byName, int loop);
    bool showArmature(const std::string& name, int index);
    void detachArmatureNode();
    void listenTo(skeleton::Armature* armature, bool withCompletion);
    void onCompletion(const skeleton::ArmatureEvent& event);
    void schedulePlayEnd();
    void cancelPlayEnd();
    void playEndStep();
    void applyEffect(const std::string& text, const std::vector<std::string>& items, const std::string& operation,
                     skeleton::Armature* armature, const std::string& bone);
    /// Plays `path` through the audio adapter (stopped first), key = path.
    static void playSoundFile(const std::string& path);
    void stopSound();
    int movementIndexOf(const std::string& name, const std::string& movement) const;

    bool onTouchBegan(engine::Touch* touch);
    void onTouchMoved(engine::Touch* touch);
    void onTouchEnded(engine::Touch* touch);

    engine::RefPtr<KWArmatureNode> armatureNode_;
    engine::Rect armatureRect_;
    bool paused_ = false;
    bool firstShow_ = true;
    bool dragging_ = false;
    std::unique_ptr<ArmPlayVo> queuedPlay_;
    bool animatePlaying_ = false;
    std::string soundFolder_;
    std::string soundPath_;
    std::string armatureFolder_;
    std::vector<customEffectKeep> customEffects_;
};
