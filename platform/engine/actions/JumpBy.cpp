/*
 * Moves a node in a straight line while adding parabolic hops to its y coordinate. The start
 * captures both end points, and update computes each position from the start and t alone, so steps
 * do not accumulate error.
 */
#include "engine/actions/JumpBy.h"

#include "engine/actions/ActionUtil.h"
#include "engine/scene/Node.h"

#include <cmath>

namespace engine {

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, unsigned jumps) {
    return detail::autoreleased(new JumpBy(duration, delta, height, jumps));
}

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
    end_ = start_ + delta_;
}

void JumpBy::update(float t) {
    if (!target_) {
        return;
    }
    if (t == 1.0f) {
        target_->setPosition(end_);
        return;
    }
    // Each hop is a parabola over its share of the time: 0 at both ends, `height` in the middle.
    float hop = std::fmod(t * float(jumps_), 1.0f);
    // With 2 jumps, t = 0.25 gives hop 0.5 and the full `height_`; t = 0.5 gives hop 0, a landing.
    // Zero jumps leave a straight line.
    float lift = height_ * 4.0f * hop * (1.0f - hop);
    target_->setPosition(start_ + Vec2(delta_.x * t, delta_.y * t + lift));
}

JumpBy* JumpBy::clone() const {
    return create(duration_, delta_, height_, jumps_);
}

JumpBy* JumpBy::reverse() const {
    return create(duration_, -delta_, height_, jumps_);
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, unsigned jumps) {
    return detail::autoreleased(new JumpTo(duration, position, height, jumps));
}

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    // The base start used the old `delta_`, so both values are replaced here: `delta_` drives the
    // path, `end_` the final position.
    delta_ = position_ - start_;
    end_ = position_;
}

JumpTo* JumpTo::clone() const {
    return create(duration_, position_, height_, jumps_);
}

} // namespace engine
