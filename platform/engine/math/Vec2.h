/*
 * Provides 2D vector arithmetic on two floats. The operators return new values, except the
 * compound assignments, which change the vector in place; distance, rotation and interpolation
 * build on them. Equality is exact, so `fuzzyEquals` is the one for computed positions.
 */
#pragma once

#include <cmath>

namespace engine {

/// A point or a vector in points (design units unless a function says otherwise).
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float xValue, float yValue) : x(xValue), y(yValue) {}

    constexpr Vec2 operator+(const Vec2& v) const { return {x + v.x, y + v.y}; }
    constexpr Vec2 operator-(const Vec2& v) const { return {x - v.x, y - v.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(const Vec2& v) { x += v.x; y += v.y; return *this; }
    Vec2& operator-=(const Vec2& v) { x -= v.x; y -= v.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
    constexpr bool operator!=(const Vec2& v) const { return !(*this == v); }

    constexpr float dot(const Vec2& v) const { return x * v.x + y * v.y; }
    // Positive when `v` lies counter-clockwise from this vector, with y up: (1, 0) cross (0, 1) is
    // 1. Parallel vectors give 0.
    constexpr float cross(const Vec2& v) const { return x * v.y - y * v.x; }
    float length() const { return std::sqrt(x * x + y * y); }
    constexpr float lengthSquared() const { return x * x + y * y; }
    float distance(const Vec2& v) const { return (*this - v).length(); }
    Vec2 getNormalized() const {
        float l = length();
        // A zero vector has no direction and comes back as zero, not as the NaN of 0 / 0.
        return l > 0.0f ? *this / l : Vec2();
    }
    /// Angle of the vector from the positive x axis, radians.
    float getAngle() const { return std::atan2(y, x); }
    /// Rotated counter-clockwise by `radians` around the origin.
    Vec2 rotateByAngle(const Vec2& pivot, float radians) const {
        float c = std::cos(radians), s = std::sin(radians);
        // The turn is about `pivot`, hence the shift there and back: (2, 0) about (1, 0) by a
        // quarter turn gives (1, 1).
        Vec2 d = *this - pivot;
        return pivot + Vec2(d.x * c - d.y * s, d.x * s + d.y * c);
    }
    bool fuzzyEquals(const Vec2& v, float epsilon) const {
        // Each axis is tested alone: with epsilon 1, (0, 0) and (1, 1) match although they are
        // 1.41 apart.
        return std::fabs(x - v.x) <= epsilon && std::fabs(y - v.y) <= epsilon;
    }
    // `t` is not clamped: 1.5 lands beyond `b` by half the distance.
    static Vec2 lerp(const Vec2& a, const Vec2& b, float t) { return a + (b - a) * t; }

    static const Vec2 ZERO;
    static const Vec2 ONE;
    static const Vec2 ANCHOR_MIDDLE;
    static const Vec2 ANCHOR_BOTTOM_LEFT;
};

inline constexpr Vec2 operator*(float s, const Vec2& v) { return v * s; }

} // namespace engine
