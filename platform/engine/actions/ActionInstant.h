#pragma once

#include "engine/actions/Action.h"
#include "engine/math/Vec2.h"

namespace engine {

/// Base of actions that act once and take no time: the first step calls update(1), which does the work.
/// In a sequence or spawn an instant action fires exactly once, when its turn comes. Engine thread only.
class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override { return done_; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;

    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override { return nullptr; }

protected:
    ActionInstant() = default;

    bool done_ = false;
};

/// Makes the target visible. Autoreleased.
class Show : public ActionInstant {
public:
    static Show* create();
    void update(float t) override;
    Show* clone() const override;
    ActionInstant* reverse() const override; ///< a Hide
};

/// Makes the target invisible. Autoreleased.
class Hide : public ActionInstant {
public:
    static Hide* create();
    void update(float t) override;
    Hide* clone() const override;
    ActionInstant* reverse() const override; ///< a Show
};

/// Flips the target's visibility. Autoreleased.
class ToggleVisibility : public ActionInstant {
public:
    static ToggleVisibility* create();
    void update(float t) override;
    ToggleVisibility* clone() const override;
    ToggleVisibility* reverse() const override;
};

/// Removes the target from its parent, with or without cleanup (cleanup stops its actions, this one included).
/// Autoreleased.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    void update(float t) override;
    RemoveSelf* clone() const override;

protected:
    explicit RemoveSelf(bool cleanup) : cleanup_(cleanup) {}
    bool cleanup_;
};

/// Sets the target's position (points, parent space). Autoreleased.
class Place : public ActionInstant {
public:
    static Place* create(const Vec2& position);
    void update(float t) override;
    Place* clone() const override;

protected:
    explicit Place(const Vec2& position) : position_(position) {}
    Vec2 position_;
};

} // namespace engine
