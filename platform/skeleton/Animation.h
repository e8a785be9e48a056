#pragma once

#include "engine/base/FrameMemory.h"
#include "skeleton/AnimationState.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace skeleton {

class Armature;
struct ArmatureData;

/// Which playing movements a new one fades out.
enum class FadeOutMode {
    None,              ///< none: the new movement adds to them
    SameLayer,         ///< those on the same layer
    SameGroup,         ///< those of the same group
    SameLayerAndGroup, ///< those on the same layer and of the same group
    All,               ///< all of them
};

/// The movements of one armature: starts them, keeps their states (recycled, so playing does not allocate) and
/// blends them. Owned by its armature. Engine thread only.
class Animation {
public:
    explicit Animation(Armature* armature);
    ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    /// The movements this armature plays (its own, or those of the armature named when it was built), in the
    /// order of the file.
    void setAnimationSource(const ArmatureData* source, float frameRate);
    const ArmatureData* getAnimationSource() const { return source_; }
    size_t getAnimationCount() const;
    /// Name of movement `index` ("" when out of range).
    const std::string& getAnimationName(size_t index) const;
    bool hasAnimation(const std::string& name) const;

    /// Starts movement `name`: fading in over `fadeInTime` seconds (< 0: as authored), lasting `duration` seconds
    /// per play (<= 0: as authored), `playTimes` plays (< 0: as authored, 0: forever), on `layer` in `group`.
    /// Movements chosen by `fadeOutMode` fade out over the same time (at once for 0). Returns the new state, or
    /// null (with a log line) for an unknown movement, which leaves everything as it was. Starting from inside an
    /// event listener is safe: the new movement shows from the next update.
    AnimationState* gotoAndPlay(const std::string& name, float fadeInTime = -1.0f, float duration = -1.0f,
                                int playTimes = -1, int layer = 0, const std::string& group = std::string(),
                                FadeOutMode fadeOutMode = FadeOutMode::SameLayerAndGroup);
    /// Resumes after stop; with no movement started yet, starts the first one as authored.
    void play();
    /// Freezes every movement where it is (the pose stays).
    void stop();
    /// Drops every movement; bones go back to their setup pose at the next update.
    void clear();

    /// True while not stopped and the last movement started is still playing.
    bool isPlaying() const;
    /// True when the last movement started has completed.
    bool isComplete() const;
    /// Multiplies every movement's speed (1 = as authored).
    void setTimeScale(float scale) { timeScale_ = scale; }
    float getTimeScale() const { return timeScale_; }

    /// The movement started last, or null.
    AnimationState* getLastAnimationState() const { return last_; }
    /// The newest state of movement `name` (on `layer`, or any layer for -1) that is not fading out, or null.
    AnimationState* getState(const std::string& name, int layer = -1) const;
    /// Every live state, highest layer first.
    const engine::FrameVector<AnimationState*>& getStates() const { return states_; }

    // --- used by the armature's update --------------------------------------------------------------------------
    /// Moves every state by `dt` seconds and queues their events; with `recycle`, first returns finished states
    /// to the pool (never while their events may still be dispatched).
    void advance(float dt, EventQueue& events, bool recycle);
    void applyPose();

private:
    AnimationState* acquireState();

    Armature* armature_;
    const ArmatureData* source_ = nullptr;
    float frameRate_ = 24.0f;
    /// The states, recycled: the usual few inside the armature (no allocation, and next to what a frame reads),
    /// more only when movements are restarted faster than updates recycle them. They never move.
    std::array<AnimationState, 4> inlineStates_;
    std::vector<std::unique_ptr<AnimationState>> extraStates_;
    engine::FrameVector<AnimationState*> states_;
    AnimationState* last_ = nullptr;
    float timeScale_ = 1.0f;
    bool playing_ = true;
};

} // namespace skeleton
