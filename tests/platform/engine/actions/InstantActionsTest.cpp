/*
 * Checks actions that take no time: visibility changes, placement and callbacks. They must do
 * nothing when started and take effect once on the first step, even one of zero length. Small
 * tables and counters record the effect, and reference counts show how long a callback keeps its
 * target alive.
 */
#include "ActionFixture.h"

#include "engine/actions/Actions.h"

#include <string>

namespace {

using namespace engine;
using actions_test::ActionFixture;

class InstantActions : public ActionFixture {};

/// A member-function callback target that records its calls.
class Listener : public Ref {
public:
    // The autorelease pool takes over the reference from new, so a caller that wants to keep the
    // listener must retain it or hold it in a RefPtr.
    static Listener* create() {
        auto* listener = new Listener();
        listener->autorelease();
        return listener;
    }
    void called() { ++calls; }
    void calledWith(Node* node) { lastNode = node; }
    int calls = 0;
    Node* lastNode = nullptr;
};

TEST_F(InstantActions, VisibilityAndPlaceActOnTheFirstStep) {
    struct Case {
        const char* name;
        FiniteTimeAction* action;
        bool visibleBefore, visibleAfter;
    };
    const Case cases[] = {
        {"Show", Show::create(), false, true},
        {"Hide", Hide::create(), true, false},
        {"ToggleOn", ToggleVisibility::create(), false, true},
        {"ToggleOff", ToggleVisibility::create(), true, false},
        {"HideReversed", Hide::create()->reverse(), false, true},
        {"ShowReversed", Show::create()->reverse(), true, false},
    };
    // The cases share one node, so each sets the starting visibility itself, and the check on
    // running() proves that nothing carries over into the next case.
    for (const Case& c : cases) {
        node_->setVisible(c.visibleBefore);
        run(c.action);
        EXPECT_EQ(node_->isVisible(), c.visibleBefore) << c.name << ": nothing happens before the step";
        step({0.0f});
        EXPECT_EQ(node_->isVisible(), c.visibleAfter) << c.name;
        EXPECT_EQ(running(), 0u);
    }
    run(Place::create(Vec2(7.5f, -2.0f)));
    step({1.0f / 60.0f});
    EXPECT_EQ(node_->getPosition(), Vec2(7.5f, -2.0f));
}

TEST_F(InstantActions, CallFuncFormsCallOnceAndPassTheNode) {
    RefPtr<Listener> listener = Listener::create();
    int functionCalls = 0;
    Node* passed = nullptr;
    run(CallFunc::create([&] { ++functionCalls; }));
    run(CallFunc::create(listener.get(), static_cast<SEL_CallFunc>(&Listener::called)));
    run(CallFuncN::create([&](Node* node) { passed = node; }));
    run(CallFuncN::create(listener.get(), static_cast<SEL_CallFuncN>(&Listener::calledWith)));
    // Two steps, because a callback that stayed active after the first would push the counters to
    // 2.
    step({0.5f, 0.5f});
    EXPECT_EQ(functionCalls, 1);
    EXPECT_EQ(listener->calls, 1);
    EXPECT_EQ(passed, node_.get());
    EXPECT_EQ(listener->lastNode, node_.get());
}

TEST_F(InstantActions, CallFuncRetainsItsSelectorTargetWhileItLives) {
    Listener* listener = Listener::create();
    // This reference is the test's own. The pool holds the other one, so the count starts at 2
    // here, rises to 3 with the action and to 4 with its clone.
    listener->retain();
    unsigned before = listener->getReferenceCount();
    RefPtr<CallFunc> call = CallFunc::create(listener, static_cast<SEL_CallFunc>(&Listener::called));
    EXPECT_EQ(listener->getReferenceCount(), before + 1);
    RefPtr<CallFunc> copy = call->clone();
    EXPECT_EQ(listener->getReferenceCount(), before + 2);
    call.reset();
    copy.reset();
    // Drops the pool's references to the listener, the action and the clone. The two actions then
    // die and give up their target, which leaves just the test's own reference.
    PoolManager::getInstance().getCurrentPool()->clear();
    EXPECT_EQ(listener->getReferenceCount(), 1u);
    listener->release();
}

TEST_F(InstantActions, CallFuncCloneCallsTheSameFunction) {
    int calls = 0;
    auto* call = CallFunc::create([&] { ++calls; });
    run(call);
    run(call->clone());
    step({0.0f});
    EXPECT_EQ(calls, 2);
}

} // namespace
