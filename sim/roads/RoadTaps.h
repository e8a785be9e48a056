#pragma once

#include "engine/math/Vec2.h"

#include <optional>

namespace engine {
class Node;
}

namespace sim {

/// A finger on the surface as the host reports it, for roads that tap what the app shows. A tap goes down in one
/// frame and up in the next, so the app sees it as a person's tap; a drag moves in between. Engine thread only.
class RoadTaps {
public:
    /// The centre of `node`'s box in design points, when it and every ancestor is visible.
    static std::optional<engine::Vec2> centreOf(const engine::Node* node);

    /// Starts a tap at `point` (design points); false while a gesture is under way.
    bool tap(const engine::Vec2& point);
    /// Starts a drag from `from` to `to` over `frames` moves.
    bool drag(const engine::Vec2& from, const engine::Vec2& to, int frames);
    /// Call once per frame, before the frame is stepped: sends the gesture's next report.
    void beforeFrame();
    bool busy() const { return phase_ != Phase::Idle; }

private:
    enum class Phase { Idle, Down, Moving };

    static void report(int which, const engine::Vec2& point);

    Phase phase_ = Phase::Idle;
    engine::Vec2 from_;
    engine::Vec2 to_;
    int moves_ = 0;
    int moved_ = 0;
};

} // namespace sim
