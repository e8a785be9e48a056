/*
 * Runs a callback when the action is updated, in one form without arguments and one that receives
 * the target node. Each action holds either a function object or a retained object with a member
 * function pointer; update ignores its progress value and passes straight to execute, which picks
 * whichever is set.
 */
#include "engine/actions/CallFunc.h"

#include "engine/actions/ActionUtil.h"
#include "engine/scene/Node.h"

namespace engine {

CallFunc* CallFunc::create(std::function<void()> function) {
    auto* action = new CallFunc();
    action->function_ = std::move(function);
    return detail::autoreleased(action);
}

CallFunc* CallFunc::create(Ref* selectorTarget, SEL_CallFunc selector) {
    auto* action = new CallFunc();
    action->selectorTarget_ = selectorTarget;
    action->selector_ = selector;
    return detail::autoreleased(action);
}

void CallFunc::execute() {
    // The function object takes precedence. An empty one with no selector pair makes the action do
    // nothing.
    if (function_) {
        // A copy: the call may remove this action and so destroy the stored function while it runs.
        auto function = function_;
        function();
    } else if (selectorTarget_ && selector_) {
        // The local reference keeps the receiver alive until its method returns, even if the call
        // destroys this action and drops the member reference.
        RefPtr<Ref> selectorTarget = selectorTarget_;
        (selectorTarget.get()->*selector_)();
    }
}

void CallFunc::update(float) {
    execute();
}

// Fills the members directly so that one path covers both forms; the copy shares the receiver and
// retains it too.
CallFunc* CallFunc::clone() const {
    auto* copy = new CallFunc();
    copy->function_ = function_;
    copy->selectorTarget_ = selectorTarget_;
    copy->selector_ = selector_;
    return detail::autoreleased(copy);
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> function) {
    auto* action = new CallFuncN();
    action->function_ = std::move(function);
    return detail::autoreleased(action);
}

CallFuncN* CallFuncN::create(Ref* selectorTarget, SEL_CallFuncN selector) {
    auto* action = new CallFuncN();
    action->selectorTarget_ = selectorTarget;
    action->selector_ = selector;
    return detail::autoreleased(action);
}

void CallFuncN::execute() {
    Node* node = target_;
    if (function_) {
        // Copied for the same reason as in CallFunc: the callback may destroy the action that
        // stores it.
        auto function = function_;
        function(node);
    } else if (selectorTarget_ && selector_) {
        RefPtr<Ref> selectorTarget = selectorTarget_;
        (selectorTarget.get()->*selector_)(node);
    }
}

void CallFuncN::update(float) {
    execute();
}

CallFuncN* CallFuncN::clone() const {
    auto* copy = new CallFuncN();
    copy->function_ = function_;
    copy->selectorTarget_ = selectorTarget_;
    copy->selector_ = selector_;
    return detail::autoreleased(copy);
}

} // namespace engine
