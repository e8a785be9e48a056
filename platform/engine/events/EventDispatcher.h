#pragma once

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/events/EventKeyboard.h"
#include "engine/events/EventListener.h"
#include "engine/events/Touch.h"
#include "engine/math/Vec2.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class Event;
class EventCustom;
class EventListenerCustom;
class EventTouch;
class Node;

/// One touch point as the view reports it, already converted to design coordinates.
struct TouchPoint {
    int id = 0;
    Vec2 location;
};

/// Delivers touch, keyboard and custom events to registered listeners.
///
/// Order of delivery: fixed priorities below 0 (lower first), then scene-graph listeners with the front-most
/// node first (the reverse of draw order: higher global z first, then later in the visit of the running
/// scene), then fixed priorities above 0 (lower first); equal keys keep the order of registration.
/// Scene-graph listeners are skipped while their node is paused, not running or not in the running scene.
///
/// Registering, removing or re-prioritising listeners inside a callback is safe: a dispatch in progress never
/// calls a listener added after it started, and never again calls one removed meanwhile. Dispatching from
/// inside a callback (nested dispatch) works.
///
/// Engine thread only, except `queueTouches` and `queueKey`.
class EventDispatcher : public Ref {
public:
    /// Autoreleased. The director owns the main dispatcher; skeletal armatures own one each.
    static EventDispatcher* create();
    EventDispatcher();
    ~EventDispatcher() override;

    // --- registration -------------------------------------------------------------------------------------------
    /// Retains `listener` and orders it by `node`'s place in the scene graph. The node is not retained: its
    /// cleanup and destructor remove its listeners from the director's dispatcher; on any other dispatcher, remove
    /// the listener before the node dies. A listener already registered, without its required callbacks, or a null
    /// node is refused with a log line.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    /// Retains `listener` at `fixedPriority`. 0 is reserved for scene-graph listeners and refused with a log line.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    /// Registers a custom listener for `eventName` at fixed priority 1 and returns it (owned by the dispatcher;
    /// null when refused).
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    /// Unregisters and releases. Unknown listeners are ignored.
    void removeEventListener(EventListener* listener);
    void removeEventListenersForType(EventListener::Type type);
    void removeCustomEventListeners(const std::string& eventName);
    void removeAllEventListeners();
    /// Moves a registered fixed-priority listener; takes effect from the next dispatch. Priority 0 is refused;
    /// a scene-graph listener keeps its node's order (logged and ignored).
    void setPriority(EventListener* listener, int fixedPriority);

    /// Listeners bound to `target` (and, with `recursive`, to its descendants).
    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);
    void removeEventListenersForTarget(Node* target, bool recursive = false);

    // --- dispatch -----------------------------------------------------------------------------------------------
    /// Delivers `event` (not retained) now. Nothing happens while the dispatcher is disabled.
    void dispatchEvent(Event* event);
    /// Delivers an EventCustom named `eventName` carrying `userData` (not owned).
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);
    /// A disabled dispatcher delivers nothing (queued input is consumed and dropped, touch tracking goes on).
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // --- input queue --------------------------------------------------------------------------------------------
    /// Input from the view, held until the director's frame step dispatches it, in arrival order. Any thread.
    void queueTouches(TouchPhase phase, const std::vector<TouchPoint>& points);
    /// `keyCode` is an EventKeyboard::KeyCode value. Any thread.
    void queueKey(int keyCode, bool pressed);
    void queueKey(EventKeyboard::KeyCode keyCode, bool pressed) { queueKey(static_cast<int>(keyCode), pressed); }
    /// Dispatches the queued input. Called by the director once per frame, after the scheduler.
    /// A touch begins with its id on Began, follows Moved and is forgotten after Ended or Cancelled; a Began for
    /// an id still down cancels the old touch first; Moved, Ended or Cancelled for an unknown id are ignored.
    void dispatchQueuedInput();
    /// Touches that began and have not ended yet.
    size_t getActiveTouchCount() const { return activeTouches_.size(); }

private:
    /// A listener as a dispatch saw it when the dispatch started.
    struct Entry {
        RefPtr<EventListener> listener;
        unsigned registration = 0;
    };
    struct QueuedInput {
        bool isKey = false;
        TouchPhase phase = TouchPhase::Began;
        std::vector<TouchPoint> points;
        int keyCode = 0;
        bool pressed = false;
    };

    bool addListener(EventListener* listener, Node* node, int fixedPriority);
    void removeListeners(const std::function<bool(const EventListener&)>& match);
    void setPausedForTarget(Node* target, bool recursive, bool paused);
    /// The listeners matching `match`, in delivery order, skipping scene-graph ones outside the running scene.
    std::vector<Entry> collect(const std::function<bool(const EventListener&)>& match) const;
    bool isLive(const Entry& entry) const;

    void dispatchTouchEvent(EventTouch* event);
    /// Offers one touch of `event` down the listeners; false when a listener stopped the event.
    bool deliverTouch(EventTouch* event, Touch* touch, const std::vector<Entry>& entries);
    void dispatchKeyboardEvent(EventKeyboard* event);
    void dispatchCustom(EventCustom* event);
    void dispatchQueuedTouches(TouchPhase phase, const std::vector<TouchPoint>& points);

    std::vector<RefPtr<EventListener>> listeners_; ///< in order of registration
    unsigned nextRegistration_ = 0;
    bool enabled_ = true;

    std::mutex queueMutex_;
    std::vector<QueuedInput> queue_;
    std::map<int, RefPtr<Touch>> activeTouches_;
};

} // namespace engine
