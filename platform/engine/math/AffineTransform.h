#pragma once

#include "engine/math/Geometry.h"

namespace engine {

/// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Vec2 apply(const Vec2& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Size applySize(const Size& s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    /// Bounding box of the transformed rectangle.
    Rect applyRect(const Rect& r) const;
    /// `this` applied after `first`: result(p) = this(first(p)).
    AffineTransform concat(const AffineTransform& first) const;
    AffineTransform inverse() const;
    AffineTransform translate(float x, float y) const;
    AffineTransform rotate(float radians) const;
    AffineTransform scale(float sx, float sy) const;
    bool operator==(const AffineTransform& t) const {
        return a == t.a && b == t.b && c == t.c && d == t.d && tx == t.tx && ty == t.ty;
    }

    static const AffineTransform IDENTITY;
};

} // namespace engine
