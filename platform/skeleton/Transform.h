#pragma once

#include "engine/math/AffineTransform.h"

namespace skeleton {

/// A local transform as authored: position in points (y up, as engine nodes), rotation of the x axis and skew of
/// the y axis against it in degrees, clockwise positive (as engine nodes), and scales.
struct Transform {
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f;
    float skew = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;

    /// x' = a*x + c*y + tx ...: the x axis turned by `rotation` and scaled by scaleX, the y axis turned by
    /// `rotation + skew` and scaled by scaleY, then moved to (x, y).
    engine::AffineTransform toMatrix() const;
};

} // namespace skeleton
