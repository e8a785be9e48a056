/*
 * Scales a node on both axes from its scale at the start to an end scale. The relative variant
 * reads the same two stored values as factors and replaces the end scale after the base start,
 * while update is shared.
 */
#include "engine/actions/ScaleTo.h"

#include "engine/actions/ActionUtil.h"
#include "engine/scene/Node.h"

namespace engine {

ScaleTo* ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return detail::autoreleased(new ScaleTo(duration, scaleX, scaleY));
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
    // Kept apart from `byX_` and `byY_` so that a relative scale can set its own end without
    // losing its factors.
    endX_ = byX_;
    endY_ = byY_;
}

void ScaleTo::update(float t) {
    if (target_) {
        target_->setScaleX(detail::lerpExact(startX_, endX_, t));
        target_->setScaleY(detail::lerpExact(startY_, endY_, t));
    }
}

ScaleTo* ScaleTo::clone() const {
    return create(duration_, byX_, byY_);
}

ScaleBy* ScaleBy::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY) {
    return detail::autoreleased(new ScaleBy(duration, scaleX, scaleY));
}

void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    // A factor of 2 on a node at 1.5 ends at 3; starting again multiplies from the scale reached
    // by then.
    endX_ = startX_ * byX_;
    endY_ = startY_ * byY_;
}

ScaleBy* ScaleBy::clone() const {
    return create(duration_, byX_, byY_);
}

ScaleBy* ScaleBy::reverse() const {
    // A zero factor has no inverse, so callers must expect null. Otherwise 2 becomes 0.5.
    if (byX_ == 0.0f || byY_ == 0.0f) {
        return nullptr;
    }
    return create(duration_, 1.0f / byX_, 1.0f / byY_);
}

} // namespace engine
