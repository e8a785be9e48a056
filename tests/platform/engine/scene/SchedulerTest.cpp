/*
 * Drives the scheduler with chosen frame times and records which callbacks run, in which frame and
 * in what order. The Scheduler tests call update(dt) on an instance of their own, where a target
 * is just the address of a local int; the node and engine-thread tests step a HeadlessDirector
 * instead. Callbacks capture test locals by reference, so those locals have to live until the last
 * frame that can run them.
 */
#include "support/HeadlessDirector.h"

#include "engine/base/RefPtr.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using engine::RefPtr;
using engine::Scheduler;

// The RefPtr holds a reference of its own, so release() gives back the one that came with new;
// otherwise the scheduler would leak.
RefPtr<Scheduler> makeScheduler() {
    RefPtr<Scheduler> scheduler(new Scheduler());
    scheduler->release();
    return scheduler;
}

// Frame dts below are binary fractions, so the expected frames are exact.
struct TimerCase {
    const char* rule;
    float interval;
    unsigned repeat;
    // With a delay the first run is due at the delay itself, 1.0 s in the first case and not 1.5;
    // without one it is due after the first interval.
    float delay;
    std::vector<float> dts;
    std::vector<int> expectedFrames; // the frame of each run, in order
};

class TimerTiming : public ::testing::TestWithParam<TimerCase> {};

// The callback notes the current frame, so several runs in a long frame appear as repeated
// numbers: {1, 1, 1, 1} is four runs in the second frame.
TEST_P(TimerTiming, RunsExactlyAsConfigured) {
    const TimerCase& c = GetParam();
    RefPtr<Scheduler> scheduler = makeScheduler();
    int target = 0;
    int frame = 0;
    std::vector<int> runs;
    scheduler->schedule([&](float) { runs.push_back(frame); }, &target, c.interval, c.repeat, c.delay, false, "t");
    for (float dt : c.dts) {
        scheduler->update(dt);
        ++frame;
    }
    EXPECT_EQ(runs, c.expectedFrames) << c.rule;
    bool finite = c.repeat != Scheduler::RepeatForever;
    // A finite timer drops itself after repeat + 1 runs; a forever timer must still be scheduled
    // at the end.
    EXPECT_EQ(scheduler->isScheduled("t", &target), !(finite && runs.size() == c.repeat + 1)) << c.rule;
}

// Interval 0 means one run per frame however long the frame is, 2.0 s or 0 s alike. With a delay
// of 0.5 it starts in frame 1, where 0.25 + 0.25 reaches the delay.
INSTANTIATE_TEST_SUITE_P(
    UnevenFrames, TimerTiming,
    ::testing::Values(
        // elapsed after each frame: 0.25 0.875 1.0 1.375 1.625 1.75 2.25 3.25; runs due at 1.0 1.5 2.0
        TimerCase{"delay, then interval, 1 + repeat runs",
                  0.5f,
                  2,
                  1.0f,
                  {0.25f, 0.625f, 0.125f, 0.375f, 0.25f, 0.125f, 0.5f, 1.0f},
                  {2, 4, 6}},
        // elapsed: 0.125 1.125 1.625; runs due at 0.25 0.5 0.75 1.0
        TimerCase{"a long frame runs once per elapsed interval", 0.25f, 3, 0.0f, {0.125f, 1.0f, 0.5f}, {1, 1, 1, 1}},
        // elapsed: 0.375 0.75 1.125 1.5 1.875 2.25; runs due at 0.25 0.75 1.25 1.75 2.25
        TimerCase{"forever after a delay",
                  0.5f,
                  Scheduler::RepeatForever,
                  0.25f,
                  {0.375f, 0.375f, 0.375f, 0.375f, 0.375f, 0.375f},
                  {0, 1, 3, 4, 5}},
        TimerCase{"once after a delay", 0.0f, 0, 0.5f, {0.25f, 0.25f, 0.25f, 0.25f}, {1}},
        TimerCase{"interval 0 runs once per frame", 0.0f, 2, 0.0f, {0.25f, 2.0f, 0.0f, 0.25f}, {0, 1, 2}},
        TimerCase{"interval 0 after a delay",
                  0.0f,
                  Scheduler::RepeatForever,
                  0.5f,
                  {0.25f, 0.25f, 0.125f, 0.125f},
                  {1, 2, 3}}));

