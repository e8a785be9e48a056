#pragma once

#include "characters/TouchArmature.h"

#include <memory>
#include <string>

/// What the two characters that drive an animation engine themselves (`KWTouchArmature`, `TouchArmatureOld`) do
/// alike: showing and measuring an armature, the play entry points and play chains, the play-end step 0.042 s
/// after a finished play, the sound per movement, and touches with dragging. Each engine supplies how it builds,
/// measures and starts its armature and the few touch rules in which the two differ.
///
/// Sounds per movement: a play with a sound argument (a folder ending in "/") plays "<folder><armature>_<index>.mp3"
/// (by index) or "<folder><movement>.mp3" (by name) when it exists; by index, lines "<armature>_<index>,<file>" of
/// "<folder>anisound.cfg" name it otherwise (the last matching line wins; names leaving the folder are ignored with
/// a log line). Sounds go through the audio adapter, key = path.
///
/// A play whose movement the shown armature lacks (or with no armature shown) changes nothing: no callbacks or
/// loop mode stored, the current movement and its callbacks go on; one log line. A request of a play chain that
/// cannot start is dropped with the rest of its chain; the chain is dropped when the character leaves the scene.
///
/// Touches claim on `canClickRect` (or the live box); while dragging, the character moves by half the finger's
/// movement. Engine thread only; callbacks run inside the engine's events, the touch dispatch or the scheduler and
/// may start other plays or remove the character.
class EngineTouchArmature : public TouchArmature {
public:
    // --- TouchArmature ----------------------------------------------------------------------------------------
    void setRectAndBeginPlay(int index) override;
    void setRectAndContent(int index) override;
    /// False when `name` is already shown; also false, showing nothing, when the engine cannot build it.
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
    void startDrag() override;
    void stopDrag() override;
    bool isAnimatePlaying() override;
    bool containsTouchLocation(engine::Touch* touch) override;
    void registerWithTouchDispatcher() override;
    void setHandlePriority(int priority) override;
    /// Any type other than the three named ones leaves the chosen sound as it is and plays it again.
    void playAniSound(const char* sound, _SoundByAniPlayType type) override;
    void removeCallBack() override;
    void setTargetCallback(engine::Ref* target, engine::SEL_CallFuncO began, engine::SEL_CallFuncO moved,
                           engine::SEL_CallFuncO ended, engine::SEL_CallFuncO animEnd,
                           engine::SEL_CallFuncO click) override;
    void setTouchEnable(bool enable) override;
    void setSwallowTouches(bool swallow) override;

    // --- queries ----------------------------------------------------------------------------------------------
    /// The rectangle of the latest measuring, in the character's own coordinates (points).
    const engine::Rect& getArmatureRect() const { return armatureRect_; }
    bool isDragging() const { return dragging_; }
    /// The sound chosen for the current play ("" when none).
    const std::string& getSoundPath() const { return soundPath_; }
    const std::string& getSoundFolder() const { return soundFolder_; }
    /// The next request of the play chain, or null.
    const ArmPlayVo* getQueuedPlay() const { return queuedPlay_.get(); }
    /// True while a play end is waiting for its 0.042-second step.
    bool isPlayEndPending() const;

    void onExit() override;

protected:
    EngineTouchArmature() = default;

    /// What a play drops from the previous one once it is sure to start.
    enum class PlayReset { None, Script, QueueAndScript };

    // --- what each engine supplies ----------------------------------------------------------------------------
    /// Drops the armature shown, then builds armature `name` started at movement `index` and shows it as a child;
    /// false, showing nothing, when the engine cannot build it. `nameNow` is already `name`.
    virtual bool buildArmature(const std::string& name, int index) = 0;
    /// Index of the movement named `movement` in armature `name`'s data; negative when either is missing.
    virtual int findMovement(const std::string& name, const std::string& movement) = 0;
    /// A new autoreleased armature of `armatureName` in the pose it is measured in, or null.
    virtual engine::Node* buildMeasuringArmature() = 0;
    /// Whether the shown armature has a movement of that name (only called with an armature shown).
    virtual bool hasMovement(const std::string& movement) = 0;
    /// Starts a movement on the shown armature (when there is one), cancelling the idle follow-up.
    virtual void startMovement(int index, const std::string& movement, bool byName, int loop) = 0;
    /// Whether a touch that moved less than 20 points counts as a click (`clickSel`).
    virtual bool hasClickTest() const = 0;
    /// Whether a touch heard only by the script touch handler is claimed; unclaimed, the script hears only its
    /// beginning and the touch goes on to the nodes below.
    virtual bool scriptClaimsTouch() const = 0;
    /// How far the finger moved since the previous touch event, in the units this node's position moves by.
    virtual engine::Vec2 fingerMovement(engine::Touch* touch) = 0;

    // --- shared steps -----------------------------------------------------------------------------------------
    /// Whether the shown armature has that movement; one log line when not.
    bool canStart(int index, const std::string& movement, bool byName);
    /// Stores the play's callbacks, loop mode and movement, then starts the movement.
    void startPlay(int index, const std::string& movement, bool byName, int loop, engine::Ref* target,
                   engine::SEL_CallFuncO endSel, engine::SEL_CallFuncO loopSel);
    /// A play that did not loop: the play-end step 0.042 s later when `withPlayEndStep`, then the next request of
    /// the chain.
    void finishPlay(bool withPlayEndStep);
    /// The end of every completion: `animEndSel`, script touch event 7, script event 2 and the base's registry and
    /// idle follow-up. `movement` may be a member the callbacks change: it is read after the first two.
    void reportCompletion(bool looped, const std::string& movement);
    /// Plays the current sound again, when one is chosen.
    void replaySound();
    /// What stopping (not pausing) adds: the sound stops, a pending play end and `playTarget` go.
    void stopPlay();
    void stopSound();
    void cancelPlayEnd();

    static bool fileExists(const std::string& path);
    /// Plays `path` through the audio adapter (stopped first), key = path.
    static void playSoundFile(const std::string& path);

    engine::Rect armatureRect_;
    bool dragging_ = false;
    std::unique_ptr<ArmPlayVo> queuedPlay_;
    bool animatePlaying_ = false;
    std::string soundFolder_;
    std::string soundPath_;

private:
    /// The full play; `byName` selects `movement` over `index`. `sound` may be null.
    void play(int index, const std::string& movement, bool byName, int loop, const char* sound, engine::Ref* target,
              engine::SEL_CallFuncO endSel, engine::SEL_CallFuncO loopSel, PlayReset reset);
    bool showArmature(const std::string& name, int index);
    void schedulePlayEnd();
    void playEndStep();

    bool onTouchBegan(engine::Touch* touch);
    void onTouchMoved(engine::Touch* touch);
    void onTouchEnded(engine::Touch* touch);
};
