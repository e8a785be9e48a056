/*
 * Turns gestures and key presses into events queued on the director's dispatcher. Gestures break
 * down into single touches, and touches and keys both finish in afterInput, which decides whether
 * a frame runs at once.
 */
#include "support/InputInjector.h"

#include "engine/events/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "support/HeadlessDirector.h"

#include <algorithm>

namespace testing_support {

void InputInjector::tap(const engine::Vec2& point, int id) {
    touchBegin(point, id);
    touchEnd(point, id);
}

void InputInjector::drag(const engine::Vec2& from, const engine::Vec2& to, int steps, int id) {
    // A count of zero or less becomes one move. From (0, 0) to (8, 0) in 4 steps, the moves land
    // at x = 2, 4, 6 and 8.
    steps = std::max(steps, 1);
    touchBegin(from, id);
    for (int i = 1; i <= steps; ++i) {
        // The last move lands exactly on `to`, whatever the rounding of the steps before it.
        touchMove(i == steps ? to : engine::Vec2::lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)),
                  id);
    }
    touchEnd(to, id);
}

void InputInjector::touch(engine::TouchPhase phase, const engine::Vec2& point, int id) {
    headless_.director()->getEventDispatcher()->queueTouches(phase, {engine::TouchPoint{id, point}});
    afterInput();
}

void InputInjector::key(engine::EventKeyboard::KeyCode code, bool pressed) {
    headless_.director()->getEventDispatcher()->queueKey(code, pressed);
    afterInput();
}

void InputInjector::afterInput() {
    if (autoStep_) {
        headless_.step();
    }
}

} // namespace testing_support
