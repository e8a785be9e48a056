/*
 * Keeps one flat list of listeners in order of registration and builds a sorted copy for each
 * event, so re-prioritising or pausing only edits a listener's fields. dispatchEvent picks a
 * routine by event type; that routine takes its snapshot from collect() and asks isLive() before
 * each listener, because callbacks may change what the snapshot was built from. Touches add a
 * second state, the claims stored in each touch listener, which decide who gets the later phases.
 * Input from other threads waits behind a mutex until dispatchQueuedInput turns it into events on
 * the engine thread.
 */
#include "engine/events/EventDispatcher.h"

#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventKeyboard.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/events/EventTouch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace engine {
namespace {

using Match = std::function<bool(const EventListener&)>;

// The running scene is the only tree whose nodes receive events.
Node* runningScene() {
    return Director::getInstance()->getRunningScene();
}

/// Draw-order position of a node: (global z, place in the visit); larger is further in front.
struct DrawRank {
    float globalZ = 0.0f;
    unsigned visitIndex = 0;
    bool inFrontOf(const DrawRank& other) const {
        // The visit index only breaks ties: (z 1, visit 3) is in front of (z 0, visit 9), which is
        // in front of (z 0, visit 3).
        return globalZ != other.globalZ ? globalZ > other.globalZ : visitIndex > other.visitIndex;
    }
};

// Walks `node`'s subtree the way drawing does (negative-z children, the node, the rest) and ranks the nodes in
// `wanted`. Invisible nodes are walked too: hit tests decide visibility, not the dispatcher.
void rankSubtree(Node* node, const std::unordered_set<Node*>& wanted, std::unordered_map<Node*, DrawRank>& ranks,
                 unsigned& counter) {
    // The loop below stops at the first child whose local z is 0 or more, so the children must be
    // in order before they are read.
    node->sortAllChildren();
    const std::vector<Node*>& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) {
        rankSubtree(children[i], wanted, ranks, counter);
    }
    if (wanted.count(node) != 0) {
        // The counter also advances for nodes that are not wanted, so an index is the place in the
        // whole scene. A root with children at local z -1 and 2 gives 0 to the first child, 1 to
        // the root and 2 to the second child.
        ranks[node] = DrawRank{node->getGlobalZOrder(), counter};
    }
    ++counter;
    for (; i < children.size(); ++i) {
        rankSubtree(children[i], wanted, ranks, counter);
    }
}

void collectSubtree(Node* node, std::unordered_set<Node*>& nodes) {
    nodes.insert(node);
    for (Node* child : node->getChildren()) {
        collectSubtree(child, nodes);
    }
}

const char* phaseName(TouchPhase phase) {
    switch (phase) {
    case TouchPhase::Began:
        return "began";
    case TouchPhase::Moved:
        return "moved";
    case TouchPhase::Ended:
        return "ended";
    case TouchPhase::Cancelled:
        return "cancelled";
    }
    return "?";
}

} // namespace

EventDispatcher* EventDispatcher::create() {
    auto* dispatcher = new EventDispatcher();
    dispatcher->autorelease();
    return dispatcher;
}

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() {
    // Listeners kept alive elsewhere must not believe they are still registered here.
    removeAllEventListeners();
}

// --- registration -------------------------------------------------------------------------------------------------

bool EventDispatcher::addListener(EventListener* listener, Node* node, int fixedPriority) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (listener == nullptr) {
        logWarning("[events] cannot add a null listener");
        return false;
    }
    // The flag sits in the listener, so this also refuses one that is registered with another
    // dispatcher: a listener belongs to one dispatcher at a time.
    if (listener->registered_) {
        logWarning("[events] listener is already registered; remove it before adding it again");
        return false;
    }
    if (!listener->checkAvailable()) {
        logWarning("[events] listener lacks its required callbacks; not added");
        return false;
    }
    listener->registered_ = true;
    listener->paused_ = false;
    listener->node_ = node;
    listener->fixedPriority_ = fixedPriority;
    // A new number for each registration lets a running dispatch recognise a listener that was
    // removed and added again: an entry collected with number 4 no longer fits a listener that now
    // carries 9.
    listener->registration_ = ++nextRegistration_;
    listeners_.emplace_back(listener);
    return true;
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (node == nullptr) {
        logWarning("[events] scene-graph listener needs a node; not added");
        return;
    }
    // The node pointer alone marks a listener as a scene-graph one; the priority of 0 is not used
    // for its order.
    addListener(listener, node, 0);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    if (fixedPriority == 0) {
        logWarning("[events] fixed priority 0 is reserved for scene-graph listeners; use a negative or positive one");
        return;
    }
    addListener(listener, nullptr, fixedPriority);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    // Priority 1 puts the listener behind the scene-graph ones, and level with others at 1 in
    // order of registration.
    return addListener(listener, nullptr, 1) ? listener : nullptr;
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    // A listener registered with another dispatcher passes this test, but then matches nothing in
    // this list and stays as it is.
    if (listener == nullptr || !listener->registered_) {
        return;
    }
    removeListeners([listener](const EventListener& candidate) { return &candidate == listener; });
}

