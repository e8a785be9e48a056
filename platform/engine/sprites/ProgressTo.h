#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

class ProgressTimer;

/// Moves a ProgressTimer's percentage from its value at the start to `percentage` over `duration` seconds.
/// On any other target it does nothing (with a log line). Autoreleased.
class ProgressTo : public ActionInterval {
public:
    static ProgressTo* create(float duration, float percentage);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ProgressTo* clone() const override;

protected:
    ProgressTo(float duration, float percentage) : ActionInterval(duration), to_(percentage) {}
    float to_;
    float from_ = 0.0f;
    ProgressTimer* timer_ = nullptr;
};

/// Moves a ProgressTimer's percentage from `from` to `to` over `duration` seconds; reverse swaps them.
/// Autoreleased.
class ProgressFromTo : public ActionInterval {
public:
    static ProgressFromTo* create(float duration, float from, float to);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ProgressFromTo* clone() const override;
    ProgressFromTo* reverse() const override;

protected:
    ProgressFromTo(float duration, float from, float to) : ActionInterval(duration), from_(from), to_(to) {}
    float from_;
    float to_;
    ProgressTimer* timer_ = nullptr;
};

} // namespace engine
