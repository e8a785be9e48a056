#pragma once

#include "skeleton/Timeline.h"

#include <memory>
#include <string>
#include <vector>

namespace skeleton {

/// A movement as authored. Immutable once parsed.
struct AnimationData {
    std::string name;
    /// Length of one play in frames of the skeleton's frame rate; 0 is a single pose.
    int duration = 0;
    /// Plays before the movement completes; 0 loops forever.
    int playTimes = 1;
    /// Seconds over which the movement fades in when started with the authored fade time.
    float fadeInTime = 0.0f;
    /// Stretches playing time: 2 plays half as fast.
    float scale = 1.0f;
    /// Bone and slot timelines (they write the pose), then event timelines (they queue events).
    std::vector<std::unique_ptr<const Timeline>> poseTimelines;
    std::vector<std::unique_ptr<const Timeline>> eventTimelines;
};

} // namespace skeleton
