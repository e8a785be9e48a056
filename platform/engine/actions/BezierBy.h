#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/math/Vec2.h"

namespace engine {

/// A cubic Bezier path: two control points and the end point, in points.
struct BezierConfig {
    Vec2 controlPoint1;
    Vec2 controlPoint2;
    Vec2 endPosition;
};

/// The point at t on the cubic from p0 to p3 with control points p1, p2; exactly p0 at 0 and p3 at 1.
Vec2 bezierAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float t);

/// Moves the target along a cubic Bezier whose points are relative to its position at the start, over `duration`
/// seconds; ends exactly at start + endPosition. Autoreleased.
class BezierBy : public ActionInterval {
public:
    static BezierBy* create(float duration, const BezierConfig& config);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    BezierBy* clone() const override;
    /// The same curve travelled backwards.
    BezierBy* reverse() const override;

protected:
    BezierBy(float duration, const BezierConfig& config) : ActionInterval(duration), config_(config) {}

    BezierConfig config_; ///< as given
    BezierConfig path_;   ///< relative to start_, for this run
    Vec2 start_;
};

/// Moves the target along a cubic Bezier given in parent space; ends exactly at endPosition. No reverse.
/// Autoreleased.
class BezierTo : public BezierBy {
public:
    static BezierTo* create(float duration, const BezierConfig& config);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    BezierTo* clone() const override;
    BezierTo* reverse() const override { return nullptr; }

protected:
    using BezierBy::BezierBy;
};

} // namespace engine
