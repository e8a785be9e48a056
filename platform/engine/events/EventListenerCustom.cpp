/*
 * Creates autoreleased custom-event listeners and reports one as available when it has both a
 * non-empty event name and a callback to invoke.
 */
#include "engine/events/EventListenerCustom.h"

namespace engine {

EventListenerCustom* EventListenerCustom::create(const std::string& eventName, Callback callback) {
    auto* listener = new EventListenerCustom(eventName, std::move(callback));
    listener->autorelease();
    return listener;
}

bool EventListenerCustom::checkAvailable() const {
    return !eventName_.empty() && static_cast<bool>(callback_);
}

} // namespace engine
