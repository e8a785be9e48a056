#pragma once

#include "engine/actions/ActionInstant.h"
#include "engine/base/RefPtr.h"

#include <functional>

namespace engine {

/// Calls a function once. Either a function object, or a (target, member function) pair whose target is retained
/// while the action lives. The call may add or remove actions, this one included. Autoreleased.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> function);
    static CallFunc* create(Ref* selectorTarget, SEL_CallFunc selector);

    /// Runs the call now (what update does).
    virtual void execute();
    void update(float t) override;
    CallFunc* clone() const override;

protected:
    CallFunc() = default;

    std::function<void()> function_;
    RefPtr<Ref> selectorTarget_;
    SEL_CallFunc selector_ = nullptr;
};

/// Calls a function with the action's target node once; function object or retained (target, member function).
/// Autoreleased.
class CallFuncN : public ActionInstant {
public:
    static CallFuncN* create(std::function<void(Node*)> function);
    static CallFuncN* create(Ref* selectorTarget, SEL_CallFuncN selector);

    virtual void execute();
    void update(float t) override;
    CallFuncN* clone() const override;

protected:
    CallFuncN() = default;

    std::function<void(Node*)> function_;
    RefPtr<Ref> selectorTarget_;
    SEL_CallFuncN selector_ = nullptr;
};

} // namespace engine
