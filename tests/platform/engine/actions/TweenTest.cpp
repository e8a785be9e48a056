/*
 * Checks the easing curves as plain functions of time, without nodes or actions. A table gives
 * each curve a parameter and a hand-computed value at half time; the parameterised tests use it to
 * check the end points, the middle and the relation between a curve and its mirror.
 */
#include "engine/actions/Tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using engine::tween::Curve;

constexpr float Pi = 3.14159265358979323846f;

struct CurveCase {
    std::string name;
    Curve curve;
    // The exponent for the rate curves and the period for the elastic ones; the other rows pass 0.
    float param;
    float atHalf; // computed by hand from the curve's formula
};

// Worked rows: BackIn at 0.5 is 0.25 * (1.35079 - 1.70158), about -0.088, so it is still behind
// its start. BounceOut is 7.5625 * (0.5 - 0.5455)^2 + 0.75, about 0.7656, and BounceIn is 1 minus
// that.
const CurveCase kCurves[] = {
    {"Linear", Curve::Linear, 0.0f, 0.5f},
    {"RateIn2", Curve::RateIn, 2.0f, 0.25f},
    {"RateIn3", Curve::RateIn, 3.0f, 0.125f},
    {"RateOut2", Curve::RateOut, 2.0f, std::sqrt(0.5f)},
    {"RateInOut2", Curve::RateInOut, 2.0f, 0.5f},
    {"SineIn", Curve::SineIn, 0.0f, 1.0f - std::cos(Pi / 4.0f)},
    {"SineOut", Curve::SineOut, 0.0f, std::sin(Pi / 4.0f)},
    {"SineInOut", Curve::SineInOut, 0.0f, 0.5f},
    {"BackIn", Curve::BackIn, 0.0f, 0.25f * (2.70158f * 0.5f - 1.70158f)},
    {"BackOut", Curve::BackOut, 0.0f, 0.25f * (2.70158f * -0.5f + 1.70158f) + 1.0f},
    {"BackInOut", Curve::BackInOut, 0.0f, 0.5f},
    {"QuarticIn", Curve::QuarticIn, 0.0f, 0.0625f},
    {"QuarticOut", Curve::QuarticOut, 0.0f, 0.9375f},
    {"QuarticInOut", Curve::QuarticInOut, 0.0f, 0.5f},
    {"ElasticOut", Curve::ElasticOut, 0.3f,
     std::pow(2.0f, -5.0f) * std::sin((0.5f - 0.075f) * 2.0f * Pi / 0.3f) + 1.0f},
    {"ElasticIn", Curve::ElasticIn, 0.3f, -std::pow(2.0f, -5.0f) * std::sin((0.5f - 0.075f) * 2.0f * Pi / 0.3f)},
    {"BounceOut", Curve::BounceOut, 0.0f, 7.5625f * (0.5f - 1.5f / 2.75f) * (0.5f - 1.5f / 2.75f) + 0.75f},
    {"BounceIn", Curve::BounceIn, 0.0f, 1.0f - (7.5625f * (0.5f - 1.5f / 2.75f) * (0.5f - 1.5f / 2.75f) + 0.75f)},
};

class TweenCurve : public ::testing::TestWithParam<CurveCase> {};

TEST_P(TweenCurve, IsExactAtBothEndsAndMatchesItsFormulaInTheMiddle) {
    const CurveCase& c = GetParam();
    // The ends are compared exactly, because a final value slightly off 1 would leave an eased
    // action beside its target; the middle may differ by rounding.
    EXPECT_EQ(engine::tween::apply(c.curve, 0.0f, c.param), 0.0f);
    EXPECT_EQ(engine::tween::apply(c.curve, 1.0f, c.param), 1.0f);
    EXPECT_NEAR(engine::tween::apply(c.curve, 0.5f, c.param), c.atHalf, 1e-5f);
}

TEST_P(TweenCurve, MirroredCurveIsItsCounterpart) {
    const CurveCase& c = GetParam();
    Curve mirror = engine::tween::mirrored(c.curve);
    // Mirroring twice must lead back to the same curve, including those skipped below.
    EXPECT_EQ(engine::tween::mirrored(mirror), c.curve);
    // For rate 2 at t = 0.5 the true mirror of squaring would be 1 - 0.25 = 0.75, but RateOut
    // gives the square root, about 0.707.
    if (c.curve == Curve::RateIn || c.curve == Curve::RateOut || c.curve == Curve::ElasticIn ||
        c.curve == Curve::ElasticOut) {
        return; // counterparts by name, not exact time mirrors
    }
    // A mirror retraces the curve backwards in time: mirror(t) = 1 - curve(1 - t).
    for (float t : {0.1f, 0.3f, 0.5f, 0.8f}) {
        EXPECT_NEAR(engine::tween::apply(mirror, t, c.param), 1.0f - engine::tween::apply(c.curve, 1.0f - t, c.param),
                    1e-5f)
            << "t=" << t;
    }
}

INSTANTIATE_TEST_SUITE_P(AllCurves, TweenCurve, ::testing::ValuesIn(kCurves),
                         [](const ::testing::TestParamInfo<CurveCase>& info) { return info.param.name; });

// Back curves leave the range 0 to 1 on purpose: backIn(0.2) is 0.04 * (0.540316 - 1.70158), about
// -0.046. Code that uses a curve's result can't assume it stays within the range.
TEST(Tween, BackCurvesOvershootTheRange) {
    EXPECT_LT(engine::tween::backIn(0.2f), 0.0f);
    EXPECT_GT(engine::tween::backOut(0.8f), 1.0f);
}

} // namespace
