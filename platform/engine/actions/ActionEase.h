#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/actions/Tween.h"
#include "engine/base/RefPtr.h"

namespace engine {

/// Runs an inner timed action with its progress passed through an easing curve (see Tween.h); same duration.
/// Curves are exact at 0 and 1, so an eased action still ends exactly on its end state. The inner action is
/// retained. Engine thread only.
class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    ActionInterval* getInnerAction() const { return inner_.get(); }
    tween::Curve getCurve() const { return curve_; }
    /// The rate or period of the curves that take one.
    float getParameter() const { return parameter_; }

    ActionEase* clone() const override = 0;
    /// The reversed inner action under the opposite curve (in <-> out, in-out kept; for sine, back, quartic and
    /// bounce this retraces the eased path exactly); null when the inner action has no reverse.
    ActionEase* reverse() const override = 0;

protected:
    ActionEase(ActionInterval* action, tween::Curve curve, float parameter);
    /// False, with a log line, for a null action.
    static bool canEase(const ActionInterval* action);

    RefPtr<ActionInterval> inner_;
    tween::Curve curve_;
    float parameter_;
};

/// One easing class per curve, so call sites read as the curve they use: `EaseSineIn::create(move)`.
/// `create` returns null (with a log line) for a null action; the result is autoreleased.
template <tween::Curve C> class EaseCurve final : public ActionEase {
public:
    static EaseCurve* create(ActionInterval* action) {
        if (!canEase(action)) {
            return nullptr;
        }
        auto* ease = new EaseCurve(action);
        ease->autorelease();
        return ease;
    }
    EaseCurve* clone() const override { return create(inner_->clone()); }
    ActionEase* reverse() const override {
        ActionInterval* back = inner_->reverse();
        return back ? EaseCurve<tween::mirrored(C)>::create(back) : nullptr;
    }

private:
    explicit EaseCurve(ActionInterval* action) : ActionEase(action, C, 0.0f) {}
};

/// Curves with a rate (t^rate and friends) or a period (elastic).
template <tween::Curve C> class EaseWithParameter final : public ActionEase {
public:
    static EaseWithParameter* create(ActionInterval* action, float parameter) {
        if (!canEase(action)) {
            return nullptr;
        }
        auto* ease = new EaseWithParameter(action, parameter);
        ease->autorelease();
        return ease;
    }
    EaseWithParameter* clone() const override { return create(inner_->clone(), parameter_); }
    ActionEase* reverse() const override {
        ActionInterval* back = inner_->reverse();
        return back ? EaseWithParameter<tween::mirrored(C)>::create(back, parameter_) : nullptr;
    }

private:
    EaseWithParameter(ActionInterval* action, float parameter) : ActionEase(action, C, parameter) {}
};

using EaseIn = EaseWithParameter<tween::Curve::RateIn>;
using EaseOut = EaseWithParameter<tween::Curve::RateOut>;
using EaseInOut = EaseWithParameter<tween::Curve::RateInOut>;
using EaseSineIn = EaseCurve<tween::Curve::SineIn>;
using EaseSineOut = EaseCurve<tween::Curve::SineOut>;
using EaseSineInOut = EaseCurve<tween::Curve::SineInOut>;
using EaseBackIn = EaseCurve<tween::Curve::BackIn>;
using EaseBackOut = EaseCurve<tween::Curve::BackOut>;
using EaseBackInOut = EaseCurve<tween::Curve::BackInOut>;
using EaseQuarticIn = EaseCurve<tween::Curve::QuarticIn>;
using EaseQuarticOut = EaseCurve<tween::Curve::QuarticOut>;
using EaseQuarticInOut = EaseCurve<tween::Curve::QuarticInOut>;
using EaseElasticIn = EaseWithParameter<tween::Curve::ElasticIn>;   ///< period; 0.3 is usual
using EaseElasticOut = EaseWithParameter<tween::Curve::ElasticOut>; ///< period; 0.3 is usual
using EaseBounceIn = EaseCurve<tween::Curve::BounceIn>;
using EaseBounceOut = EaseCurve<tween::Curve::BounceOut>;

} // namespace engine
