/*
 * Forwards start, stop and progress to an inner action, bending the progress through a curve
 * before the inner action sees it.
 */
#include "engine/actions/ActionEase.h"

#include "engine/base/Log.h"

namespace engine {

// Reads the duration from action, so the create functions must call canEase first to refuse null.
ActionEase::ActionEase(ActionInterval* action, tween::Curve curve, float parameter)
    : ActionInterval(action->getDuration()), inner_(action), curve_(curve), parameter_(parameter) {}

bool ActionEase::canEase(const ActionInterval* action) {
    if (!action) {
        logWarning("[actions] an easing needs an action to ease");
        return false;
    }
    return true;
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void ActionEase::stop() {
    inner_->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    inner_->update(tween::apply(curve_, t, parameter_));
}

} // namespace engine
