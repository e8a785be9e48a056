#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

/// Scales the target to the given X and Y factors over `duration` seconds; ends exactly on them. No reverse.
/// Autoreleased.
class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    ScaleTo* clone() const override;

protected:
    ScaleTo(float duration, float scaleX, float scaleY) : ActionInterval(duration), byX_(scaleX), byY_(scaleY) {}

    float byX_, byY_; ///< the end factors here; multipliers in ScaleBy
    float startX_ = 1.0f, startY_ = 1.0f;
    float endX_ = 1.0f, endY_ = 1.0f;
};

/// Multiplies the target's scale by the given factors over `duration` seconds. Autoreleased.
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float scale);
    static ScaleBy* create(float duration, float scaleX, float scaleY);

    void startWithTarget(Node* target) override;
    ScaleBy* clone() const override;
    /// Divides by the factors again; null when a factor is 0.
    ScaleBy* reverse() const override;

protected:
    using ScaleTo::ScaleTo;
};

} // namespace engine
