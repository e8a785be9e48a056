#pragma once

#include "engine/base/Ref.h"

namespace engine {

class Node;

/// Base of all actions. An action is started on a target by the action manager, stepped once per frame with the
/// frame's dt (seconds) and removed when done. Engine thread only.
class Action : public Ref {
public:
    static constexpr int InvalidTag = -1;

    /// A fresh copy, not started; autoreleased.
    virtual Action* clone() const = 0;
    /// The reversed action, autoreleased; null when the action has no reverse.
    virtual Action* reverse() const { return nullptr; }

    virtual bool isDone() const { return true; }
    /// Called once before the first step; the target is not retained (the action manager keys by it).
    virtual void startWithTarget(Node* target);
    /// Called when the action ends or is removed; the target is forgotten.
    virtual void stop();
    /// Advances by `dt` seconds.
    virtual void step(float dt);
    /// Applies progress `t` in 0..1 (1 = the end state exactly).
    virtual void update(float t);

    Node* getTarget() const { return target_; }
    void setTarget(Node* target) { target_ = target; }
    Node* getOriginalTarget() const { return originalTarget_; }
    void setOriginalTarget(Node* target) { originalTarget_ = target; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Action() = default;

    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;
    int tag_ = InvalidTag;
};

/// An action with a duration in seconds.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void setDuration(float seconds) { duration_ = seconds; }

    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override { return nullptr; }

protected:
    FiniteTimeAction() = default;

    float duration_ = 0.0f;
};

} // namespace engine