void EventDispatcher::removeListeners(const Match& match) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // Every node's teardown asks: most have no listener, and then nothing is moved or allocated.
    if (std::none_of(listeners_.begin(), listeners_.end(),
                     [&match](const RefPtr<EventListener>& l) { return match(*l); })) {
        return;
    }
    // A dispatch in progress holds its own references; it sees `registered_` drop and skips the listener.
    std::vector<RefPtr<EventListener>> removed;
    // The partition has to be stable: listeners_ stands in order of registration, and collect()
    // relies on that for listeners with equal keys.
    auto kept = std::stable_partition(listeners_.begin(), listeners_.end(),
                                      [&match](const RefPtr<EventListener>& l) { return !match(*l); });
    // The references move to a local vector, so a listener is released only after the list is
    // whole again and its fields are reset. A destructor run by that release then finds the
    // dispatcher in a consistent state.
    std::move(kept, listeners_.end(), std::back_inserter(removed));
    listeners_.erase(kept, listeners_.end());
    for (RefPtr<EventListener>& listener : removed) {
        listener->registered_ = false;
        listener->paused_ = false;
        listener->node_ = nullptr;
        if (listener->type_ == EventListener::Type::TouchOneByOne) {
            // Claims end with the registration; otherwise a listener added again during a touch
            // would go on receiving a touch it claimed before.
            static_cast<EventListenerTouchOneByOne*>(listener.get())->claimedTouches_.clear();
        }
    }
}

void EventDispatcher::removeEventListenersForType(EventListener::Type type) {
    removeListeners([type](const EventListener& l) { return l.getType() == type; });
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
    removeListeners([&eventName](const EventListener& l) {
        return l.getType() == EventListener::Type::Custom &&
               static_cast<const EventListenerCustom&>(l).getEventName() == eventName;
    });
}

void EventDispatcher::removeAllEventListeners() {
    removeListeners([](const EventListener&) { return true; });
}

void EventDispatcher::setPriority(EventListener* listener, int fixedPriority) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // Searching the list, unlike reading registered_, shows that the listener belongs to this
    // dispatcher. Only pointers are compared, so nothing is read through a null one.
    auto found = std::find(listeners_.begin(), listeners_.end(), listener);
    if (listener == nullptr || found == listeners_.end()) {
        logWarning("[events] setPriority on a listener that is not registered here");
        return;
    }
    if (listener->node_ != nullptr) {
        logDebug("[events] setPriority ignored: a scene-graph listener is ordered by its node");
        return;
    }
    if (fixedPriority == 0) {
        logWarning("[events] fixed priority 0 is reserved for scene-graph listeners; priority left at %d",
                   listener->fixedPriority_);
        return;
    }
    // Nothing is re-sorted here: collect() reads the priority when it builds the next list, and a
    // dispatch in progress keeps the order it has.
    listener->fixedPriority_ = fixedPriority;
}

void EventDispatcher::setPausedForTarget(Node* target, bool recursive, bool paused) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (target == nullptr) {
        return;
    }
    // Nodes entering and leaving the stage ask for themselves alone: no set to build.
    if (!recursive) {
        for (RefPtr<EventListener>& listener : listeners_) {
            if (listener->node_ == target) {
                listener->paused_ = paused;
            }
        }
        return;
    }
    std::unordered_set<Node*> nodes;
    collectSubtree(target, nodes);
    for (RefPtr<EventListener>& listener : listeners_) {
        // Fixed-priority listeners have a null node, which the set does not contain, so they are
        // left alone.
        if (nodes.count(listener->node_) != 0) {
            listener->paused_ = paused;
        }
    }
}

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive) {
    setPausedForTarget(target, recursive, true);
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive) {
    setPausedForTarget(target, recursive, false);
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    if (target == nullptr) {
        return;
    }
    if (!recursive) {
        removeListeners([target](const EventListener& l) { return l.getSceneGraphNode() == target; });
        return;
    }
    std::unordered_set<Node*> nodes;
    collectSubtree(target, nodes);
    removeListeners([&nodes](const EventListener& l) { return nodes.count(l.getSceneGraphNode()) != 0; });
}

