#pragma once

#include "armature/ArmatureData.h"

#include <functional>
#include <string>
#include <vector>

namespace armature {

class Armature;

/// Movement events of a legacy armature.
enum class MovementEventType {
    Start,        ///< a movement began (reported on the first frame after the play)
    Complete,     ///< a movement played once reached its end
    LoopComplete, ///< a looping movement passed its end and goes on from its start
};

/// The playback of one armature: one movement at a time, by index or name, with a transition from the pose
/// before it, a loop setting, a speed scale, frame jumps, pause and resume, and movement events.
///
/// Loop argument of `play` and `playWithIndex`: negative plays the movement as authored (its `loop`), 0 once (one
/// Complete event at its end, the last pose held), positive loops it for good (a LoopComplete event at each pass).
/// Transition argument: frames over which the play blends from the pose shown before; negative takes the
/// movement's authored `durationTo`. The movement's own time runs from the play on, transition or not.
///
/// Time: a frame is 1 / the file's frame rate seconds; a step advances by dt × frame rate × speed scale × the
/// movement's authored speed. Events are dispatched after the pose of the frame that caused them, so a callback
/// may play, stop or remove the armature. Part of its armature; engine thread only.
class ArmatureAnimation {
public:
    /// (armature, event, movement name).
    using MovementEventCallback = std::function<void(Armature*, MovementEventType, const std::string&)>;

    explicit ArmatureAnimation(Armature* armature) : armature_(armature) {}

    /// Starts movement `name`. False (nothing changes) when there is no such movement.
    bool play(const std::string& name, int durationTo = -1, int loop = -1);
    /// Starts movement `index` (file order). False (nothing changes) outside 0 … count − 1.
    bool playWithIndex(int index, int durationTo = -1, int loop = -1);
    /// Moves the current movement to `frame` (clamped to 0 … duration) and plays on; nothing without one.
    void gotoAndPlay(int frame);
    /// The same, paused there.
    void gotoAndPause(int frame);
    void pause();
    void resume();
    /// Stops playing; the pose stays as it is. `resume` or a new play starts again.
    void stop();

    void setSpeedScale(float scale);
    float getSpeedScale() const { return speedScale_; }

    int getMovementCount() const;
    /// Movement names in file order.
    std::vector<std::string> getMovementNames() const;
    /// Null when there is none of that name.
    const MovementData* getMovementData(const std::string& name) const;
    /// The movement played last, "" before any.
    std::string getCurrentMovementID() const;
    int getCurrentMovementIndex() const { return movement_; }
    /// The current frame position of the movement (fractional), 0 before any play.
    double getCurrentFrame() const { return frame_; }
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    /// The movement played once has reached its end.
    bool isComplete() const { return complete_; }

    /// Replaces the receiver of the movement events (empty: none).
    void setMovementEventCallFunc(MovementEventCallback callback);

    const AnimationData* getAnimationData() const { return animation_; }

private:
    friend class Armature;

    void setAnimationData(const AnimationData* animation) { animation_ = animation; }
    const MovementData* current() const;
    /// Advances the time; records the events it causes. False when the time did not move.
    bool advance(float dt, float frameRate);
    void dispatchEvents();
    /// How far the transition has come: 0 at the play, 1 when over (and without one).
    double transitionWeight() const;

    Armature* armature_;
    const AnimationData* animation_ = nullptr;
    MovementEventCallback callback_;
    MovementEventCallback retired_; ///< the receiver replaced while it ran
    bool retiredSet_ = false;
    bool dispatching_ = false;
    int movement_ = -1;
    double frame_ = 0.0;
    bool playing_ = false;
    bool paused_ = false;
    bool complete_ = false;
    bool looping_ = false;
    float speedScale_ = 1.0f;
    double transitionFrames_ = 0.0; ///< of the current blend; 0 when none
    double transitionLeft_ = 0.0;
    // At most one start and one end wait for dispatch: a play replaced in the same frame was never seen.
    bool startPending_ = false;
    int startMovement_ = -1;
    bool endPending_ = false;
    MovementEventType endType_ = MovementEventType::Complete;
    int endMovement_ = -1;
};

} // namespace armature
