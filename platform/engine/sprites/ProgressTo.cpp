/*
 * Feeds an action's running time into a ProgressTimer's percentage. startWithTarget has to come
 * before update, because it casts the target and keeps the plain pointer that each update writes
 * through. ProgressTo takes its start value from the timer at that moment; ProgressFromTo carries
 * both ends from creation, so it can be reversed.
 */
#include "engine/sprites/ProgressTo.h"

#include "engine/base/Log.h"
#include "engine/sprites/ProgressTimer.h"

namespace engine {

namespace {
ProgressTimer* asTimer(Node* target, const char* action) {
    auto* timer = dynamic_cast<ProgressTimer*>(target);
    // A null target stays silent; only a node of another type is logged.
    if (timer == nullptr && target != nullptr) {
        logWarning("[sprites] %s runs only on a ProgressTimer; ignored", action);
    }
    return timer;
}
} // namespace

ProgressTo* ProgressTo::create(float duration, float percentage) {
    auto* action = new ProgressTo(duration, percentage);
    action->autorelease();
    return action;
}

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    timer_ = asTimer(target, "ProgressTo");
    from_ = timer_ ? timer_->getPercentage() : 0.0f;
}

void ProgressTo::update(float t) {
    if (timer_) {
        // From t = 1 on the end value is set exactly, so rounding cannot miss it; going from 20 to
        // 80, t = 0.25 gives 35.
        timer_->setPercentage(t >= 1.0f ? to_ : from_ + (to_ - from_) * t);
    }
}

ProgressTo* ProgressTo::clone() const {
    return create(duration_, to_);
}

ProgressFromTo* ProgressFromTo::create(float duration, float from, float to) {
    auto* action = new ProgressFromTo(duration, from, to);
    action->autorelease();
    return action;
}

void ProgressFromTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    timer_ = asTimer(target, "ProgressFromTo");
}

void ProgressFromTo::update(float t) {
    if (timer_) {
        timer_->setPercentage(t >= 1.0f ? to_ : from_ + (to_ - from_) * t);
    }
}

ProgressFromTo* ProgressFromTo::clone() const {
    return create(duration_, from_, to_);
}

ProgressFromTo* ProgressFromTo::reverse() const {
    return create(duration_, to_, from_);
}

} // namespace engine
