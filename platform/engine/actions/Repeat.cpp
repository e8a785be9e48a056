/*
 * Repeats an inner action, either a set number of times or without end. The counted form maps its
 * overall progress to rounds and drives the inner action through update; the endless form passes
 * on time through step and restarts the inner action when it is done. Both check `target_` after
 * inner work, since that work may stop the outer action.
 */
#include "engine/actions/Repeat.h"

#include "engine/actions/ActionUtil.h"
#include "engine/base/Log.h"

#include <cmath>

namespace engine {

Repeat::Repeat(FiniteTimeAction* action, unsigned times)
    : ActionInterval(float(double(action->getDuration()) * times)), inner_(action), times_(times) {}

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    // Checked before construction, because the constructor reads the action's duration.
    if (!action) {
        logWarning("[actions] Repeat needs an action to repeat");
        return nullptr;
    }
    return detail::autoreleased(new Repeat(action, times));
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    innerStarted_ = false;
}

void Repeat::stop() {
    if (innerStarted_) {
        innerStarted_ = false;
        inner_->stop();
    }
    ActionInterval::stop();
}

void Repeat::update(float t) {
    // Progress counted in rounds: 2.25 means two rounds done and a quarter of the third.
    double rounds = double(t) * times_;
    // With 4 times and one round done, t = 0.6 is 2.4 rounds: round two gets update(1), round
    // three starts and gets update(0.4).
    while (target_ && completed_ < times_) {
        if (!innerStarted_) {
            innerStarted_ = true;
            inner_->startWithTarget(target_);
        }
        if (t < 1.0f && rounds < completed_ + 1.0) {
            inner_->update(float(rounds - completed_));
            return;
        }
        inner_->update(1.0f);
        if (!target_) {
            return; // the round's work stopped this action
        }
        // Cleared before the inner stop, so that a stop of this action from here on does not stop
        // the finished round again.
        innerStarted_ = false;
        ++completed_;
        inner_->stop();
    }
}

Repeat* Repeat::clone() const {
    return create(inner_->clone(), times_);
}

Repeat* Repeat::reverse() const {
    // Each round is reversed by itself; as all rounds are alike, their order needs no change.
    FiniteTimeAction* back = inner_->reverse();
    return back ? create(back, times_) : nullptr;
}

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) {
        logWarning("[actions] RepeatForever needs an action to repeat");
        return nullptr;
    }
    return detail::autoreleased(new RepeatForever(action));
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    inner_->stop();
    Action::stop();
}

void RepeatForever::step(float dt) {
    inner_->step(dt);
    float length = inner_->getDuration();
    // At most two passes: the carried-over time is reduced below one round first.
    for (int pass = 0; pass < 2 && target_ && inner_->isDone(); ++pass) {
        float over = inner_->getElapsed() - length;
        // Whole extra rounds are dropped, not run: with length 1 and 2.25 elapsed, 1.25 is left
        // over and the next round gets 0.25.
        if (length > 0.0f && over >= length) {
            over = std::fmod(over, length);
        }
        inner_->stop();
        inner_->startWithTarget(target_);
        if (over <= 0.0f || length <= 0.0f) {
            return; // a zero-length round runs once per frame
        }
        inner_->step(over);
    }
}

RepeatForever* RepeatForever::clone() const {
    return create(inner_->clone());
}

RepeatForever* RepeatForever::reverse() const {
    ActionInterval* back = inner_->reverse();
    return back ? create(back) : nullptr;
}

} // namespace engine
