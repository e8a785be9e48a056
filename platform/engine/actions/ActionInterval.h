#pragma once

#include "engine/actions/Action.h"

namespace engine {

/// Base of timed actions. `step(dt)` adds dt (seconds) to the elapsed time and calls `update` with
/// t = elapsed / duration clamped to 0..1; the action is done once elapsed >= duration, and its last update is
/// t = 1 exactly, so every timed action ends exactly on its end state whatever the dt sequence.
/// The first step after `startWithTarget` counts its whole dt: an action started during one frame moves by the
/// next frame's dt. A zero duration finishes on its first step with update(1). Engine thread only.
class ActionInterval : public FiniteTimeAction {
public:
    /// Seconds stepped since the start (0 before the first step).
    float getElapsed() const { return elapsed_; }

    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override { return nullptr; }

protected:
    /// Negative durations count as 0.
    explicit ActionInterval(float duration);

    float elapsed_ = 0.0f;
    bool firstTick_ = true;
};

/// Waits `duration` seconds and does nothing; used in sequences.
class DelayTime : public ActionInterval {
public:
    /// Autoreleased.
    static DelayTime* create(float duration);

    DelayTime* clone() const override;
    DelayTime* reverse() const override;

protected:
    explicit DelayTime(float duration) : ActionInterval(duration) {}
};

} // namespace engine
