#pragma once

namespace engine::tween {

/// Pure easing curves: each maps progress t in 0..1 to eased progress, with curve(0) = 0 and curve(1) = 1 exactly.
/// Values between may leave 0..1 (back, elastic). Shared by the easing actions and the animation runtimes; any
/// thread.
enum class Curve {
    Linear,
    RateIn,    ///< t^rate
    RateOut,   ///< t^(1/rate)
    RateInOut, ///< rate-in on the first half, mirrored on the second
    SineIn,
    SineOut,
    SineInOut,
    BackIn, ///< pulls back a little before moving (overshoot 1.70158)
    BackOut,
    BackInOut,
    QuarticIn,
    QuarticOut,
    QuarticInOut,
    ElasticIn, ///< param: period (0.3 is usual)
    ElasticOut,
    BounceIn,
    BounceOut,
};

float linear(float t);
float rateIn(float t, float rate);
float rateOut(float t, float rate);
float rateInOut(float t, float rate);
float sineIn(float t);
float sineOut(float t);
float sineInOut(float t);
float backIn(float t);
float backOut(float t);
float backInOut(float t);
float quarticIn(float t);
float quarticOut(float t);
float quarticInOut(float t);
float elasticIn(float t, float period);
float elasticOut(float t, float period);
float bounceIn(float t);
float bounceOut(float t);

/// `param` is the rate or the period for the curves that take one, ignored otherwise.
float apply(Curve curve, float t, float param);

/// The curve that retraces `curve` backwards in time (in <-> out; in-out curves are their own mirror).
constexpr Curve mirrored(Curve curve) {
    switch (curve) {
    case Curve::RateIn:
        return Curve::RateOut;
    case Curve::RateOut:
        return Curve::RateIn;
    case Curve::SineIn:
        return Curve::SineOut;
    case Curve::SineOut:
        return Curve::SineIn;
    case Curve::BackIn:
        return Curve::BackOut;
    case Curve::BackOut:
        return Curve::BackIn;
    case Curve::QuarticIn:
        return Curve::QuarticOut;
    case Curve::QuarticOut:
        return Curve::QuarticIn;
    case Curve::ElasticIn:
        return Curve::ElasticOut;
    case Curve::ElasticOut:
        return Curve::ElasticIn;
    case Curve::BounceIn:
        return Curve::BounceOut;
    case Curve::BounceOut:
        return Curve::BounceIn;
    default:
        return curve;
    }
}

} // namespace engine::tween
