/*
 * Moves a node in a straight line between two points fixed at the start. Update interpolates
 * between these points and never reads the node's current position, so whatever else moves the
 * node meanwhile is overwritten.
 */
#include "engine/actions/MoveBy.h"

#include "engine/actions/ActionUtil.h"
#include "engine/scene/Node.h"

namespace engine {

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    return detail::autoreleased(new MoveBy(duration, delta));
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
    end_ = start_ + delta_;
}

void MoveBy::update(float t) {
    if (target_) {
        target_->setPosition(detail::lerpExact(start_, end_, t));
    }
}

MoveBy* MoveBy::clone() const {
    return create(duration_, delta_);
}

MoveBy* MoveBy::reverse() const {
    return create(duration_, -delta_);
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return detail::autoreleased(new MoveTo(duration, position));
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // Needs `start_` from the base call. `end_` is set from `position_` itself, as start +
    // (position - start) could round away from it.
    delta_ = position_ - start_;
    end_ = position_;
}

MoveTo* MoveTo::clone() const {
    return create(duration_, position_);
}

} // namespace engine
