/*
 * Builds the tweens of animation keys and maps linear progress to eased progress. The factories do
 * the costly or checking work once, so that shape, which runs during playback, only evaluates a
 * short formula, calls the engine's curve or interpolates a table.
 */
#include "skeleton/Tween.h"

#include <algorithm>

namespace skeleton {

namespace {

// One coordinate of a cubic bezier whose ends are 0 and 1, so the term for the start point drops
// out.
float bezier(float p1, float p2, float s) {
    const float u = 1.0f - s;
    return 3.0f * u * u * s * p1 + 3.0f * u * s * s * p2 + s * s * s;
}

} // namespace

float Tween::shape(float t) const {
    switch (kind) {
    case TweenKind::Linear:
        return t;
    case TweenKind::Stepped:
        return 0.0f;
    case TweenKind::Eased:
        // Quadratic in or out; squared directly, as this runs for every eased key of every frame.
        if (easing < 0.0f) {
            // Blends from linear to t squared: at t 0.5, easing -1 gives 0.25 and -0.5 gives
            // 0.375.
            return t + (t * t - t) * -easing;
        }
        return t + ((1.0f - (1.0f - t) * (1.0f - t)) - t) * easing;
    case TweenKind::Curve: {
        const float position = t * kCurveSamples;
        // At t 1 the position is 16; capping i at 15 keeps i + 1 within the table, and the
        // fraction of 1 then yields the last sample.
        const int i = std::min(static_cast<int>(position), kCurveSamples - 1);
        return samples[i] + (samples[i + 1] - samples[i]) * (position - static_cast<float>(i));
    }
    case TweenKind::Named: {
        const bool elastic =
            engineCurve == engine::tween::Curve::ElasticIn || engineCurve == engine::tween::Curve::ElasticOut;
        return engine::tween::apply(engineCurve, t, elastic ? 0.3f : 2.0f);
    }
    }
    return t;
}

Tween Tween::stepped() {
    Tween tween;
    tween.kind = TweenKind::Stepped;
    return tween;
}

Tween Tween::eased(float easing) {
    Tween tween;
    tween.kind = TweenKind::Eased;
    tween.easing = std::clamp(easing, -1.0f, 1.0f);
    return tween;
}

Tween Tween::named(engine::tween::Curve curve) {
    Tween tween;
    tween.kind = TweenKind::Named;
    tween.engineCurve = curve;
    return tween;
}

Tween Tween::curve(float x1, float y1, float x2, float y2, float* samples) {
    Tween tween;
    tween.kind = TweenKind::Curve;
    x1 = std::clamp(x1, 0.0f, 1.0f);
    x2 = std::clamp(x2, 0.0f, 1.0f);
    // x(s) rises monotonically with clamped control points, so each sample's s is found by bisection once here and
    // playback only interpolates the table.
    for (int i = 0; i <= kCurveSamples; ++i) {
        const float x = static_cast<float>(i) / kCurveSamples;
        float lo = 0.0f, hi = 1.0f;
        for (int step = 0; step < 24; ++step) {
            const float mid = 0.5f * (lo + hi);
            (bezier(x1, x2, mid) < x ? lo : hi) = mid;
        }
        samples[i] = bezier(y1, y2, 0.5f * (lo + hi));
    }
    // Bisection only comes close to 0 and 1, so the ends are set exactly.
    samples[0] = 0.0f;
    samples[kCurveSamples] = 1.0f;
    tween.samples = samples;
    return tween;
}

} // namespace skeleton
