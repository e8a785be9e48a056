#include "engine/actions/RotateTo.h"

#include "engine/actions/ActionUtil.h"
#include "engine/scene/Node.h"

#include <cmath>

namespace engine {

RotateTo* RotateTo::create(float duration, float degrees) {
    return detail::autoreleased(new RotateTo(duration, degrees));
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The turn is the goal minus the start, wrapped into [-180, 180]; the start is moved next to the goal by whole
    // turns so the path is continuous and ends on the goal's own value.
    start_ = to_ - std::remainder(to_ - target->getRotation(), 360.0f);
}

void RotateTo::update(float t) {
    if (target_) {
        target_->setRotation(detail::lerpExact(start_, to_, t));
    }
}

RotateTo* RotateTo::clone() const {
    return create(duration_, to_);
}

RotateBy* RotateBy::create(float duration, float degrees) {
    return detail::autoreleased(new RotateBy(duration, degrees));
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
    end_ = start_ + by_;
}

void RotateBy::update(float t) {
    if (target_) {
        target_->setRotation(detail::lerpExact(start_, end_, t));
    }
}

RotateBy* RotateBy::clone() const {
    return create(duration_, by_);
}

RotateBy* RotateBy::reverse() const {
    return create(duration_, -by_);
}

} // namespace engine
