#pragma once

#include "skeleton/KeyTrack.h"
#include "skeleton/Timeline.h"

#include <string>

namespace skeleton {

/// A movement's keys for one slot: the display index (always stepped; -1 shows nothing) and the colour
/// (the eight values of ColorTransform, absolute). Immutable once parsed.
class SlotTimeline final : public Timeline {
public:
    SlotTimeline(int slotIndex, std::string slotName);

    int getSlotIndex() const { return slotIndex_; }
    const std::string& getSlotName() const { return slotName_; }
    KeyTrack& display() { return display_; }
    KeyTrack& color() { return color_; }
    const KeyTrack& display() const { return display_; }
    const KeyTrack& color() const { return color_; }

    void apply(AnimationState& instance, float from, float to, EventQueue* events, float weight) const override;

private:
    int slotIndex_;
    std::string slotName_;
    KeyTrack display_;
    KeyTrack color_;
};

} // namespace skeleton
