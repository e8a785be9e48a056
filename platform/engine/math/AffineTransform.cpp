/*
 * Builds and combines 2D affine transforms. `translate`, `rotate` and `scale` go through `concat`,
 * so the new step acts on a point before the existing transform does.
 */
#include "engine/math/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace engine {

Rect AffineTransform::applyRect(const Rect& r) const {
    // All four corners are needed, since a rotation can make any of them the extreme: a quarter
    // turn takes (0, 0, 2, 1) to (-1, 0, 1, 2).
    Vec2 p[4] = {apply({r.getMinX(), r.getMinY()}), apply({r.getMaxX(), r.getMinY()}),
                 apply({r.getMinX(), r.getMaxY()}), apply({r.getMaxX(), r.getMaxY()})};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Vec2& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

AffineTransform AffineTransform::concat(const AffineTransform& f) const {
    return {a * f.a + c * f.b,         b * f.a + d * f.b,         a * f.c + c * f.d,
            b * f.c + d * f.d,         a * f.tx + c * f.ty + tx, b * f.tx + d * f.ty + ty};
}

AffineTransform AffineTransform::inverse() const {
    float det = a * d - b * c;
    // A zero determinant has no inverse; the identity comes back instead of a division by zero.
    if (det == 0.0f) {
        return IDENTITY;
    }
    float inv = 1.0f / det;
    return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
}

AffineTransform AffineTransform::translate(float x, float y) const {
    // The offset is in this transform's own space: after a scale of 2, x = 5 moves tx by 10.
    return concat(AffineTransform{1, 0, 0, 1, x, y});
}

AffineTransform AffineTransform::rotate(float radians) const {
    float s = std::sin(radians), co = std::cos(radians);
    return concat(AffineTransform{co, s, -s, co, 0, 0});
}

AffineTransform AffineTransform::scale(float sx, float sy) const { return concat(AffineTransform{sx, 0, 0, sy, 0, 0}); }

} // namespace engine
