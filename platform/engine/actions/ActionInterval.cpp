#include "engine/actions/ActionInterval.h"

#include "engine/actions/ActionUtil.h"

#include <algorithm>

namespace engine {

ActionInterval::ActionInterval(float duration) {
    duration_ = std::max(duration, 0.0f);
}

bool ActionInterval::isDone() const {
    return !firstTick_ && elapsed_ >= duration_;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0.0f;
    firstTick_ = true;
}

void ActionInterval::step(float dt) {
    firstTick_ = false;
    elapsed_ += std::max(dt, 0.0f);
    // The end is decided by time, not by the ratio, so the last update is exactly 1.
    float t = elapsed_ >= duration_ ? 1.0f : std::clamp(elapsed_ / duration_, 0.0f, 1.0f);
    update(t);
}

DelayTime* DelayTime::create(float duration) {
    return detail::autoreleased(new DelayTime(duration));
}

DelayTime* DelayTime::clone() const {
    return create(duration_);
}

DelayTime* DelayTime::reverse() const {
    return create(duration_);
}

} // namespace engine
