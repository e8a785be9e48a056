/*
 * Converts the overall progress into elapsed seconds and gives every running child its own
 * progress from that one clock. All children start in startWithTarget, and a flag per child
 * records which are still running. Update clears the flag when a child finishes, so later updates
 * skip it and stop ends only the rest.
 */
#include "engine/actions/Spawn.h"

#include "engine/actions/ActionUtil.h"
#include "engine/actions/Sequence.h"

#include <algorithm>

namespace engine {

Spawn::Spawn(std::vector<RefPtr<FiniteTimeAction>> actions)
    : ActionInterval(0.0f), actions_(std::move(actions)), running_(actions_.size(), false) {
    for (const auto& action : actions_) {
        duration_ = std::max(duration_, action->getDuration());
    }
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<RefPtr<FiniteTimeAction>> children;
    for (FiniteTimeAction* action : actions) {
        if (action) {
            children.emplace_back(action);
        }
    }
    return detail::autoreleased(new Spawn(std::move(children)));
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    return create({first, second});
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    for (size_t i = 0; i < actions_.size(); ++i) {
        running_[i] = true;
        actions_[i]->startWithTarget(target);
    }
}

void Spawn::stop() {
    for (size_t i = 0; i < actions_.size(); ++i) {
        // Clearing the flag first means a nested stop passes over this child.
        if (running_[i]) {
            running_[i] = false;
            actions_[i]->stop();
        }
    }
    ActionInterval::stop();
}

void Spawn::update(float t) {
    double now = double(t) * duration_;
    for (size_t i = 0; i < actions_.size() && target_; ++i) {
        if (!running_[i]) {
            continue;
        }
        FiniteTimeAction* child = actions_[i].get();
        double length = child->getDuration();
        // In a 4 s spawn at t = 0.5, now = 2: a 4 s child gets 0.5, while a 1 s child falls
        // through and is finished. The length test keeps instant children out of the division.
        if (t < 1.0f && length > 0.0 && now < length) {
            child->update(float(now / length));
            continue;
        }
        child->update(1.0f);
        // The child's work may have stopped this spawn, and with it the children.
        if (!target_) {
            return;
        }
        running_[i] = false;
        child->stop();
    }
}

Spawn* Spawn::clone() const {
    std::vector<FiniteTimeAction*> copies;
    for (const auto& action : actions_) {
        copies.push_back(action->clone());
    }
    return create(copies);
}

Spawn* Spawn::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    for (const auto& action : actions_) {
        FiniteTimeAction* back = action->reverse();
        if (!back) {
            return nullptr;
        }
        // A 1 s child in a 3 s spawn has lead = 2, so its reverse waits 2 s and ends with the
        // longest one. A child that fills the spawn needs no delay.
        float lead = duration_ - back->getDuration();
        reversed.push_back(lead > 0.0f ? Sequence::create(DelayTime::create(lead), back) : back);
    }
    return create(reversed);
}

} // namespace engine
