#pragma once

#include "skeleton/Timeline.h"

#include <string>

namespace skeleton {

class Armature;
struct AnimationData;

/// One movement playing (or fading) on an armature: its playhead, play count, layer and group, weight and fade.
/// Owned and recycled by the armature's Animation: a pointer stays valid until another movement replaces this one
/// and the next update outside an event dispatch runs. Engine thread only.
class AnimationState {
public:
    enum class Fade { In, None, Out, Done };

    AnimationState() = default;
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    const std::string& getName() const;
    const AnimationData* getAnimationData() const { return data_; }
    Armature* getArmature() const { return armature_; }
    int getLayer() const { return layer_; }
    const std::string& getGroup() const { return group_; }

    /// Seconds played since the start over all plays (0 .. total time x play times).
    double getCurrentTime() const { return time_; }
    /// Jumps there (clamped), without firing the events in between.
    void setCurrentTime(double seconds);
    /// Seconds of one play.
    float getTotalTime() const { return totalTime_; }
    /// 0 = forever.
    int getPlayTimes() const { return playTimes_; }
    /// Plays finished so far.
    int getCurrentPlayTimes() const { return currentPlayTimes_; }

    bool isPlaying() const { return playing_ && !complete_ && fade_ != Fade::Done; }
    bool isComplete() const { return complete_; }
    void play() { playing_ = true; }
    void stop() { playing_ = false; }

    float getTimeScale() const { return timeScale_; }
    void setTimeScale(float scale) { timeScale_ = scale; }
    /// The movement's own weight (1 by default), multiplied by its fade.
    float getWeight() const { return weight_; }
    void setWeight(float weight) { weight_ = weight; }
    /// 0..1: rises while fading in, falls while fading out.
    float getFadeWeight() const { return fadeWeight_; }
    Fade getFade() const { return fade_; }
    bool isFadingOut() const { return fade_ == Fade::Out || fade_ == Fade::Done; }

    // --- used by Animation --------------------------------------------------------------------------------------
    void start(Armature* armature, const AnimationData* data, float frameRate, float fadeInTime, float duration,
               int playTimes, int layer, const std::string& group);
    /// Fades out over `seconds` (at once when 0), frozen meanwhile.
    void fadeOut(float seconds);
    /// Moves the playhead and the fade by `dt` animation seconds, queueing Start, frame events, LoopComplete
    /// and Complete in that order. A negative dt plays backwards silently.
    void advance(float dt, EventQueue& events);
    /// Adds this movement's pose at the playhead.
    void applyPose();
    bool inUse() const { return inUse_; }
    void release() { inUse_ = false; }

private:
    /// Playhead in frames over all plays, rounded to a fine grid so that crossing a key or a loop end does not
    /// depend on how the time was cut into steps.
    double framePosition() const;
    void fireEvents(double fromFrame, double toFrame, bool includeFirst, double startTime, EventQueue& events);
    /// Seconds of animation time from `startTime` (this update's start) to absolute frame `frame`.
    double delayTo(double frame, double startTime) const;

    Armature* armature_ = nullptr;
    const AnimationData* data_ = nullptr;
    std::string group_;
    int layer_ = 0;
    int playTimes_ = 1;
    int currentPlayTimes_ = 0;
    double time_ = 0.0;
    float totalTime_ = 0.0f;
    float timeScale_ = 1.0f;
    float weight_ = 1.0f;
    float fadeWeight_ = 1.0f;
    float fadeInTime_ = 0.0f;
    float fadeOutTime_ = 0.0f;
    Fade fade_ = Fade::None;
    bool playing_ = true;
    bool complete_ = false;
    bool started_ = false;
    bool inUse_ = false;
};

} // namespace skeleton
