#include "skeleton/Transform.h"

#include <cmath>

namespace skeleton {

namespace {
constexpr float kRadiansPerDegree = 3.14159265358979323846f / 180.0f;
}

engine::AffineTransform Transform::toMatrix() const {
    const float r = rotation * kRadiansPerDegree;
    const float cosR = std::cos(r), sinR = std::sin(r);
    // Clockwise on screen with y up: the x axis goes to (cos, -sin), the y axis to (sin, cos).
    if (skew == 0.0f) {
        return {scaleX * cosR, -scaleX * sinR, scaleY * sinR, scaleY * cosR, x, y};
    }
    const float ry = (rotation + skew) * kRadiansPerDegree;
    return {scaleX * cosR, -scaleX * sinR, scaleY * std::sin(ry), scaleY * std::cos(ry), x, y};
}

} // namespace skeleton
