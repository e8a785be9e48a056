#pragma once

#include "engine/base/RefPtr.h"
#include "engine/events/Event.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/Touch.h"

#include <vector>

namespace engine {

/// One phase of one or more touches. The event retains its touches. Engine thread only.
class EventTouch : public Event {
public:
    EventTouch(TouchPhase phase, std::vector<RefPtr<Touch>> touches)
        : Event(Type::Touch), phase_(phase), touches_(std::move(touches)) {}

    TouchPhase getPhase() const { return phase_; }
    const std::vector<RefPtr<Touch>>& getTouches() const { return touches_; }

private:
    TouchPhase phase_;
    std::vector<RefPtr<Touch>> touches_;
};

} // namespace engine
