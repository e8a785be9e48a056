// The model-view products node visits hand to the renderer: the 2D affine shortcut must give what the full
// 4x4 product gives, and only matrices that really are 2D affine may take it.

#include "engine/math/Mat4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using engine::AffineTransform;
using engine::Mat4;

namespace {

Mat4 fullProduct(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += double(a.m[k * 4 + row]) * double(b.m[col * 4 + k]);
            }
            r.m[col * 4 + row] = float(sum);
        }
    }
    return r;
}

TEST(ModelViewProductTest, AffineShortcutEqualsTheFullProduct) {
    const float angle = 0.7f;
    const std::vector<Mat4> matrices = {
        Mat4::identity(),
        Mat4::fromAffine({std::cos(angle) * 2.0f, std::sin(angle), -std::sin(angle), std::cos(angle) * 0.5f, 30, -12}),
        Mat4::fromAffine({1, 0.25f, -0.4f, 1, 512, 384}), // skewed
        Mat4::fromAffine({-1, 0, 0, 1, 0, 0}),            // flipped
        Mat4::translation(5, 7, 0),
        Mat4::translation(5, 7, 2),                       // moves z: not 2D affine
        Mat4::scaling(2, 3, 4),                           // scales z: not 2D affine
        Mat4::orthographic(0, 1024, 0, 768, -1024, 1024), // a projection
    };
    for (size_t i = 0; i < matrices.size(); ++i) {
        for (size_t j = 0; j < matrices.size(); ++j) {
            Mat4 expected = fullProduct(matrices[i], matrices[j]);
            Mat4 actual = matrices[i] * matrices[j];
            for (int k = 0; k < 16; ++k) {
                EXPECT_NEAR(actual.m[k], expected.m[k], 1e-4f * (1.0f + std::fabs(expected.m[k])))
                    << "matrices " << i << " x " << j << ", element " << k;
            }
        }
    }
}

TEST(ModelViewProductTest, OnlyMatricesThatKeepZAndWAreTwoDimensionalAffine) {
    struct Case {
        Mat4 matrix;
        bool affine;
    };
    Mat4 perspective;
    perspective.m[11] = -1.0f;
    Mat4 negativeZero;
    negativeZero.m[8] = -0.0f; // still affine, but takes the general product: only a little slower
    const Case cases[] = {
        {Mat4::identity(), true},
        {Mat4::fromAffine({0, 1, -1, 0, 10, 20}), true},
        {Mat4::translation(1, 2, 0), true},
        {Mat4::translation(1, 2, 3), false},
        {Mat4::scaling(2, 2, 1), true},
        {Mat4::scaling(2, 2, 2), false},
        {Mat4::orthographic(0, 64, 0, 64, -1, 1), false},
        {perspective, false},
        {negativeZero, false},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        EXPECT_EQ(cases[i].matrix.isAffine2D(), cases[i].affine) << "case " << i;
    }
}

} // namespace