// Two frames add up to 0.25 s, two intervals, so 500 pairs give 1000 runs. Setting the elapsed
// time to zero at a run, instead of subtracting the interval, would lose time and end at 500 runs.
TEST(Scheduler, RemainderIsKeptSoRunsDoNotDrift) {
    RefPtr<Scheduler> scheduler = makeScheduler();
    int target = 0;
    int runs = 0;
    scheduler->schedule([&](float) { ++runs; }, &target, 0.125f, false, "t");
    for (int i = 0; i < 1000; ++i) {
        scheduler->update(i % 2 ? 0.1875f : 0.0625f); // 125 s in all
    }
    EXPECT_EQ(runs, 1000);
}

// The set of timers changes while the scheduler is running them. Timers of one target run in the
// order they were scheduled, so killer removes victim just before its turn in the same frame.
TEST(Scheduler, UnschedulingFromInsideCallbacks) {
    RefPtr<Scheduler> scheduler = makeScheduler();
    int target = 0;
    std::vector<std::string> calls;
    scheduler->schedule(
        [&](float) {
            calls.push_back("self");
            scheduler->unschedule("self", &target);
        },
        &target, 0.0f, false, "self");
    // Repeat 0 makes this a single run, so the second frame does not schedule newcomer again.
    scheduler->schedule(
        [&](float) {
            calls.push_back("killer");
            scheduler->unschedule("victim", &target);
            scheduler->schedule([&](float) { calls.push_back("newcomer"); }, &target, 0.0f, false, "newcomer");
        },
        &target, 0.0f, 0, 0.0f, false, "killer");
    scheduler->schedule([&](float) { calls.push_back("victim"); }, &target, 0.0f, false, "victim");

    scheduler->update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "killer"})) << "the victim never runs; the newcomer waits";
    calls.clear();
    scheduler->update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"newcomer"}));
    EXPECT_FALSE(scheduler->isScheduled("self", &target));
}

// a:1 takes away a:2, still due in this frame, and a's update for the next one. b keeps its timer
// although the key is the same, since keys count per target.
TEST(Scheduler, CallbackThatUnschedulesAllOfItsTarget) {
    RefPtr<Scheduler> scheduler = makeScheduler();
    int a = 0, b = 0;
    std::vector<std::string> calls;
    scheduler->scheduleUpdate(&a, 0, false, [&](float) { calls.push_back("a:update"); });
    scheduler->schedule(
        [&](float) {
            calls.push_back("a:1");
            scheduler->unscheduleAllForTarget(&a);
        },
        &a, 0.0f, false, "1");
    scheduler->schedule([&](float) { calls.push_back("a:2"); }, &a, 0.0f, false, "2");
    scheduler->schedule([&](float) { calls.push_back("b"); }, &b, 0.0f, false, "1");
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:update", "a:1", "b", "b"}));
}

