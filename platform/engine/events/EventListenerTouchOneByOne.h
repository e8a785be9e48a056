#pragma once

#include "engine/base/RefPtr.h"
#include "engine/events/EventListener.h"
#include "engine/events/Touch.h"

#include <functional>
#include <vector>

namespace engine {

class Event;

/// Receives touches one at a time. `onTouchBegan` is asked for every new touch; returning true claims the
/// touch, and only a claimer receives that touch's moved, ended and cancelled phases. A swallowing listener
/// that claims a touch keeps it from every listener after it. Engine thread only.
class EventListenerTouchOneByOne : public EventListener {
public:
    using BeganCallback = std::function<bool(Touch*, Event*)>;
    using TouchCallback = std::function<void(Touch*, Event*)>;

    /// Autoreleased.
    static EventListenerTouchOneByOne* create();

    /// Required.
    BeganCallback onTouchBegan;
    TouchCallback onTouchMoved;
    TouchCallback onTouchEnded;
    TouchCallback onTouchCancelled;

    /// May change while registered; applies from the next touch phase on.
    void setSwallowTouches(bool swallow) { swallowTouches_ = swallow; }
    bool isSwallowTouches() const { return swallowTouches_; }

    bool checkAvailable() const override;
    /// The touches this listener claimed and that have not ended yet.
    const std::vector<RefPtr<Touch>>& getClaimedTouches() const { return claimedTouches_; }
    bool hasClaimed(const Touch* touch) const;

private:
    friend class EventDispatcher;

    EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}
    void forget(const Touch* touch);

    bool swallowTouches_ = false;
    std::vector<RefPtr<Touch>> claimedTouches_;
};

} // namespace engine
