#pragma once

#include "engine/math/AffineTransform.h"

#include <cmath>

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
    /// `rotation + skew` and scaled by scaleY, then moved to (x, y). Inline: every bone of every playing
    /// character needs it each frame, and a returned matrix read back from memory stalls.
    engine::AffineTransform toMatrix() const {
        constexpr float kRadiansPerDegree = 3.14159265358979323846f / 180.0f;
        const float r = rotation * kRadiansPerDegree;
        const float cosR = std::cos(r), sinR = std::sin(r);
        // Clockwise on screen with y up: the x axis goes to (cos, -sin), the y axis to (sin, cos).
        if (skew == 0.0f) {
            return {scaleX * cosR, -scaleX * sinR, scaleY * sinR, scaleY * cosR, x, y};
        }
        const float ry = (rotation + skew) * kRadiansPerDegree;
        return {scaleX * cosR, -scaleX * sinR, scaleY * std::sin(ry), scaleY * std::cos(ry), x, y};
    }
};

} // namespace skeleton