// Paused time is not caught up: a stays at 0.75 s through five frames and needs 0.25 s more. b,
// with the same key and interval, gets 5.75 s and so five runs.
TEST(Scheduler, PauseAndResumePerTargetKeepProgress) {
    RefPtr<Scheduler> scheduler = makeScheduler();
    int a = 0, b = 0;
    int runsA = 0, runsB = 0, updatesA = 0;
    scheduler->schedule([&](float) { ++runsA; }, &a, 1.0f, false, "t");
    scheduler->scheduleUpdate(&a, 0, false, [&](float) { ++updatesA; });
    scheduler->schedule([&](float) { ++runsB; }, &b, 1.0f, false, "t");
    scheduler->update(0.75f);
    scheduler->pauseTarget(&a);
    EXPECT_TRUE(scheduler->isTargetPaused(&a));
    for (int i = 0; i < 5; ++i) {
        scheduler->update(1.0f);
    }
    EXPECT_EQ(runsA, 0);
    EXPECT_EQ(updatesA, 1);
    EXPECT_EQ(runsB, 5);
    scheduler->resumeTarget(&a);
    scheduler->update(0.25f);
    EXPECT_EQ(runsA, 1) << "0.75 s before the pause + 0.25 s after it";
    EXPECT_EQ(updatesA, 2);
}

// The paused flag counts for a target that is new to the scheduler, as a is. b was paused before
// it had a timer, and that pause wins over the false passed later.
TEST(Scheduler, PausedStateOfANewTargetAndOfAKnownOne) {
    RefPtr<Scheduler> scheduler = makeScheduler();
    int a = 0, b = 0, runs = 0;
    scheduler->schedule([&](float) { ++runs; }, &a, 0.0f, true, "t");
    scheduler->update(0.1f);
    EXPECT_EQ(runs, 0) << "scheduled paused";
    scheduler->pauseTarget(&b);
    scheduler->schedule([&](float) { ++runs; }, &b, 0.0f, false, "t");
    scheduler->update(0.1f);
    EXPECT_EQ(runs, 0) << "a paused target stays paused whatever the new timer says";
    scheduler->resumeTarget(&a);
    scheduler->resumeTarget(&b);
    scheduler->update(0.1f);
    EXPECT_EQ(runs, 2);
}

TEST(Scheduler, TargetsThatComeAndGoStartUnpausedWhateverCameBefore) {
    // Nodes leaving and entering the scene pause and resume all the time; the states they leave behind are reused
    // for the next targets and must not carry anything over.
    RefPtr<Scheduler> scheduler = makeScheduler();
    int targets[100] = {};
    for (int round = 0; round < 3; ++round) {
        for (int& target : targets) {
            scheduler->pauseTarget(&target);
        }
        for (int& target : targets) {
            EXPECT_TRUE(scheduler->isTargetPaused(&target));
            scheduler->resumeTarget(&target);
        }
    }
    int fresh = 0, runs = 0;
    EXPECT_FALSE(scheduler->isTargetPaused(&fresh));
    scheduler->schedule([&](float) { ++runs; }, &fresh, 0.0f, false, "t");
    scheduler->update(0.1f);
    EXPECT_EQ(runs, 1);
    scheduler->pauseTarget(&fresh);
    scheduler->unscheduleAllForTarget(&fresh);
    EXPECT_FALSE(scheduler->isTargetPaused(&fresh)) << "unscheduling everything forgets the pause";
    scheduler->schedule([&](float) { ++runs; }, &targets[0], 0.0f, false, "t");
    scheduler->update(0.1f);
    EXPECT_EQ(runs, 2) << "a target resumed long ago runs";
}

// Updates run from the lowest priority up, equal ones in the order of scheduling, and timers
// follow, even one scheduled first. t[0] owns both the system update and the timer, so
// unscheduleAll() below chooses by priority, not by target.
TEST(Scheduler, UpdatesRunInPriorityOrderBeforeTimers) {
    RefPtr<Scheduler> scheduler = makeScheduler();
    int t[5] = {};
    std::vector<std::string> calls;
    scheduler->schedule([&](float) { calls.push_back("timer"); }, &t[0], 0.0f, false, "t");
    scheduler->scheduleUpdate(&t[1], 5, false, [&](float) { calls.push_back("5"); });
    scheduler->scheduleUpdate(&t[2], -3, false, [&](float) { calls.push_back("-3 first"); });
    scheduler->scheduleUpdate(&t[3], 0, false, [&](float) { calls.push_back("0"); });
    scheduler->scheduleUpdate(&t[4], -3, false, [&](float) { calls.push_back("-3 second"); });
    scheduler->scheduleUpdate(&t[0], Scheduler::PrioritySystem, false, [&](float) { calls.push_back("system"); });
    scheduler->update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"system", "-3 first", "-3 second", "0", "5", "timer"}));

    calls.clear();
    scheduler->unscheduleAll();
    scheduler->update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"system"})) << "unscheduleAll keeps the engine's own update";
}