// --- dispatch -----------------------------------------------------------------------------------------------------

std::vector<EventDispatcher::Entry> EventDispatcher::collect(const Match& match) const {
    // Three groups are sorted apart and joined at the end. Listeners at 5, -2 and -7 and one bound
    // to a node come out as -7, -2, the node's, 5.
    std::vector<Entry> before;
    std::vector<Entry> graph;
    std::vector<Entry> after;
    std::unordered_set<Node*> nodes;
    for (const RefPtr<EventListener>& listener : listeners_) {
        if (!match(*listener)) {
            continue;
        }
        // The entry holds a reference, so a listener removed by a callback stays alive until the
        // dispatch is over.
        Entry entry{listener, listener->registration_};
        if (listener->node_ != nullptr) {
            nodes.insert(listener->node_);
            graph.push_back(std::move(entry));
        } else {
            (listener->fixedPriority_ < 0 ? before : after).push_back(std::move(entry));
        }
    }
    auto byPriority = [](const Entry& a, const Entry& b) {
        return a.listener->fixedPriority_ < b.listener->fixedPriority_;
    };
    std::stable_sort(before.begin(), before.end(), byPriority);
    std::stable_sort(after.begin(), after.end(), byPriority);

    if (!graph.empty()) {
        std::unordered_map<Node*, DrawRank> ranks;
        // Without a running scene no node gets a rank, and the step below then drops the whole
        // scene-graph group.
        if (Node* scene = runningScene()) {
            unsigned counter = 0;
            rankSubtree(scene, nodes, ranks, counter);
        }
        // This must come before the sort, whose at() throws for a node that has no rank.
        graph.erase(std::remove_if(graph.begin(), graph.end(),
                                   [&ranks](const Entry& e) { return ranks.count(e.listener->node_) == 0; }),
                    graph.end());
        // Two listeners on one node compare as equal and keep their order of registration.
        std::stable_sort(graph.begin(), graph.end(), [&ranks](const Entry& a, const Entry& b) {
            return ranks.at(a.listener->node_).inFrontOf(ranks.at(b.listener->node_));
        });
    }

    before.reserve(before.size() + graph.size() + after.size());
    std::move(graph.begin(), graph.end(), std::back_inserter(before));
    std::move(after.begin(), after.end(), std::back_inserter(before));
    return before;
}

bool EventDispatcher::isLive(const Entry& entry) const {
    const EventListener& l = *entry.listener;
    // Asked just before each call and not once per dispatch, since an earlier callback may have
    // disabled the dispatcher or removed, paused or disabled this listener. registered_ is tested
    // ahead of the node because removal sets node_ to null, which would otherwise read as a
    // fixed-priority listener.
    return enabled_ && l.registered_ && l.registration_ == entry.registration && l.enabled_ && !l.paused_ &&
           (l.node_ == nullptr || l.node_->isRunning());
}

void EventDispatcher::dispatchEvent(Event* event) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (event == nullptr || !enabled_) {
        return;
    }
    // A callback may release the last reference to this dispatcher (an armature removed by its own event).
    RefPtr<EventDispatcher> keepAlive(this);
    // The type tag alone decides the cast, so an event's class has to agree with the tag it was
    // constructed with.
    switch (event->getType()) {
    case Event::Type::Touch:
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        break;
    case Event::Type::Keyboard:
        dispatchKeyboardEvent(static_cast<EventKeyboard*>(event));
        break;
    case Event::Type::Custom:
        dispatchCustom(static_cast<EventCustom*>(event));
        break;
    }
    // The event may outlive this call, and it must not carry the last listener's node beyond the
    // callback.
    event->setCurrentTarget(nullptr);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData) {
    // The event lives on the stack, which is enough because delivery finishes before this returns;
    // a listener must not keep the pointer.
    EventCustom event(eventName, userData);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    // One list serves all touches of the event, so a listener added while the first touch is
    // delivered is not offered the second one either.
    std::vector<Entry> entries =
        collect([](const EventListener& l) { return l.getType() == EventListener::Type::TouchOneByOne; });
    for (const RefPtr<Touch>& touch : event->getTouches()) {
        if (!deliverTouch(event, touch.get(), entries)) {
            break;
        }
    }
    if (event->getPhase() == TouchPhase::Ended || event->getPhase() == TouchPhase::Cancelled) {
        // Claimers that were skipped (paused, disabled, off stage) or cut off must not keep a finished touch.
        for (const RefPtr<EventListener>& listener : listeners_) {
            if (listener->type_ == EventListener::Type::TouchOneByOne) {
                for (const RefPtr<Touch>& touch : event->getTouches()) {
                    static_cast<EventListenerTouchOneByOne*>(listener.get())->forget(touch.get());
                }
            }
        }
    }
}

