/*
 * Passes start, stop and step on to one wrapped action, changing only the time step: at speed 0.5,
 * a dt of 0.02 reaches it as 0.01.
 */
#include "engine/actions/Speed.h"

#include "engine/actions/ActionUtil.h"
#include "engine/base/Log.h"

#include <algorithm>

namespace engine {

Speed* Speed::create(Action* action, float speed) {
    if (!action) {
        logWarning("[actions] Speed needs an action to run");
        return nullptr;
    }
    return detail::autoreleased(new Speed(action, speed));
}

void Speed::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void Speed::stop() {
    inner_->stop();
    Action::stop();
}

void Speed::step(float dt) {
    inner_->step(dt * speed_);
}

void Speed::setSpeed(float speed) {
    // The constructor comes through here too, so speed_ is never negative and inner time cannot
    // run backwards.
    speed_ = std::max(speed, 0.0f);
}

Speed* Speed::clone() const {
    return create(inner_->clone(), speed_);
}

Speed* Speed::reverse() const {
    Action* back = inner_->reverse();
    return back ? create(back, speed_) : nullptr;
}

} // namespace engine
