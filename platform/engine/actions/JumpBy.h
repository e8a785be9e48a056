#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/math/Vec2.h"

namespace engine {

/// Moves the target by `delta` points in `jumps` parabolic hops of `height` points over `duration` seconds; ends
/// exactly at start + delta. Autoreleased.
class JumpBy : public ActionInterval {
public:
    static JumpBy* create(float duration, const Vec2& delta, float height, unsigned jumps);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    JumpBy* clone() const override;
    JumpBy* reverse() const override;

protected:
    JumpBy(float duration, const Vec2& delta, float height, unsigned jumps)
        : ActionInterval(duration), delta_(delta), height_(height), jumps_(jumps) {}

    Vec2 delta_;
    float height_;
    unsigned jumps_;
    Vec2 start_;
    Vec2 end_;
};

/// Jumps the target to `position` (parent space); ends exactly there. No reverse. Autoreleased.
class JumpTo : public JumpBy {
public:
    static JumpTo* create(float duration, const Vec2& position, float height, unsigned jumps);

    void startWithTarget(Node* target) override;
    JumpTo* clone() const override;
    JumpTo* reverse() const override { return nullptr; }

protected:
    JumpTo(float duration, const Vec2& position, float height, unsigned jumps)
        : JumpBy(duration, Vec2(), height, jumps), position_(position) {}

    Vec2 position_;
};

} // namespace engine
