/*
 * Moves a node along a cubic Bezier curve. At the start the node's position and the run's own
 * points are stored, and each update adds the curve's offset at t to that position. The absolute
 * variant reuses this by turning its points into offsets once the base start has recorded where
 * the node is.
 */
#include "engine/actions/BezierBy.h"

#include "engine/actions/ActionUtil.h"
#include "engine/scene/Node.h"

namespace engine {

// Cubic Bernstein weights, which sum to 1: at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
Vec2 bezierAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float t) {
    if (t == 1.0f) {
        return p3;
    }
    float u = 1.0f - t;
    return p0 * (u * u * u) + p1 * (3.0f * t * u * u) + p2 * (3.0f * t * t * u) + p3 * (t * t * t);
}

BezierBy* BezierBy::create(float duration, const BezierConfig& config) {
    return detail::autoreleased(new BezierBy(duration, config));
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
    // A fresh copy for each run; `config_` stays as given, so restarting and cloning are
    // unaffected by a run.
    path_ = config_;
}

void BezierBy::update(float t) {
    if (target_) {
        Vec2 offset = bezierAt(Vec2(), path_.controlPoint1, path_.controlPoint2, path_.endPosition, t);
        target_->setPosition(start_ + offset);
    }
}

BezierBy* BezierBy::clone() const {
    return create(duration_, config_);
}

// For control points (0,10), (20,10) and end (20,0), the way back has (0,10), (-20,10) and
// (-20,0).
BezierBy* BezierBy::reverse() const {
    // Relative to the old end point, which is where the reversed run starts.
    BezierConfig back;
    back.controlPoint1 = config_.controlPoint2 - config_.endPosition;
    back.controlPoint2 = config_.controlPoint1 - config_.endPosition;
    back.endPosition = -config_.endPosition;
    return create(duration_, back);
}

BezierTo* BezierTo::create(float duration, const BezierConfig& config) {
    return detail::autoreleased(new BezierTo(duration, config));
}

void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    path_.controlPoint1 = config_.controlPoint1 - start_;
    path_.controlPoint2 = config_.controlPoint2 - start_;
    path_.endPosition = config_.endPosition - start_;
}

void BezierTo::update(float t) {
    // Adding the offset back to `start_` could round away from the requested end point, so the
    // last step sets it directly.
    if (target_ && t == 1.0f) {
        target_->setPosition(config_.endPosition);
        return;
    }
    BezierBy::update(t);
}

BezierTo* BezierTo::clone() const {
    return create(duration_, config_);
}

} // namespace engine
