#pragma once

// Internal helpers of the action classes; not part of the public API.

#include "engine/math/Vec2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine::detail {

/// Hands a freshly built action to the autorelease pool, as every `create` does.
template <typename T> T* autoreleased(T* object) {
    object->autorelease();
    return object;
}

/// Interpolation that lands exactly on `to` at t = 1 (a + (b - a) may round away from b). Eased t may leave 0..1.
inline float lerpExact(float from, float to, float t) {
    return t == 1.0f ? to : from + (to - from) * t;
}
inline Vec2 lerpExact(const Vec2& from, const Vec2& to, float t) {
    return t == 1.0f ? to : from + (to - from) * t;
}

/// A byte channel interpolated with rounding, clamped for curves that overshoot.
inline uint8_t lerpByte(uint8_t from, uint8_t to, float t) {
    float value = lerpExact(float(from), float(to), t);
    return uint8_t(std::clamp(std::lround(value), 0L, 255L));
}

} // namespace engine::detail