bool EventDispatcher::deliverTouch(EventTouch* event, Touch* touch, const std::vector<Entry>& entries) {
    // Began offers the touch from front to back, and the later phases go to its claimers only.
    // Take A, B and C in that order: if A claims without swallowing and B claims and swallows, C
    // is never offered the touch, and a later move reaches A and then B.
    const TouchPhase phase = event->getPhase();
    for (const Entry& entry : entries) {
        if (!isLive(entry)) {
            continue;
        }
        auto* listener = static_cast<EventListenerTouchOneByOne*>(entry.listener.get());
        event->setCurrentTarget(listener->node_);
        // Stays true for the later phases, where listeners without a claim are skipped before it
        // is read.
        bool claimed = true;
        if (phase == TouchPhase::Began) {
            // Copied: the callback may replace itself while it runs.
            EventListenerTouchOneByOne::BeganCallback began = listener->onTouchBegan;
            claimed = began(touch, event);
            // The callback may have removed its own listener, which cleared the claims; adding one
            // now would leave a touch held by an unregistered listener.
            if (claimed && isLive(entry)) {
                listener->claimedTouches_.emplace_back(touch);
            }
        } else {
            if (!listener->hasClaimed(touch)) {
                continue;
            }
            // Copied for the same reason as the began callback. The last branch stands for
            // Cancelled, the one phase left at this point.
            EventListenerTouchOneByOne::TouchCallback callback = phase == TouchPhase::Moved ? listener->onTouchMoved
                                                                 : phase == TouchPhase::Ended
                                                                     ? listener->onTouchEnded
                                                                     : listener->onTouchCancelled;
            if (phase != TouchPhase::Moved) {
                // The claim goes before the callback runs, so code called from it already sees the
                // touch as finished. The callback was copied above and does not depend on the
                // claim.
                listener->forget(touch);
            }
            if (callback) {
                callback(touch, event);
            }
        }
        // Stopping is tested ahead of swallowing because it reaches further: false ends the
        // remaining touches of the event too, while the true below ends this touch alone.
        if (event->isStopped()) {
            return false;
        }
        if (claimed && listener->swallowTouches_) {
            return true;
        }
    }
    return true;
}

void EventDispatcher::dispatchKeyboardEvent(EventKeyboard* event) {
    std::vector<Entry> entries =
        collect([](const EventListener& l) { return l.getType() == EventListener::Type::Keyboard; });
    for (const Entry& entry : entries) {
        if (!isLive(entry)) {
            continue;
        }
        auto* listener = static_cast<EventListenerKeyboard*>(entry.listener.get());
        EventListenerKeyboard::KeyCallback callback =
            event->isPressed() ? listener->onKeyPressed : listener->onKeyReleased;
        // A listener may have only one of the two callbacks; it is then passed over for the other
        // direction. Keys have no claims or swallowing, so only stopPropagation keeps one from the
        // listeners behind.
        if (callback) {
            event->setCurrentTarget(listener->node_);
            callback(event->getKeyCode(), event);
        }
        if (event->isStopped()) {
            return;
        }
    }
}

void EventDispatcher::dispatchCustom(EventCustom* event) {
    // The reference points into the event, which the caller keeps alive for the whole dispatch.
    // Names match by exact text.
    const std::string& name = event->getEventName();
    std::vector<Entry> entries = collect([&name](const EventListener& l) {
        return l.getType() == EventListener::Type::Custom &&
               static_cast<const EventListenerCustom&>(l).getEventName() == name;
    });
    for (const Entry& entry : entries) {
        if (!isLive(entry)) {
            continue;
        }
        auto* listener = static_cast<EventListenerCustom*>(entry.listener.get());
        event->setCurrentTarget(listener->node_);
        listener->invoke(event);
        if (event->isStopped()) {
            return;
        }
    }
}

