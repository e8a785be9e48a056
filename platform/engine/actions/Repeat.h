#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/base/RefPtr.h"

namespace engine {

/// Runs an action `times` times in a row (0 = not at all); duration = times x the inner duration. Each round is
/// restarted from the target's state at that moment, so a repeated move-by adds up. One large dt completes every
/// round it covers, each ending with update(1). The inner action is retained. Autoreleased.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    Repeat* clone() const override;
    Repeat* reverse() const override; ///< null when the inner action has no reverse

    FiniteTimeAction* getInnerAction() const { return inner_.get(); }
    unsigned getTimes() const { return times_; }

protected:
    Repeat(FiniteTimeAction* action, unsigned times);

    RefPtr<FiniteTimeAction> inner_;
    unsigned times_;
    unsigned completed_ = 0;
    bool innerStarted_ = false;
};

/// Runs an action again and again until removed; never done. Time left over when a round ends carries into the
/// next one. The inner action is retained. Autoreleased.
class RepeatForever : public Action {
public:
    static RepeatForever* create(ActionInterval* action);

    bool isDone() const override { return false; }
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override; ///< null when the inner action has no reverse

    ActionInterval* getInnerAction() const { return inner_.get(); }

protected:
    explicit RepeatForever(ActionInterval* action) : inner_(action) {}

    RefPtr<ActionInterval> inner_;
};

} // namespace engine