// A target has at most one update: the same priority again adds no second entry, and another
// priority moves the entry. A duplicate would repeat its number in calls.
TEST(Scheduler, EachTargetKeepsOneUpdateWhateverIsScheduledAndDroppedAroundIt) {
    RefPtr<Scheduler> scheduler = makeScheduler();
    int targets[6] = {};
    std::vector<int> calls;
    const auto scheduleAt = [&](int i, int priority) {
        // i is copied because the parameter is gone by the time the callback runs.
        scheduler->scheduleUpdate(&targets[i], priority, false, [&calls, i](float) { calls.push_back(i); });
    };
    for (int i = 0; i < 6; ++i) {
        scheduleAt(i, 0);
    }
    scheduleAt(2, 0); // the same priority again: nothing changes
    scheduler->pauseTarget(&targets[3]);
    scheduleAt(3, -1); // a new priority moves it, still paused
    scheduleAt(4, 1);
    scheduler->unscheduleUpdate(&targets[1]);
    scheduler->schedule([&](float) { calls.push_back(50); }, &targets[5], 0.0f, false, "t");
    scheduler->unscheduleAllForTarget(&targets[5]); // its update and its timer
    scheduler->update(0.1f);
    EXPECT_EQ(calls, (std::vector<int>{0, 2, 4}));
    // Paused still counts as scheduled, which is why 3 is missing from calls but found here.
    EXPECT_TRUE(scheduler->isUpdateScheduled(&targets[3]));
    EXPECT_FALSE(scheduler->isUpdateScheduled(&targets[1]));
    EXPECT_FALSE(scheduler->isUpdateScheduled(&targets[5]));

    calls.clear();
    scheduler->resumeTarget(&targets[3]);
    scheduleAt(1, 0); // dropped targets come back at the end of their priority
    scheduler->update(0.1f);
    EXPECT_EQ(calls, (std::vector<int>{3, 0, 2, 1, 4}));
}

// dt is scaled before the callbacks see it: 1.0 s becomes 0.5 s, so the 1.0 s timer needs two
// frames.
TEST(Scheduler, TimeScaleStretchesTime) {
    RefPtr<Scheduler> scheduler = makeScheduler();
    int target = 0, runs = 0;
    float updateDt = 0.0f;
    scheduler->schedule([&](float) { ++runs; }, &target, 1.0f, false, "t");
    scheduler->scheduleUpdate(&target, 0, false, [&](float dt) { updateDt = dt; });
    scheduler->setTimeScale(0.5f);
    scheduler->update(1.0f);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(updateDt, 0.5f);
    scheduler->update(1.0f);
    EXPECT_EQ(runs, 1);
}

class Ticker : public engine::Node {
public:
    static Ticker* create() {
        auto* t = new Ticker();
        t->autorelease();
        return t;
    }
    void tick(float) { ++ticks; }
    void update(float) override { ++updates; }
    int ticks = 0;
    int updates = 0;
};

