#pragma once

#include "engine/events/EventCustom.h"
#include "engine/events/EventListener.h"

#include <functional>
#include <string>

namespace engine {

/// Receives the custom events of one name. Engine thread only.
class EventListenerCustom : public EventListener {
public:
    using Callback = std::function<void(EventCustom*)>;

    /// Autoreleased. `callback` is required.
    static EventListenerCustom* create(const std::string& eventName, Callback callback);

    const std::string& getEventName() const { return eventName_; }
    bool checkAvailable() const override;
    void invoke(EventCustom* event) const { callback_(event); }

private:
    EventListenerCustom(std::string eventName, Callback callback)
        : EventListener(Type::Custom), eventName_(std::move(eventName)), callback_(std::move(callback)) {}

    std::string eventName_;
    Callback callback_;
};

} // namespace engine
