#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/base/RefPtr.h"

#include <vector>

namespace engine {

/// Runs actions at the same time, all starting together; its duration is the longest child's. A shorter child ends
/// exactly when its own duration has passed; instant children fire on the first step. Children are retained.
/// Autoreleased.
class Spawn : public ActionInterval {
public:
    /// Null entries are skipped; an empty spawn does nothing.
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    template <typename... More> static Spawn* create(FiniteTimeAction* first, More... more) {
        return create(std::vector<FiniteTimeAction*>{first, more...});
    }
    static Spawn* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    Spawn* clone() const override;
    /// Each child reversed, shorter ones delayed so that they end with the spawn; null when a child has no reverse.
    Spawn* reverse() const override;

protected:
    explicit Spawn(std::vector<RefPtr<FiniteTimeAction>> actions);

    std::vector<RefPtr<FiniteTimeAction>> actions_;
    std::vector<bool> running_; ///< started and not yet ended, per child
};

} // namespace engine
