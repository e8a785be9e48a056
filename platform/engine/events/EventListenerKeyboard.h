#pragma once

#include "engine/events/EventKeyboard.h"
#include "engine/events/EventListener.h"

#include <functional>

namespace engine {

/// Receives key presses and releases. Engine thread only.
class EventListenerKeyboard : public EventListener {
public:
    using KeyCallback = std::function<void(EventKeyboard::KeyCode, Event*)>;

    /// Autoreleased.
    static EventListenerKeyboard* create();

    /// At least one is required.
    KeyCallback onKeyPressed;
    KeyCallback onKeyReleased;

    bool checkAvailable() const override;

private:
    EventListenerKeyboard() : EventListener(Type::Keyboard) {}
};

} // namespace engine
