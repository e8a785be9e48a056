/*
 * Pins down how the action manager starts, steps, pauses and removes actions, including changes
 * made while it is walking its list. The fixture tests add counting probes to a private manager,
 * advance time by hand and compare exact numbers of starts, updates and stops, so the order in
 * which actions are added matters. A table of cases applies one change each from inside a probe's
 * update. The last tests go through real nodes and a headless director, because a node's own
 * action calls use the director's manager and not the private one.
 */
#include "ActionFixture.h"

#include "engine/actions/Actions.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "support/HeadlessDirector.h"

#include <functional>
#include <string>

namespace {

using namespace engine;
using actions_test::ActionFixture;

/// Counts what the manager does to it; `onUpdate` runs inside its step.
class ProbeAction : public ActionInterval {
public:
    // The new probe belongs to the autorelease pool; a test that reads its counters later holds it
    // in a `RefPtr`.
    static ProbeAction* create(float duration) {
        auto* probe = new ProbeAction(duration);
        probe->autorelease();
        return probe;
    }
    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        ++starts;
    }
    void stop() override {
        ++stops;
        ActionInterval::stop();
    }
    // Ignores the progress value, as only the number of calls matters. Nothing of the probe is
    // touched after the hook, which may remove the probe from the manager.
    void update(float) override {
        ++updates;
        if (onUpdate) {
            onUpdate();
        }
    }
    // Copies the duration only: the clone starts with zero counters and no hook.
    ProbeAction* clone() const override { return create(duration_); }

    int starts = 0, stops = 0, updates = 0;
    std::function<void()> onUpdate;

private:
    explicit ProbeAction(float duration) : ActionInterval(duration) {}
};

class ActionManagerFixture : public ActionFixture {
public: // table cases reach into the fixture
    // The default of 10 seconds is longer than the time any test lets such a probe run, so it ends
    // only by being removed.
    ProbeAction* probe(float duration = 10.0f, int tag = Action::InvalidTag) {
        ProbeAction* p = ProbeAction::create(duration);
        p->setTag(tag);
        return p;
    }
    // A second target, to show that an operation on `node_` leaves other targets alone.
    RefPtr<Node> other_ = Node::create();
};

TEST_F(ActionManagerFixture, StartsOnAddStepsEachFrameAndStopsWhenDone) {
    RefPtr<ProbeAction> p = probe(0.5f);
    run(p.get());
    EXPECT_EQ(p->starts, 1);
    EXPECT_EQ(p->getTarget(), node_.get());
    // Two steps of 0.25 add up to exactly 0.5 in binary, so the second one finishes the action.
    // The third must no longer reach it, and the count of updates stays at 2.
    step({0.25f});
    EXPECT_EQ(p->updates, 1);
    step({0.25f});
    EXPECT_EQ(p->stops, 1);
    EXPECT_EQ(p->getTarget(), nullptr);
    EXPECT_EQ(running(), 0u);
    step({0.25f});
    EXPECT_EQ(p->updates, 2);
}

TEST_F(ActionManagerFixture, CountsRunningActionsPerTargetAndOverall) {
    run(probe());
    run(probe());
    run(probe(0.1f));
    run(probe(), other_.get());
    EXPECT_EQ(running(), 3u);
    EXPECT_EQ(running(other_.get()), 1u);
    EXPECT_EQ(manager_->getNumberOfRunningActions(), 4u);
    // Only the 0.1 second probe ends within this step, so the target's count falls from 3 to 2 and
    // the total from 4 to 3.
    step({0.2f});
    EXPECT_EQ(running(), 2u);
    EXPECT_EQ(manager_->getNumberOfRunningActions(), 3u);
}

TEST_F(ActionManagerFixture, RefusesNullArgumentsAndAnActionAlreadyRunning) {
    RefPtr<ProbeAction> p = probe();
    run(p.get());
    // The second `run` passes the same action again; it must neither add an entry nor restart the
    // action, so `starts` stays 1.
    run(p.get());
    manager_->addAction(nullptr, node_.get(), false);
    manager_->addAction(probe(), nullptr, false);
    EXPECT_EQ(running(), 1u);
    EXPECT_EQ(p->starts, 1);
}

TEST_F(ActionManagerFixture, PausedTargetsWaitAndResumeWhereTheyWere) {
    RefPtr<ProbeAction> mine = probe(), theirs = probe();
    run(mine.get());
    run(theirs.get(), other_.get());
    manager_->pauseTarget(node_.get());
    EXPECT_TRUE(manager_->isTargetPaused(node_.get()));
    EXPECT_FALSE(manager_->isTargetPaused(other_.get()));
    step({0.1f, 0.1f});
    EXPECT_EQ(mine->updates, 0);
    EXPECT_EQ(theirs->updates, 2);
    manager_->resumeTarget(node_.get());
    step({0.1f});
    EXPECT_EQ(mine->updates, 1);
    // Time spent paused is not made up: three steps of 0.1 have passed, but the elapsed time is
    // 0.1 and not 0.3.
    EXPECT_FLOAT_EQ(mine->getElapsed(), 0.1f);
}

