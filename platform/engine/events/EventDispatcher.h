#pragma once

// Starter interface: the calls the scene graph, director and view make into the dispatcher.
// The events module fills in listeners and dispatch around these.

#include "engine/base/Ref.h"
#include "engine/math/Vec2.h"

#include <vector>

namespace engine {

class Node;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

/// One touch point as the view reports it, already converted to design coordinates.
struct TouchPoint {
    int id = 0;
    Vec2 location;
};

/// Engine thread only.
class EventDispatcher : public Ref {
public:
    EventDispatcher();
    ~EventDispatcher() override;

    /// Listeners bound to `target` (and, with `recursive`, to its descendants).
    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);
    void removeEventListenersForTarget(Node* target, bool recursive = false);

    /// Input from the view, held until the director's frame step dispatches it, in arrival order.
    void queueTouches(TouchPhase phase, const std::vector<TouchPoint>& points);
    void queueKey(int keyCode, bool pressed);
    /// Dispatches the queued input. Called by the director once per frame, after the scheduler.
    void dispatchQueuedInput();
};

} // namespace engine
