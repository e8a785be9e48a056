#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/math/Vec2.h"

namespace engine {

/// Moves the target by `delta` points (parent space) over `duration` seconds, from where it is at the start; ends
/// exactly at start + delta. A node's position belongs to one running move at a time (the last writer wins).
/// Autoreleased.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    MoveBy* clone() const override;
    MoveBy* reverse() const override;

protected:
    MoveBy(float duration, const Vec2& delta) : ActionInterval(duration), delta_(delta) {}

    Vec2 delta_;
    Vec2 start_;
    Vec2 end_;
};

/// Moves the target to `position` points (parent space); ends exactly there. No reverse. Autoreleased.
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);

    void startWithTarget(Node* target) override;
    MoveTo* clone() const override;
    MoveTo* reverse() const override { return nullptr; }

protected:
    MoveTo(float duration, const Vec2& position) : MoveBy(duration, Vec2()), position_(position) {}

    Vec2 position_;
};

} // namespace engine