TEST_F(ActionManagerFixture, PausedFlagOfAddActionAppliesToATargetWithoutActions) {
    RefPtr<ProbeAction> first = probe(), second = probe();
    // The flag counts here because this is the target's first action. The `false` of the second
    // call must not wake the target.
    manager_->addAction(first.get(), node_.get(), true);
    EXPECT_TRUE(manager_->isTargetPaused(node_.get()));
    manager_->addAction(second.get(), node_.get(), false);
    EXPECT_TRUE(manager_->isTargetPaused(node_.get())) << "a target with actions keeps its state";
    step({0.1f});
    EXPECT_EQ(first->updates + second->updates, 0);
    manager_->pauseTarget(other_.get()); // no actions: no effect
    EXPECT_FALSE(manager_->isTargetPaused(other_.get()));
}

TEST_F(ActionManagerFixture, PauseAllAndResumeTheSameTargets) {
    RefPtr<ProbeAction> a = probe(), b = probe();
    run(a.get());
    run(b.get(), other_.get());
    // `other_` is paused beforehand, so it must be missing from the returned list. Resuming just
    // that list then leaves it paused: `a` gets one update from the second step and `b` none.
    manager_->pauseTarget(other_.get());
    std::vector<Node*> paused = manager_->pauseAllRunningActions();
    ASSERT_EQ(paused.size(), 1u) << "only targets that were running";
    EXPECT_EQ(paused[0], node_.get());
    step({0.1f});
    manager_->resumeTargets(paused);
    step({0.1f});
    EXPECT_EQ(a->updates, 1);
    EXPECT_EQ(b->updates, 0);
}

TEST_F(ActionManagerFixture, RemovesByActionTagTargetAndAllStoppingEach) {
    // `t1` and `t2` share tag 7 on the same target, so the order of adding decides which one is
    // found first. `o` has that tag on the other target and must survive removals aimed at
    // `node_`.
    RefPtr<ProbeAction> t1 = probe(10, 7), t2 = probe(10, 7), t3 = probe(10, 8), o = probe(10, 7);
    run(t1.get());
    run(t2.get());
    run(t3.get());
    run(o.get(), other_.get());
    EXPECT_EQ(manager_->getActionByTag(7, node_.get()), t1.get());
    EXPECT_EQ(manager_->getActionByTag(9, node_.get()), nullptr);

    manager_->removeActionByTag(7, node_.get());
    EXPECT_EQ(t1->stops, 1);
    EXPECT_EQ(manager_->getActionByTag(7, node_.get()), t2.get()) << "only the first with the tag";

    // A stopped action may be run again. Tag 7 is now on `t2` and `t1`, so removing all with that
    // tag leaves only `t3` on `node_`.
    run(t1.get());
    manager_->removeAllActionsByTag(7, node_.get());
    EXPECT_EQ(running(), 1u);
    EXPECT_EQ(running(other_.get()), 1u) << "other targets keep their tagged actions";

    manager_->removeAction(t3.get());
    EXPECT_EQ(t3->stops, 1);
    EXPECT_EQ(running(), 0u);

    run(probe());
    // Clearing `other_` must not touch the probe just added to `node_`.
    manager_->removeAllActionsFromTarget(other_.get());
    EXPECT_EQ(o->stops, 1);
    EXPECT_EQ(running(), 1u);
    manager_->removeAllActions();
    EXPECT_EQ(manager_->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionManagerFixture, InvalidTagIsRefused) {
    // This probe itself carries `InvalidTag`, so a plain comparison of tags would find it and
    // remove it. The calls below must refuse the tag instead.
    run(probe());
    manager_->removeActionByTag(Action::InvalidTag, node_.get());
    manager_->removeAllActionsByTag(Action::InvalidTag, node_.get());
    EXPECT_EQ(manager_->getActionByTag(Action::InvalidTag, node_.get()), nullptr);
    EXPECT_EQ(running(), 1u);
}

// --- changes from inside a step -------------------------------------------------------------------------------

struct InsideStepCase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    std::string name;
    /// Runs inside the first probe's step; gets the fixture and the three probes (two on node_, one on other_).
    std::function<void(ActionManagerFixture&, ProbeAction*, ProbeAction*, ProbeAction*)> change;
    int firstUpdates, secondUpdates, otherUpdates; ///< after two updates
    size_t runningAfter;                           ///< over all targets
};

class ChangeInsideStep : public ActionManagerFixture, public ::testing::WithParamInterface<InsideStepCase> {};

