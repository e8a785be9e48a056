#pragma once

#include "skeleton/ArmatureEvent.h"

#include <vector>

namespace skeleton {

class AnimationState;

/// Events an armature collects during an update and delivers after it. Capacity is reserved up front so that a
/// playing armature does not allocate.
using EventQueue = std::vector<ArmatureEvent>;

/// One stateless track of a movement. Every kind shares the same entry point; blending between movements is the
/// animation state's business, a timeline only adds its own contribution with the weight it is given.
class Timeline {
public:
    virtual ~Timeline() = default;

    /// Applies the timeline for `instance` (the playing state, which knows its armature and layer) as its playhead
    /// moves from `from` to `to`, in frames within one play (`from` < 0 takes in frame 0). Pose timelines add
    /// their value at `to`, weighted by `weight`; event timelines queue the events authored in (from, to] onto
    /// `events` (nothing when null). Engine thread; never allocates except when `events` has to grow.
    virtual void apply(AnimationState& instance, float from, float to, EventQueue* events, float weight) const = 0;
};

} // namespace skeleton
