/*
 * Plays one finger gesture at a time, spread over engine frames. `drag` only stores the gesture,
 * `tap` is a drag without moves, and each `beforeFrame` call then sends one touch event until the
 * finger is up. A gesture with n moves therefore takes n + 2 calls, and a new one is refused until
 * then.
 */
#include "sim/roads/RoadTaps.h"

#include "engine/app/AppRunner.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/scene/Node.h"

namespace sim {
namespace {

enum Report { kBegin, kMove, kEnd };

} // namespace

std::optional<engine::Vec2> RoadTaps::centreOf(const engine::Node* node) {
    // A hidden ancestor hides the node too, so the whole chain is checked. A null node skips the
    // loop and is caught after it.
    for (const engine::Node* n = node; n; n = n->getParent()) {
        if (!n->isVisible()) {
            return std::nullopt;
        }
    }
    if (!node) {
        return std::nullopt;
    }
    const engine::Size size = node->getContentSize();
    return node->convertToWorldSpace(engine::Vec2(size.width * 0.5f, size.height * 0.5f));
}

bool RoadTaps::tap(const engine::Vec2& point) {
    return drag(point, point, 0);
}

bool RoadTaps::drag(const engine::Vec2& from, const engine::Vec2& to, int frames) {
    if (busy()) {
        return false;
    }
    from_ = from;
    to_ = to;
    moves_ = frames;
    moved_ = 0;
    phase_ = Phase::Down;
    return true;
}

void RoadTaps::beforeFrame() {
    switch (phase_) {
    case Phase::Idle:
        return;
    case Phase::Down:
        report(kBegin, from_);
        phase_ = Phase::Moving;
        return;
    case Phase::Moving:
        if (moved_ < moves_) {
            ++moved_;
            // Counted from 1, so four moves land at 0.25, 0.5, 0.75 and 1, the last exactly on the
            // target.
            const float t = static_cast<float>(moved_) / static_cast<float>(moves_);
            report(kMove, from_ + (to_ - from_) * t);
            return;
        }
        report(kEnd, to_);
        phase_ = Phase::Idle;
        return;
    }
}

// Design points to the surface's pixels (top-left origin), as the host reports a finger.
void RoadTaps::report(int which, const engine::Vec2& point) {
    const engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    // Without a view the event is dropped, yet the gesture still advances.
    if (!view) {
        return;
    }
    const engine::Vec2 frame = view->convertDesignToFrame(point);
    const float x = frame.x;
    const float y = frame.y;
    const int id = 0;
    switch (which) {
    case kBegin:
        engine::AppRunner::touchBegin(id, x, y);
        break;
    case kMove:
        engine::AppRunner::touchesMove(1, &id, &x, &y);
        break;
    default:
        engine::AppRunner::touchEnd(id, x, y);
        break;
    }
}

} // namespace sim