// `first` and `second` share `node_`, and `third` is on `other_`. The change happens in the first
// update, before `second` and `third` have had their turn, so their counts show whether it already
// applies to the rest of that update.
TEST_P(ChangeInsideStep, IsSafeAndTakesEffectAtOnce) {
    const InsideStepCase& c = GetParam();
    RefPtr<ProbeAction> first = probe(), second = probe(), third = probe();
    // other_ joins first so that it is walked after node_ only if node_ comes first: run node_ first.
    run(first.get());
    run(second.get());
    run(third.get(), other_.get());
    // `first` may be updated again in the second step. Without this flag `AddToItsTarget` would
    // add a second probe and end with 5 running actions instead of 4.
    bool done = false;
    first->onUpdate = [&] {
        if (!done) {
            done = true;
            c.change(*this, first.get(), second.get(), third.get());
        }
    };
    step({0.1f, 0.1f});
    EXPECT_EQ(first->updates, c.firstUpdates);
    EXPECT_EQ(second->updates, c.secondUpdates);
    EXPECT_EQ(third->updates, c.otherUpdates);
    EXPECT_EQ(manager_->getNumberOfRunningActions(), c.runningAfter);
    // An action removed during its own update must not be stopped a second time when the walk
    // returns to it.
    EXPECT_LE(first->stops, 1);
}

// The numbers are the updates of `first`, `second` and `third`, then the actions left. In
// `RemoveTheNextOne`, `second` loses its turn in the very same update and stays at 0, while the
// other two get both updates: 2, 0, 2 and two left. In `PauseItsTarget`, `first` finishes its
// current update and then waits with `second`: 1, 0, 2, but still three running, since paused
// actions are counted.
INSTANTIATE_TEST_SUITE_P(
    Changes, ChangeInsideStep,
    ::testing::Values(
        InsideStepCase{"RemoveItself", [](auto& f, auto* first, auto*, auto*) { f.manager_->removeAction(first); }, 1,
                       2, 2, 2},
        InsideStepCase{"RemoveTheNextOne",
                       [](auto& f, auto*, auto* second, auto*) { f.manager_->removeAction(second); }, 2, 0, 2, 2},
        InsideStepCase{"RemoveAllOfItsTarget",
                       [](auto& f, auto*, auto*, auto*) { f.manager_->removeAllActionsFromTarget(f.node_.get()); }, 1,
                       0, 2, 1},
        InsideStepCase{"RemoveAnotherTarget",
                       [](auto& f, auto*, auto*, auto*) { f.manager_->removeAllActionsFromTarget(f.other_.get()); }, 2,
                       2, 0, 2},
        InsideStepCase{"RemoveEverything", [](auto& f, auto*, auto*, auto*) { f.manager_->removeAllActions(); }, 1, 0,
                       0, 0},
        InsideStepCase{"AddToItsTarget", [](auto& f, auto*, auto*, auto*) { f.run(f.probe()); }, 2, 2, 2, 4},
        InsideStepCase{"AddToANewTarget",
                       [](auto& f, auto*, auto*, auto*) {
                           // The new target exists only for this case, so its action is removed
                           // again before the callback ends and the total returns to 3.
                           RefPtr<Node> fresh = Node::create();
                           f.run(f.probe(), fresh.get());
                           f.manager_->removeAllActionsFromTarget(fresh.get());
                       },
                       2, 2, 2, 3},
        InsideStepCase{"PauseItsTarget", [](auto& f, auto*, auto*, auto*) { f.manager_->pauseTarget(f.node_.get()); },
                       1, 0, 2, 3},
        InsideStepCase{"RemoveAndReaddItself",
                       [](auto& f, auto* first, auto*, auto*) {
                           // The probe added again must not get a second turn in the current
                           // update. Its two updates are the one making the change and the one in
                           // the next step.
                           f.manager_->removeAction(first);
                           f.run(first);
                       },
                       2, 2, 2, 3}),
    [](const ::testing::TestParamInfo<InsideStepCase>& info) { return info.param.name; });

TEST_F(ActionManagerFixture, ActionAddedDuringAnUpdateTakesItsFirstStepInTheNext) {
    RefPtr<ProbeAction> late = probe();
    // The call is instant and sits on `node_`, so `late` joins `other_` before that target is
    // walked. It must still wait for the next update, and its elapsed time is then 0.1, not 0.2.
    run(CallFunc::create([&] { run(late.get(), other_.get()); }));
    run(probe(), other_.get()); // other_ is walked after node_ in the same update
    step({0.1f});
    EXPECT_EQ(late->updates, 0);
    step({0.1f});
    EXPECT_EQ(late->updates, 1);
    EXPECT_FLOAT_EQ(late->getElapsed(), 0.1f);
}

