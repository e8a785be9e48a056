#pragma once

#include "engine/events/EventKeyboard.h"
#include "engine/events/Touch.h"
#include "engine/math/Vec2.h"

namespace testing_support {

class HeadlessDirector;

/// Feeds touches and keys into the director's event dispatcher as the view would, in design coordinates
/// (points, origin bottom-left). Each call queues its input and then steps one frame of 1/60 s, so listeners
/// have run when it returns; with auto-step off, calls only queue and the test steps when it wants (several
/// inputs then reach the listeners in one frame, in the order queued). Engine thread only.
class InputInjector {
public:
    explicit InputInjector(HeadlessDirector& headless) : headless_(headless) {}

    void setAutoStep(bool autoStep) { autoStep_ = autoStep; }
    bool isAutoStep() const { return autoStep_; }

    /// Began, then ended at the same point (two frames with auto-step).
    void tap(const engine::Vec2& point, int id = 0);
    /// Began at `from`, `steps` moves evenly spaced up to `to` (at least one), ended at `to`.
    void drag(const engine::Vec2& from, const engine::Vec2& to, int steps = 5, int id = 0);

    void touchBegin(const engine::Vec2& point, int id = 0) { touch(engine::TouchPhase::Began, point, id); }
    void touchMove(const engine::Vec2& point, int id = 0) { touch(engine::TouchPhase::Moved, point, id); }
    void touchEnd(const engine::Vec2& point, int id = 0) { touch(engine::TouchPhase::Ended, point, id); }
    void touchCancel(const engine::Vec2& point, int id = 0) { touch(engine::TouchPhase::Cancelled, point, id); }

    void pressKey(engine::EventKeyboard::KeyCode code) { key(code, true); }
    void releaseKey(engine::EventKeyboard::KeyCode code) { key(code, false); }

private:
    void touch(engine::TouchPhase phase, const engine::Vec2& point, int id);
    void key(engine::EventKeyboard::KeyCode code, bool pressed);
    void afterInput();

    HeadlessDirector& headless_;
    bool autoStep_ = true;
};

} // namespace testing_support
