/*
 * Builds autoreleased keyboard listeners and reports one as usable once its press or release
 * callback is set.
 */
#include "engine/events/EventListenerKeyboard.h"

namespace engine {

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* listener = new EventListenerKeyboard();
    listener->autorelease();
    return listener;
}

bool EventListenerKeyboard::checkAvailable() const {
    return onKeyPressed || onKeyReleased;
}

} // namespace engine
