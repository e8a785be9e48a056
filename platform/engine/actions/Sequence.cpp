/*
 * Turns the overall progress t back into seconds and hands each child its own share of them,
 * strictly in order. Starting the sequence only rewinds its position; update starts a child when
 * its turn comes, feeds it local progress, finishes it and moves on. The position is kept between
 * updates, so stop can end just the child that is running.
 */
#include "engine/actions/Sequence.h"

#include "engine/actions/ActionUtil.h"

namespace engine {

Sequence::Sequence(std::vector<RefPtr<FiniteTimeAction>> actions) : ActionInterval(0.0f), actions_(std::move(actions)) {
    // Child boundaries are summed in double so that a long sequence splits its time exactly.
    double end = 0.0;
    for (const auto& action : actions_) {
        end += action->getDuration();
        ends_.push_back(end);
    }
    duration_ = float(end);
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<RefPtr<FiniteTimeAction>> children;
    for (FiniteTimeAction* action : actions) {
        if (action) {
            children.emplace_back(action);
        }
    }
    return detail::autoreleased(new Sequence(std::move(children)));
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    return create({first, second});
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
}

void Sequence::stop() {
    // The flag is cleared before the child stops, so a nested stop of this sequence cannot stop
    // the same child twice.
    if (currentStarted_ && current_ < actions_.size()) {
        currentStarted_ = false;
        actions_[current_]->stop();
    }
    ActionInterval::stop();
}

void Sequence::update(float t) {
    double now = double(t) * duration_;
    while (target_ && current_ < actions_.size()) {
        FiniteTimeAction* child = actions_[current_].get();
        if (!currentStarted_) {
            currentStarted_ = true;
            child->startWithTarget(target_);
        }
        double end = ends_[current_];
        double length = child->getDuration();
        // With children of 1 s and 3 s, t = 0.5 gives now = 2: the first child is finished and the
        // second gets (2 - (4 - 3)) / 3 = 0.33. At t = 1 the time test is bypassed, so rounding in
        // duration_ cannot leave the last child unfinished.
        if (t < 1.0f && now < end) {
            if (length > 0.0) {
                child->update(float((now - (end - length)) / length));
            }
            return;
        }
        child->update(1.0f);
        // The child's work may have stopped this sequence (its target removed, or all its actions).
        if (!target_) {
            return;
        }
        currentStarted_ = false;
        ++current_;
        child->stop();
    }
}

Sequence* Sequence::clone() const {
    std::vector<FiniteTimeAction*> copies;
    for (const auto& action : actions_) {
        copies.push_back(action->clone());
    }
    return create(copies);
}

Sequence* Sequence::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
        FiniteTimeAction* action = (*it)->reverse();
        if (!action) {
            return nullptr;
        }
        reversed.push_back(action);
    }
    return create(reversed);
}

} // namespace engine
