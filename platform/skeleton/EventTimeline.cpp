/*
 * Keeps frame events sorted by frame and queues those that playback passes in one step, found by
 * binary search.
 */
#include "skeleton/EventTimeline.h"

#include "skeleton/AnimationState.h"

#include <algorithm>

namespace skeleton {

namespace {
constexpr size_t kFirstCapacity = 4;
} // namespace

void EventTimeline::addEvent(FrameEvent event) {
    if (events_.empty()) {
        events_.reserve(kFirstCapacity); // most timelines hold a few events: one allocation instead of a regrowth each
    }
    // Finds the place after events of an equal frame, which keeps them in insertion order.
    const auto at = std::upper_bound(events_.begin(), events_.end(), event.frame,
                                     [](int frame, const FrameEvent& e) { return frame < e.frame; });
    events_.insert(at, std::move(event));
}

void EventTimeline::apply(AnimationState& instance, float from, float to, EventQueue* events, float) const {
    if (!events) {
        return;
    }
    // The step excludes `from` and includes `to`: 3 to 5 fires frames 4 and 5, and a following 5
    // to 8 doesn't fire 5 again. If `to` is below `from`, nothing fires.
    const auto first = std::upper_bound(events_.begin(), events_.end(), from,
                                        [](float f, const FrameEvent& e) { return f < static_cast<float>(e.frame); });
    const std::string* bone = boneName_.empty() ? nullptr : &boneName_;
    for (auto it = first; it != events_.end() && static_cast<float>(it->frame) <= to; ++it) {
        if (!it->name.empty()) {
            events->emplace_back(bone ? EventType::BoneFrameEvent : EventType::AnimationFrameEvent,
                                 instance.getArmature(), &instance, &*it, bone);
        }
        if (!it->sound.empty()) {
            events->emplace_back(EventType::Sound, instance.getArmature(), &instance, &*it, bone);
        }
    }
}

} // namespace skeleton