TEST(NodeScheduling, MemberFunctionTimersAndUpdateRunOnlyWhileRunning) {
    testing_support::HeadlessDirector harness;
    RefPtr<Ticker> node = Ticker::create();
    // A pointer to a Ticker member does not convert to a base-class one by itself, hence the cast.
    // The same value later identifies the timer in isScheduled() and unschedule().
    auto tick = static_cast<engine::SEL_SCHEDULE>(&Ticker::tick);
    node->schedule(tick, 0.5f);
    node->scheduleUpdate();
    EXPECT_TRUE(node->isScheduled(tick));
    harness.advance(1.0f, 0.25f);
    EXPECT_EQ(node->ticks, 0) << "not in a running scene";
    EXPECT_EQ(node->updates, 0);

    harness.scene()->addChild(node.get());
    harness.advance(1.0f, 0.25f);
    EXPECT_EQ(node->ticks, 2);
    EXPECT_EQ(node->updates, 4);

    // The paused second adds nothing; the 0.5 s after resume() bring the third tick and two more
    // updates, 4 + 2 = 6.
    node->pause();
    harness.advance(1.0f, 0.25f);
    node->resume();
    harness.advance(0.5f, 0.25f);
    EXPECT_EQ(node->ticks, 3);

    node->unschedule(tick);
    node->unscheduleUpdate();
    harness.advance(1.0f, 0.25f);
    EXPECT_EQ(node->ticks, 3);
    EXPECT_EQ(node->updates, 6);
}

// The one-shot receives the 0.5 s it waited, not the 0.125 s of the frame it ran in. The other
// timer runs 1 + 3 times, at 0.25, 0.5, 0.75 and 1.0 s.
TEST(NodeScheduling, ScheduleOnceAndKeyedTimers) {
    testing_support::HeadlessDirector harness;
    engine::Node* node = engine::Node::create();
    harness.scene()->addChild(node);
    std::vector<float> onceDts;
    int every = 0;
    node->scheduleOnce([&](float dt) { onceDts.push_back(dt); }, 0.5f, "once");
    node->schedule([&](float) { ++every; }, 0.25f, 3, 0.0f, "every");
    harness.advance(2.0f, 0.125f);
    EXPECT_EQ(onceDts, std::vector<float>{0.5f});
    EXPECT_EQ(every, 4);
    EXPECT_FALSE(node->isScheduled("once"));
    EXPECT_FALSE(node->isScheduled("every"));
}

TEST(NodeScheduling, DestroyedNodeLeavesNoTimerBehind) {
    testing_support::HeadlessDirector harness;
    int runs = 0;
    {
        RefPtr<engine::Node> node = engine::Node::create();
        harness.scene()->addChild(node.get());
        node->schedule([&](float) { ++runs; }, "t");
        harness.step();
        // The RefPtr keeps the node alive after its removal, so resume() has a live object to act
        // on until the closing brace gives it up.
        node->removeFromParentAndCleanup(false);
        node->resume(); // even a resumed node that dies must not leave its timer running
    }
    harness.step();
    harness.step();
    EXPECT_EQ(runs, 1);
}

// Queueing happens on the worker, but the functions run on the test's thread during step(), so the
// two vectors need no lock. join() makes sure all 100 are queued before that frame.
TEST(PerformInEngineThread, RunsQueuedFunctionsInOrderOnTheEngineThreadNextFrame) {
    testing_support::HeadlessDirector harness;
    Scheduler* scheduler = harness.director()->getScheduler();
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            scheduler->performFunctionInEngineThread([&order, &threads, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        }
    });
    worker.join();
    EXPECT_TRUE(order.empty()) << "nothing runs before the next frame";
    harness.step();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
        EXPECT_EQ(threads[static_cast<size_t>(i)], std::this_thread::get_id());
    }
}

// Without this rule a function that queues itself again would keep one frame from ending. The
// inner lambda may outlive the outer one, since its reference is bound to the test's own calls.
TEST(PerformInEngineThread, FunctionsQueuedWhileTheQueueRunsWaitForTheNextFrame) {
    testing_support::HeadlessDirector harness;
    Scheduler* scheduler = harness.director()->getScheduler();
    std::vector<std::string> calls;
    scheduler->performFunctionInEngineThread([&] {
        calls.push_back("first");
        scheduler->performFunctionInEngineThread([&] { calls.push_back("second"); });
    });
    harness.step();
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    harness.step();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

} // namespace
