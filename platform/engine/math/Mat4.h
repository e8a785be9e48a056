#pragma once

#include "engine/math/AffineTransform.h"

#include <cstdint>
#include <cstring>

namespace engine {

/// 4x4 matrix, column-major as GL expects: m[column * 4 + row].
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 identity() { return Mat4(); }
    static Mat4 fromAffine(const AffineTransform& t);
    static Mat4 translation(float x, float y, float z);
    static Mat4 scaling(float x, float y, float z);
    /// Orthographic projection mapping the box to clip space.
    static Mat4 orthographic(float left, float right, float bottom, float top, float nearPlane, float farPlane);

    Mat4 operator*(const Mat4& rhs) const; ///< rhs is applied first
    /// Whether the matrix only maps x and y affinely (z and w pass through), as every node transform does. A
    /// negative zero where a zero belongs answers false (harmless: callers then take the general path).
    bool isAffine2D() const {
        // Bit patterns compared two floats at a time, without branches: this runs for every node visited.
        auto pair = [](const float* p) {
            uint64_t bits;
            std::memcpy(&bits, p, sizeof(bits));
            return bits;
        };
        const float oneThenZero[2] = {1.0f, 0.0f};
        const float zeroThenOne[2] = {0.0f, 1.0f};
        return (pair(&m[2]) | pair(&m[6]) | pair(&m[8]) | (pair(&m[10]) ^ pair(oneThenZero)) |
                (pair(&m[14]) ^ pair(zeroThenOne))) == 0;
    }
    bool operator==(const Mat4& rhs) const;
    /// The inverse; the identity when the matrix is singular.
    Mat4 inverse() const;
    AffineTransform toAffine() const;
    /// Transforms a point on the z = 0 plane (w = 1).
    Vec2 transformPoint(const Vec2& p) const;
    void transformPoint(float x, float y, float z, float* outX, float* outY, float* outZ) const;

    static const Mat4 IDENTITY;
};

} // namespace engine
