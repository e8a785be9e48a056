#pragma once

#include "skeleton/Timeline.h"

#include <string>
#include <vector>

namespace skeleton {

/// The frame events of a movement (no bone name) or of one of its bones, in frame order. A frame with an event
/// name fires a bone or animation frame event; a frame with a sound fires a sound event (after it, when it has
/// both). Immutable once parsed.
class EventTimeline : public Timeline {
public:
    explicit EventTimeline(std::string boneName = {}) : boneName_(std::move(boneName)) {}

    /// Keeps the list sorted by frame; events of the same frame keep the order of the file.
    void addEvent(FrameEvent event);
    const std::vector<FrameEvent>& getEvents() const { return events_; }
    const std::string& getBoneName() const { return boneName_; }

    void apply(AnimationState& instance, float from, float to, EventQueue* events, float weight) const override;

private:
    std::string boneName_;
    std::vector<FrameEvent> events_;
};

} // namespace skeleton
