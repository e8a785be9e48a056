#pragma once

#include <string>

namespace skeleton {

class AnimationState;
class Armature;

/// What an armature reports to its listeners.
enum class EventType {
    Start,               ///< a movement's first update after it was started
    Complete,            ///< a movement finished its last play
    LoopComplete,        ///< a movement finished a play and starts the next one
    BoneFrameEvent,      ///< a frame event written on a bone's timeline
    AnimationFrameEvent, ///< a frame event written on the movement itself
    Sound,               ///< a frame that names a sound
};

/// Readable names ("start", "complete", "loopComplete", "boneFrameEvent", "animationFrameEvent", "sound").
const char* eventTypeName(EventType type);

/// A frame event as authored. Immutable once parsed.
struct FrameEvent {
    int frame = 0;
    std::string name;   ///< the event text, e.g. "E+blink"; empty for a sound-only frame
    std::string sound;  ///< sound to play; empty when none
    std::string action; ///< free text passed to listeners; the runtime does not act on it
};

/// One event as listeners receive it. A light value: it points into the armature's immutable data and its
/// animation state, which stay valid for the whole dispatch (states are recycled only outside a dispatch).
class ArmatureEvent {
public:
    ArmatureEvent(EventType type, Armature* armature, AnimationState* state, const FrameEvent* frame = nullptr,
                  const std::string* boneName = nullptr)
        : type_(type), armature_(armature), state_(state), frame_(frame), boneName_(boneName) {}

    EventType getType() const { return type_; }
    Armature* getArmature() const { return armature_; }
    /// The state of the movement that fired it. Valid only during the call.
    AnimationState* getAnimationState() const { return state_; }
    /// The name of that movement.
    const std::string& getMovementId() const;
    /// Frame events and sounds: the authored texts ("" otherwise).
    const std::string& getEventName() const;
    const std::string& getSoundName() const;
    const std::string& getActionText() const;
    /// Bone frame events: the bone whose timeline holds the event ("" otherwise).
    const std::string& getBoneName() const;
    /// Frame events and sounds: the authored frame (-1 otherwise).
    int getFrame() const { return frame_ ? frame_->frame : -1; }
    /// Seconds of animation time into the update at which it happened; an update delivers its events in this
    /// order, so one long step and many short ones tell the same story.
    double getTime() const { return time_; }
    void setTime(double seconds) { time_ = seconds; }

private:
    EventType type_;
    Armature* armature_;
    AnimationState* state_;
    const FrameEvent* frame_;
    const std::string* boneName_;
    double time_ = 0.0;
};

} // namespace skeleton
