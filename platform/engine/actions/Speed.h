#pragma once

#include "engine/actions/Action.h"
#include "engine/base/RefPtr.h"

namespace engine {

/// Runs an action faster or slower: every dt is multiplied by the speed (1 = as authored, 0.5 = half speed, 0 =
/// frozen). Wraps any action, repeat-forever included; done when the inner action is. The inner action is
/// retained. Autoreleased.
class Speed : public Action {
public:
    static Speed* create(Action* action, float speed);

    bool isDone() const override { return inner_->isDone(); }
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;

    Speed* clone() const override;
    Speed* reverse() const override; ///< null when the inner action has no reverse

    float getSpeed() const { return speed_; }
    /// May be changed while running; negative values count as 0.
    void setSpeed(float speed);
    Action* getInnerAction() const { return inner_.get(); }

protected:
    Speed(Action* action, float speed) : inner_(action) { setSpeed(speed); }

    RefPtr<Action> inner_;
    float speed_ = 1.0f;
};

} // namespace engine