// --- input queue --------------------------------------------------------------------------------------------------

void EventDispatcher::queueTouches(TouchPhase phase, const std::vector<TouchPoint>& points) {
    if (points.empty()) {
        return;
    }
    QueuedInput input;
    input.phase = phase;
    input.points = points;
    // The entry is filled before the lock is taken, so the points are not copied while another
    // thread waits.
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back(std::move(input));
}

void EventDispatcher::queueKey(int keyCode, bool pressed) {
    QueuedInput input;
    // Keys share one queue with touches, which keeps the order of arrival between the two kinds.
    input.isKey = true;
    input.keyCode = keyCode;
    input.pressed = pressed;
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back(std::move(input));
}

void EventDispatcher::dispatchQueuedInput() {
    ENGINE_ASSERT_ENGINE_THREAD();
    // Input queued by a callback waits for the next frame.
    std::vector<QueuedInput> pending;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        // The swap empties the queue and lets the lock go before any callback runs. The mutex is
        // not recursive, so a callback that queues input while it was held would block on its own
        // thread.
        pending.swap(queue_);
    }
    // The loop uses this object again after each event, when the reference taken inside
    // dispatchEvent is already gone.
    RefPtr<EventDispatcher> keepAlive(this);
    for (const QueuedInput& input : pending) {
        if (input.isKey) {
            EventKeyboard event(static_cast<EventKeyboard::KeyCode>(input.keyCode), input.pressed);
            dispatchEvent(&event);
        } else {
            // Runs for a disabled dispatcher as well: the ids are tracked here, and only
            // dispatchEvent turns the event away.
            dispatchQueuedTouches(input.phase, input.points);
        }
    }
}

void EventDispatcher::dispatchQueuedTouches(TouchPhase phase, const std::vector<TouchPoint>& points) {
    std::vector<RefPtr<Touch>> touches;
    if (phase == TouchPhase::Began) {
        // The host lost an end: finish the old touch so its claimer is not left waiting.
        std::vector<RefPtr<Touch>> stale;
        for (const TouchPoint& point : points) {
            auto found = activeTouches_.find(point.id);
            if (found != activeTouches_.end()) {
                logDebug("[events] touch %d began while still down; cancelling the old one", point.id);
                stale.push_back(found->second);
                // Erased at once, so an id repeated in the same batch is cancelled a single time,
                // and the loop below can start it anew.
                activeTouches_.erase(found);
            }
        }
        if (!stale.empty()) {
            // The old touches end in one event before the new ones are created, each at its last
            // known location, since the new point is not applied to them.
            EventTouch cancel(TouchPhase::Cancelled, std::move(stale));
            dispatchEvent(&cancel);
        }
        for (const TouchPoint& point : points) {
            // Old touches with these ids were erased above, so this catches repeats: points with
            // ids 1, 1 and 2 start two touches, and id 1 keeps the first location.
            if (activeTouches_.count(point.id) != 0) {
                logDebug("[events] touch %d given twice in one began; the second is ignored", point.id);
                continue;
            }
            RefPtr<Touch> touch(Touch::create());
            touch->setTouchInfo(point.id, point.location);
            // The map keeps the same object that the event delivers. Claims hold on to that
            // object, so the later phases must reuse it for a claimer to be found.
            activeTouches_[point.id] = touch;
            touches.push_back(std::move(touch));
        }
    } else {
        for (const TouchPoint& point : points) {
            auto found = activeTouches_.find(point.id);
            if (found == activeTouches_.end()) {
                logDebug("[events] touch %s for unknown id %d ignored", phaseName(phase), point.id);
                continue;
            }
            found->second->moveTo(point.location);
            touches.push_back(found->second);
            // The event's list already holds a reference, so the touch outlives its place in the
            // map. It is erased before delivery, and an ended or cancelled callback no longer
            // finds it in the active count.
            if (phase != TouchPhase::Moved) {
                activeTouches_.erase(found);
            }
        }
    }
    // When each id was unknown there is nothing to deliver, and no empty event is sent.
    if (!touches.empty()) {
        EventTouch event(phase, std::move(touches));
        dispatchEvent(&event);
    }
}

} // namespace engine
