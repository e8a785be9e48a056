#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/base/RefPtr.h"

#include <cstddef>
#include <vector>

namespace engine {

/// Runs actions one after another; its duration is the sum of theirs. Each child gets exactly its share of the
/// time: a child ends (update(1), then stop) as soon as the sequence's time passes its end, so one large dt runs
/// every child that it covers, in order, and instant children fire exactly once. Eased time that goes backwards
/// stays within the current child. Children are retained. Autoreleased.
class Sequence : public ActionInterval {
public:
    /// Null entries are skipped (a trailing null, as some callers write, is harmless); an empty sequence does
    /// nothing and is done on its first step.
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    template <typename... More> static Sequence* create(FiniteTimeAction* first, More... more) {
        return create(std::vector<FiniteTimeAction*>{first, more...});
    }
    static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    Sequence* clone() const override;
    /// The reversed children in reverse order; null when a child has no reverse.
    Sequence* reverse() const override;

    const std::vector<RefPtr<FiniteTimeAction>>& getActions() const { return actions_; }

protected:
    explicit Sequence(std::vector<RefPtr<FiniteTimeAction>> actions);

    std::vector<RefPtr<FiniteTimeAction>> actions_;
    std::vector<double> ends_; ///< end time of each child, seconds from the sequence's start
    size_t current_ = 0;       ///< the child that runs now; actions_.size() once all are done
    bool currentStarted_ = false;
};

} // namespace engine
