/*
 * Computes eased progress from plain progress with stateless functions, so a result depends only
 * on the arguments. Callers use a curve directly or choose one at run time through apply, which
 * passes its extra parameter just to the curves that take one. Some "in" curves are built from
 * their "out" partner by flipping both time and value, so a change to the partner changes both.
 */
#include "engine/actions/Tween.h"

#include <cmath>

namespace engine::tween {

namespace {
// Curves whose formula rounds away from 0 or 1 at the ends are pinned there, so eased actions end exactly.
bool atEnd(float t) {
    return t == 0.0f || t == 1.0f;
}

constexpr float Pi = 3.14159265358979323846f;
constexpr float BackOvershoot = 1.70158f;
// The in-out back curve overshoots by the same visible amount on each half.
constexpr float BackInOutOvershoot = BackOvershoot * 1.525f;
} // namespace

float linear(float t) {
    return t;
}

// The rate must be positive: with 0, pow(0, 0) is 1 and the curve would not start at 0.
float rateIn(float t, float rate) {
    return std::pow(t, rate);
}

float rateOut(float t, float rate) {
    return std::pow(t, 1.0f / rate);
}

// With rate 2, t = 0.25 gives 0.5 * 0.5^2 = 0.125 and t = 0.75 gives 1 - 0.5 * 0.5^2 = 0.875, so
// the halves mirror each other around 0.5.
float rateInOut(float t, float rate) {
    t *= 2.0f;
    if (t < 1.0f) {
        return 0.5f * std::pow(t, rate);
    }
    return 1.0f - 0.5f * std::pow(2.0f - t, rate);
}

float sineIn(float t) {
    // Pi / 2 is not exact in float, so its cosine is not exactly 0; t = 1 is therefore answered
    // directly.
    return t == 1.0f ? 1.0f : 1.0f - std::cos(t * Pi / 2.0f);
}

float sineOut(float t) {
    return t == 1.0f ? 1.0f : std::sin(t * Pi / 2.0f);
}

float sineInOut(float t) {
    return t == 1.0f ? 1.0f : -0.5f * (std::cos(Pi * t) - 1.0f);
}

float backIn(float t) {
    // Negative until t is about 0.63; at t = 0.5 it gives 0.25 * (1.35079 - 1.70158), about
    // -0.088.
    return atEnd(t) ? t : t * t * ((BackOvershoot + 1.0f) * t - BackOvershoot);
}

float backOut(float t) {
    if (atEnd(t)) {
        return t;
    }
    t -= 1.0f;
    return t * t * ((BackOvershoot + 1.0f) * t + BackOvershoot) + 1.0f;
}

float backInOut(float t) {
    if (atEnd(t)) {
        return t;
    }
    constexpr float s = BackInOutOvershoot;
    t *= 2.0f;
    if (t < 1.0f) {
        return t * t * ((s + 1.0f) * t - s) / 2.0f;
    }
    t -= 2.0f;
    return t * t * ((s + 1.0f) * t + s) / 2.0f + 1.0f;
}

float quarticIn(float t) {
    return t * t * t * t;
}

float quarticOut(float t) {
    t -= 1.0f;
    return 1.0f - t * t * t * t;
}

float quarticInOut(float t) {
    t *= 2.0f;
    if (t < 1.0f) {
        return 0.5f * t * t * t * t;
    }
    t -= 2.0f;
    return 1.0f - 0.5f * t * t * t * t;
}

float elasticIn(float t, float period) {
    // The exact ends carry over from elasticOut: t = 0 gives 1 - 1 and t = 1 gives 1 - 0.
    return 1.0f - elasticOut(1.0f - t, period);
}

float elasticOut(float t, float period) {
    if (t == 0.0f || t == 1.0f) {
        return t;
    }
    // A quarter-period shift makes the sine start at -1, so the curve leaves from 0 and then
    // swings around 1. The swing still measures up to 2^-10 near t = 1, which is why the ends are
    // answered above. The period must not be 0, as it is a divisor below.
    float shift = period / 4.0f;
    return std::pow(2.0f, -10.0f * t) * std::sin((t - shift) * 2.0f * Pi / period) + 1.0f;
}

float bounceIn(float t) {
    return 1.0f - bounceOut(1.0f - t);
}

float bounceOut(float t) {
    // Four parabolas share the factor 2.75^2 = 7.5625 and meet at height 1. At t = 1 / 2.75 the
    // first gives 1, and the second gives 7.5625 * (0.5 / 2.75)^2 + 0.75 = 1 as well. Changing one
    // constant alone opens a jump.
    if (t < 1.0f / 2.75f) {
        return 7.5625f * t * t;
    }
    if (t < 2.0f / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    if (t == 1.0f) {
        return 1.0f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

float apply(Curve curve, float t, float param) {
    switch (curve) {
    case Curve::Linear:
        return linear(t);
    case Curve::RateIn:
        return rateIn(t, param);
    case Curve::RateOut:
        return rateOut(t, param);
    case Curve::RateInOut:
        return rateInOut(t, param);
    case Curve::SineIn:
        return sineIn(t);
    case Curve::SineOut:
        return sineOut(t);
    case Curve::SineInOut:
        return sineInOut(t);
    case Curve::BackIn:
        return backIn(t);
    case Curve::BackOut:
        return backOut(t);
    case Curve::BackInOut:
        return backInOut(t);
    case Curve::QuarticIn:
        return quarticIn(t);
    case Curve::QuarticOut:
        return quarticOut(t);
    case Curve::QuarticInOut:
        return quarticInOut(t);
    case Curve::ElasticIn:
        return elasticIn(t, param);
    case Curve::ElasticOut:
        return elasticOut(t, param);
    case Curve::BounceIn:
        return bounceIn(t);
    case Curve::BounceOut:
        return bounceOut(t);
    }
    // Reached only by a value outside the enum, which then acts as linear.
    return t;
}

} // namespace engine::tween