// The second call removes the sequence while it is running, so neither the next call nor the move
// may follow.
TEST_F(ActionManagerFixture, CallbackThatRemovesItsSequenceEndsTheSequenceThere) {
    std::string log;
    auto* sequence = Sequence::create(CallFunc::create([&] { log += 'a'; }),
                                      CallFunc::create([&] { manager_->removeAllActionsFromTarget(node_.get()); }),
                                      CallFunc::create([&] { log += 'b'; }), MoveBy::create(1.0f, Vec2(5, 5)));
    node_->setPosition(0, 0);
    run(sequence);
    // The same from deeper inside: a sequence within a spawn clears the whole manager while the
    // spawn's other child is a move.
    run(Spawn::create(Sequence::create(CallFunc::create([&] { manager_->removeAllActions(); })),
                      MoveBy::create(1.0f, Vec2(1, 1))),
        other_.get());
    // One step of 10 seconds would be enough for the whole sequence. If it went on after the
    // removal, the log would read "ab" and the node would stand at (5, 5).
    step({10.0f, 10.0f});
    EXPECT_EQ(log, "a");
    EXPECT_EQ(node_->getPosition(), Vec2(0, 0));
    EXPECT_EQ(manager_->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionManagerFixture, StoppingAnActionTwiceIsHarmless) {
    RefPtr<ProbeAction> p = probe(0.1f);
    p->setTag(3);
    run(p.get());
    // The step of 0.2 outlasts the 0.1 second action, so the hook removes it in the same update
    // that completes it. Both paths lead to a stop, but only one may happen.
    p->onUpdate = [&] { manager_->removeActionByTag(3, node_.get()); };
    step({0.2f}); // done and removed in the same step
    EXPECT_EQ(p->stops, 1);
    EXPECT_EQ(running(), 0u);
}

// --- through nodes and the director ---------------------------------------------------------------------------

TEST(ActionManagerWithDirector, NodesRunPauseAndStopTheirActionsThroughTheDirector) {
    testing_support::HeadlessDirector headless;
    RefPtr<Node> node = Node::create();
    node->setPosition(0, 0);
    node->runAction(MoveTo::create(1.0f, Vec2(100, 0)));
    Action* tagged = node->runAction(RepeatForever::create(RotateBy::create(1.0f, 90.0f)));
    tagged->setTag(5);
    headless.step(0.5f);
    EXPECT_EQ(node->getPositionX(), 0.0f) << "a node outside a running scene waits";

    // Joining the running scene sets the waiting actions going. The half second before it did not
    // count, so the next half second brings the one-second move to x = 50, not to its end.
    headless.scene()->addChild(node.get());
    EXPECT_EQ(node->getNumberOfRunningActions(), 2u);
    headless.advance(0.5f, 0.25f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50.0f);
    node->pause();
    headless.advance(1.0f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50.0f);
    node->resume();
    headless.advance(0.5f, 0.1f);
    // Compared exactly: a finished move must land on its end position however the steps add up.
    // Only the endless rotation is left after that.
    EXPECT_EQ(node->getPositionX(), 100.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(node->getActionByTag(5), tagged);
    node->stopActionByTag(5);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST(ActionManagerWithDirector, RemoveSelfInsideASequenceTakesTheNodeAndItsActionsAway) {
    testing_support::HeadlessDirector headless;
    bool after = false;
    // A plain pointer is enough while the scene holds the node. Once the step has removed it, the
    // test no longer touches it and asks the scene and the manager instead.
    Node* node = Node::create();
    headless.scene()->addChild(node);
    node->runAction(
        Sequence::create(DelayTime::create(0.1f), RemoveSelf::create(), CallFunc::create([&] { after = true; })));
    node->runAction(MoveBy::create(5.0f, Vec2(1, 1)));
    // One second goes well past the 0.1 second delay, so the removal and the last call fall into
    // the same step. Only the cleanup keeps `after` false, and it also takes away the five-second
    // move.
    headless.step(1.0f);
    EXPECT_EQ(headless.scene()->getChildrenCount(), 0u);
    EXPECT_FALSE(after) << "cleanup stopped the sequence";
    EXPECT_EQ(headless.director()->getActionManager()->getNumberOfRunningActions(), 0u);
}

TEST(ActionManagerWithDirector, RemoveSelfWithoutCleanupKeepsTheActionsOfARetainedNode) {
    testing_support::HeadlessDirector headless;
    // The `RefPtr` keeps the node alive once the scene has let go of it, so its actions can still
    // be counted.
    RefPtr<Node> node = Node::create();
    headless.scene()->addChild(node.get());
    // Passing `false` removes the node without cleanup, so the sequence stays with the manager
    // with its move still to be done, and the count is 1.
    node->runAction(Sequence::create(RemoveSelf::create(false), MoveBy::create(1.0f, Vec2(10, 0))));
    headless.step(0.1f);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

} // namespace
