/*
 * Builds, multiplies and inverts 4x4 matrices stored column by column. The builders start from the
 * default identity and overwrite just the entries they need. A 2D transform enters through
 * `fromAffine`, which leaves z and w untouched, so products of such matrices can take the short
 * path in `operator*`. The point functions never divide by w, so they suit affine matrices and not
 * perspective ones.
 */
#include "engine/math/Mat4.h"

#include <cmath>

namespace engine {

Mat4 Mat4::fromAffine(const AffineTransform& t) {
    Mat4 r;
    // a and b go to column 0, c and d to column 1 and the translation to column 3; in column-major
    // storage these start at indices 0, 4 and 12.
    r.m[0] = t.a;
    r.m[1] = t.b;
    r.m[4] = t.c;
    r.m[5] = t.d;
    r.m[12] = t.tx;
    r.m[13] = t.ty;
    return r;
}

Mat4 Mat4::translation(float x, float y, float z) {
    Mat4 r;
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

Mat4 Mat4::scaling(float x, float y, float z) {
    Mat4 r;
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

Mat4 Mat4::orthographic(float left, float right, float bottom, float top, float nearPlane, float farPlane) {
    Mat4 r;
    // Each axis is scaled to a length of 2 and shifted to centre on 0: with left 0 and right 800,
    // x = 800 gives 800 * 0.0025 - 1 = 1. Opposite planes must differ, or these divisions are by
    // zero.
    r.m[0] = 2.0f / (right - left);
    r.m[5] = 2.0f / (top - bottom);
    // The minus sign makes the view look down negative z: z = -nearPlane maps to -1 and z =
    // -farPlane to 1.
    r.m[10] = -2.0f / (farPlane - nearPlane);
    r.m[12] = -(right + left) / (right - left);
    r.m[13] = -(top + bottom) / (top - bottom);
    r.m[14] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    return r;
}

Mat4 Mat4::operator*(const Mat4& rhs) const {
    Mat4 r;
    // Node transforms are 2D affine; their product needs 12 multiplications instead of 64.
    if (isAffine2D() && rhs.isAffine2D()) {
        const float* a = m;
        const float* b = rhs.m;
        // Entries not written here keep their identity values, which the product of two 2D affine
        // matrices has anyway. Order matters: a translation by 10 times a scale by 2 gives m[12] =
        // 10, the other way round 20.
        r.m[0] = a[0] * b[0] + a[4] * b[1];
        r.m[1] = a[1] * b[0] + a[5] * b[1];
        r.m[4] = a[0] * b[4] + a[4] * b[5];
        r.m[5] = a[1] * b[4] + a[5] * b[5];
        r.m[12] = a[0] * b[12] + a[4] * b[13] + a[12];
        r.m[13] = a[1] * b[12] + a[5] * b[13] + a[13];
        return r;
    }
    // Column by column: each result column is a combination of this matrix's columns (vectorises).
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            r.m[col * 4 + row] = m[row] * rhs.m[col * 4] + m[4 + row] * rhs.m[col * 4 + 1] +
                                 m[8 + row] * rhs.m[col * 4 + 2] + m[12 + row] * rhs.m[col * 4 + 3];
        }
    }
    return r;
}

bool Mat4::operator==(const Mat4& rhs) const {
    for (int i = 0; i < 16; ++i) {
        if (m[i] != rhs.m[i]) {
            return false;
        }
    }
    return true;
}

Mat4 Mat4::inverse() const {
    // Cofactor expansion; matrices here are small affine ones, so precision is ample.
    const float* a = m;
    // Receives the cofactors already transposed, so that dividing by the determinant is all that
    // remains.
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
              a[8] * a[2] * a[5];
    // Column 0 of this matrix times row 0 of the transposed cofactors is the determinant. For
    // scaling(2, 4, 1), inv[0] is 4 and det is 8, so r.m[0] becomes 0.5.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    if (det == 0.0f) {
        return IDENTITY;
    }
    Mat4 r;
    for (int i = 0; i < 16; ++i) {
        r.m[i] = inv[i] / det;
    }
    return r;
}

AffineTransform Mat4::toAffine() const {
    // Keeps only the six 2D entries. For a matrix that passes `isAffine2D` the dropped ones are
    // the identity's, so nothing is lost.
    return {m[0], m[1], m[4], m[5], m[12], m[13]};
}

Vec2 Mat4::transformPoint(const Vec2& p) const {
    return {m[0] * p.x + m[4] * p.y + m[12], m[1] * p.x + m[5] * p.y + m[13]};
}

// Coordinates come in by value, so the outputs may point at the caller's own inputs; all three
// pointers must be valid.
void Mat4::transformPoint(float x, float y, float z, float* outX, float* outY, float* outZ) const {
    *outX = m[0] * x + m[4] * y + m[8] * z + m[12];
    *outY = m[1] * x + m[5] * y + m[9] * z + m[13];
    *outZ = m[2] * x + m[6] * y + m[10] * z + m[14];
}

} // namespace engine
