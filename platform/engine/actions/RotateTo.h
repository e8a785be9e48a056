#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

/// Turns the target to `degrees` (clockwise) over `duration` seconds the shorter way round (never more than 180
/// degrees); the rotation ends exactly at `degrees`. No reverse. Autoreleased.
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateTo* clone() const override;

protected:
    RotateTo(float duration, float degrees) : ActionInterval(duration), to_(degrees) {}

    float to_;
    float start_ = 0.0f; ///< the start, brought within half a turn of the goal
};

/// Turns the target by `degrees` (clockwise) over `duration` seconds; ends exactly at start + degrees.
/// Autoreleased.
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float degrees);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateBy* clone() const override;
    RotateBy* reverse() const override;

protected:
    RotateBy(float duration, float degrees) : ActionInterval(duration), by_(degrees) {}

    float by_;
    float start_ = 0.0f;
    float end_ = 0.0f;
};

} // namespace engine
