/*
 * Supplies size and rectangle arithmetic on plain floats. A rectangle stores only its origin and
 * size; the far edges are computed on demand. The point and overlap tests compare those edges,
 * while union and intersection pick new edges and convert them back to a size. They expect
 * non-negative sizes, because nothing reorders the edges.
 */
#pragma once

#include "engine/math/Vec2.h"

#include <algorithm>

namespace engine {

/// A width and height in points.
struct Size {
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr bool operator==(const Size& s) const { return width == s.width && height == s.height; }
    constexpr bool operator!=(const Size& s) const { return !(*this == s); }
    constexpr Size operator*(float s) const { return {width * s, height * s}; }
    constexpr Size operator/(float s) const { return {width / s, height / s}; }
    constexpr Size operator+(const Size& s) const { return {width + s.width, height + s.height}; }
    constexpr Size operator-(const Size& s) const { return {width - s.width, height - s.height}; }

    static const Size ZERO;
};

/// An axis-aligned rectangle: bottom-left origin and size, in points.
struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}

    constexpr float getMinX() const { return origin.x; }
    constexpr float getMidX() const { return origin.x + size.width / 2.0f; }
    constexpr float getMaxX() const { return origin.x + size.width; }
    constexpr float getMinY() const { return origin.y; }
    constexpr float getMidY() const { return origin.y + size.height / 2.0f; }
    constexpr float getMaxY() const { return origin.y + size.height; }

    constexpr bool operator==(const Rect& r) const { return origin == r.origin && size == r.size; }
    constexpr bool operator!=(const Rect& r) const { return !(*this == r); }

    /// Edges count as inside.
    constexpr bool containsPoint(const Vec2& p) const {
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    constexpr bool intersectsRect(const Rect& r) const {
        // Two rectangles miss each other only if one ends strictly before the other begins on some
        // axis, so touching counts: (0, 0, 10, 10) and (10, 0, 5, 5) intersect.
        return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
                 r.getMaxY() < getMinY());
    }
    Rect unionWithRect(const Rect& r) const {
        // An empty rectangle still counts by its origin: a default one joined with (5, 5, 1, 1)
        // gives (0, 0, 6, 6).
        float minX = std::min(getMinX(), r.getMinX()), minY = std::min(getMinY(), r.getMinY());
        float maxX = std::max(getMaxX(), r.getMaxX()), maxY = std::max(getMaxY(), r.getMaxY());
        return Rect(minX, minY, maxX - minX, maxY - minY);
    }
    /// The overlap, or a zero rectangle when there is none.
    Rect intersection(const Rect& r) const {
        float minX = std::max(getMinX(), r.getMinX()), minY = std::max(getMinY(), r.getMinY());
        float maxX = std::min(getMaxX(), r.getMaxX()), maxY = std::min(getMaxY(), r.getMaxY());
        // The strict comparison agrees with `intersectsRect`: (0, 0, 10, 10) and (10, 0, 5, 5)
        // only touch and give (10, 0, 0, 5), an overlap without width.
        if (maxX < minX || maxY < minY) {
            return Rect();
        }
        return Rect(minX, minY, maxX - minX, maxY - minY);
    }

    static const Rect ZERO;
};

} // namespace engine
