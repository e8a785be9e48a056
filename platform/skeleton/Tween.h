#pragma once

#include "engine/actions/Tween.h"

#include <cstdint>

namespace skeleton {

/// How a key moves towards the next one.
enum class TweenKind : std::uint8_t {
    Linear,  ///< straight interpolation
    Stepped, ///< hold the key's value until the next key (no tween)
    Eased,   ///< `easing` in -1..1: negative eases in (slow start), positive eases out, 0 is linear
    Curve,   ///< a cubic bezier from (0,0) to (1,1) with two control points, sampled when parsed
    Named,   ///< one of the engine's easing curves (`engine::tween::Curve`)
};

/// The tween of one key. A small plain value, copied per key when parsed; immutable once parsed.
struct Tween {
    static constexpr int kCurveSamples = 16;

    TweenKind kind = TweenKind::Linear;
    engine::tween::Curve engineCurve = engine::tween::Curve::Linear;
    float easing = 0.0f;
    /// Curve: kCurveSamples + 1 values, the eased progress at progress i / kCurveSamples. Kept apart (in the
    /// skeleton's key store) since few keys have one; not owned.
    const float* samples = nullptr;

    /// Eased progress for `t` in 0..1 (clamped). Stepped gives 0 (the key's own value) until the next key.
    float apply(float t) const {
        t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f; // also maps NaN to 0
        return kind == TweenKind::Linear ? t : shape(t);
    }

    static Tween linear() { return {}; }
    static Tween stepped();
    static Tween eased(float easing);
    static Tween named(engine::tween::Curve curve);
    /// Control points (x1, y1) and (x2, y2); x values are clamped to 0..1 so the curve stays a function of time.
    /// The curve is sampled into `samples` (kCurveSamples + 1 floats), which must outlive every copy of the tween.
    static Tween curve(float x1, float y1, float x2, float y2, float* samples);

private:
    /// `apply` for the kinds other than linear, `t` already in 0..1.
    float shape(float t) const;
};

} // namespace skeleton
