#pragma once

#include "skeleton/BoneTimeline.h"
#include "skeleton/SlotTimeline.h"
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
    /// The pose timelines, bones' then slots', held by value so that a frame walks them one after the other.
    std::vector<BoneTimeline> boneTimelines;
    std::vector<SlotTimeline> slotTimelines;
    /// Event timelines (they queue events): the movement's own, then each bone's.
    std::vector<std::unique_ptr<const Timeline>> eventTimelines;
};

} // namespace skeleton
