/*
 * Creates autoreleased touch listeners and searches or prunes the touches they have claimed,
 * matching by object identity rather than by touch id.
 */
#include "engine/events/EventListenerTouchOneByOne.h"

#include <algorithm>

namespace engine {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* listener = new EventListenerTouchOneByOne();
    listener->autorelease();
    return listener;
}

bool EventListenerTouchOneByOne::checkAvailable() const {
    return static_cast<bool>(onTouchBegan);
}

bool EventListenerTouchOneByOne::hasClaimed(const Touch* touch) const {
    return std::any_of(claimedTouches_.begin(), claimedTouches_.end(),
                       [touch](const RefPtr<Touch>& claimed) { return claimed == touch; });
}

void EventListenerTouchOneByOne::forget(const Touch* touch) {
    // remove_if shifts the kept entries forward and erase drops the tail, which releases the
    // list's references; a touch that was not claimed changes nothing.
    claimedTouches_.erase(std::remove_if(claimedTouches_.begin(), claimedTouches_.end(),
                                         [touch](const RefPtr<Touch>& claimed) { return claimed == touch; }),
                          claimedTouches_.end());
}

} // namespace engine
