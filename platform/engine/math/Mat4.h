#pragma once

#include "engine/math/AffineTransform.h"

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
