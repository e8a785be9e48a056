#include "engine/events/EventDispatcher.h"

// Placeholder bodies until the events module lands; they keep the scene graph linkable.

namespace engine {

EventDispatcher::EventDispatcher() = default;
EventDispatcher::~EventDispatcher() = default;

void EventDispatcher::pauseEventListenersForTarget(Node*, bool) {}
void EventDispatcher::resumeEventListenersForTarget(Node*, bool) {}
void EventDispatcher::removeEventListenersForTarget(Node*, bool) {}
void EventDispatcher::queueTouches(TouchPhase, const std::vector<TouchPoint>&) {}
void EventDispatcher::queueKey(int, bool) {}
void EventDispatcher::dispatchQueuedInput() {}

} // namespace engine
