/*
 * The life of a touch is followed from its first phase to its last: which listeners are offered
 * it, who claims it, who gets the later phases and when it is forgotten. A listener claims by
 * returning true from onTouchBegan, and from then on the dispatcher remembers the claim per touch
 * id. Input goes into a queue that a frame step empties; the injector steps by itself unless
 * setAutoStep(false) was called, whereas touches queued directly on the dispatcher need an
 * explicit step(). Expected results are mostly strings taken from the recorder, where "#3" is the
 * touch id.
 */
#include "EventSceneTest.h"

#include "engine/base/Log.h"

namespace events_test {
namespace {

using engine::EventListenerTouchOneByOne;
using engine::TouchPhase;
using engine::Vec2;

using TouchDispatch = EventSceneTest;

// The back listener claims without swallowing in each case, so only the front one's two flags
// change the result.
struct SwallowCase {
    const char* name;
    bool frontClaims;
    bool frontSwallows;
    const char* expected;
};

TEST_F(TouchDispatch, SwallowedTouchNeverReachesListenersBelow) {
    // Swallowing needs a claim: in the third case front returns false, so its flag has no effect,
    // back is offered the touch and back alone receives the end.
    const SwallowCase cases[] = {
        {"claimed and swallowed", true, true, "front began #0, front ended #0"},
        {"claimed, not swallowed", true, false, "front began #0, back began #0, front ended #0, back ended #0"},
        {"refused by a swallower", false, true, "front began #0, back began #0, back ended #0"},
    };
    for (const SwallowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Only listeners are removed here. The nodes of earlier cases stay in the scene, but
        // without listeners they receive nothing.
        dispatcher()->removeAllEventListeners();
        engine::Node* back = addNode(scene(), 0, "back");
        engine::Node* front = addNode(scene(), 1, "front");
        dispatcher()->addEventListenerWithSceneGraphPriority(recorder().touchListener("back"), back);
        dispatcher()->addEventListenerWithSceneGraphPriority(
            recorder().touchListener("front", c.frontClaims, c.frontSwallows), front);

        input().tap(Vec2(10, 10));
        EXPECT_EQ(recorder().take(), c.expected);
    }
}

TEST_F(TouchDispatch, OnlyTheClaimerReceivesLaterPhases) {
    engine::Node* node = addNode(scene(), 0, "node");
    // A refusal does not end the offer: the touch goes on to the claimer, and since that one does
    // not swallow, "late" is asked as well.
    dispatcher()->addEventListenerWithFixedPriority(recorder().touchListener("refuser", false), -1);
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder().touchListener("claimer"), node);
    dispatcher()->addEventListenerWithFixedPriority(recorder().touchListener("late", false), 1);

    // Two steps give two moved phases between began and ended, and both reach the claimer alone.
    input().drag(Vec2(0, 0), Vec2(30, 0), 2);
    EXPECT_EQ(recorder().take(), "refuser began #0, claimer began #0, late began #0, claimer moved #0, "
                                 "claimer moved #0, claimer ended #0");
    input().touchBegin(Vec2(1, 1), 3);
    input().touchCancel(Vec2(1, 1), 3);
    EXPECT_EQ(recorder().take(), "refuser began #3, claimer began #3, late began #3, claimer cancelled #3");
    // Cancelling closes a touch just as ending does, so nothing remains active.
    EXPECT_EQ(dispatcher()->getActiveTouchCount(), 0u);
}

TEST_F(TouchDispatch, SimultaneousTouchesAreTrackedPerId) {
    // Each listener claims the touches on its own half of the screen.
    struct Seen {
        std::vector<std::string> lines;
    } left, right;
    // Seen is captured by reference, so left and right must outlive the input below.
    auto halfListener = [](Seen& seen, bool wantsLeft) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [&seen, wantsLeft](engine::Touch* t, engine::Event*) {
            // At x 150 the test 150 < 100 is false: the left listener wants true and refuses, the
            // right one wants false and claims. The left one swallows too, but a refused touch
            // still passes on.
            return (t->getLocation().x < 100) == wantsLeft;
        };
        listener->onTouchMoved = [&seen](engine::Touch* t, engine::Event*) {
            seen.lines.push_back("moved #" + std::to_string(t->getId()) + " to " +
                                 std::to_string(static_cast<int>(t->getLocation().y)) + " from " +
                                 std::to_string(static_cast<int>(t->getPreviousLocation().y)));
        };
        listener->onTouchEnded = [&seen](engine::Touch* t, engine::Event*) {
            seen.lines.push_back("ended #" + std::to_string(t->getId()) + " started at " +
                                 std::to_string(static_cast<int>(t->getStartLocation().y)));
        };
        return listener;
    };
    dispatcher()->addEventListenerWithFixedPriority(halfListener(left, true), -1);
    dispatcher()->addEventListenerWithFixedPriority(halfListener(right, false), 1);

    // The two touches are interleaved on purpose. Touch 2 moves in between, yet touch 1 still
    // reports 15 from 10 and then 18 from 15, so previous and start positions must be kept per id.
    input().touchBegin(Vec2(50, 10), 1);
    input().touchBegin(Vec2(150, 20), 2);
    input().touchMove(Vec2(150, 25), 2);
    input().touchMove(Vec2(50, 15), 1);
    input().touchEnd(Vec2(150, 30), 2);
    input().touchMove(Vec2(50, 18), 1);
    input().touchEnd(Vec2(50, 19), 1);

    EXPECT_EQ(left.lines,
              (std::vector<std::string>{"moved #1 to 15 from 10", "moved #1 to 18 from 15", "ended #1 started at 10"}));
    EXPECT_EQ(right.lines, (std::vector<std::string>{"moved #2 to 25 from 20", "ended #2 started at 20"}));
}

TEST_F(TouchDispatch, SeveralTouchesInOneEventAreOfferedOneByOne) {
    dispatcher()->addEventListenerWithFixedPriority(recorder().touchListener("a", true, true), -1);
    dispatcher()->addEventListenerWithFixedPriority(recorder().touchListener("b"), 1);
    // One call carries two touches, and each is offered and claimed separately. Listener a
    // swallows both, so b is never asked.
    dispatcher()->queueTouches(TouchPhase::Began, {{4, Vec2(1, 1)}, {5, Vec2(2, 2)}});
    dispatcher()->queueTouches(TouchPhase::Ended, {{4, Vec2(1, 1)}, {5, Vec2(2, 2)}});
    step();
    EXPECT_EQ(recorder().take(), "a began #4, a began #5, a ended #4, a ended #5");
}

TEST_F(TouchDispatch, LiveSwallowFlagAppliesFromTheNextPhase) {
    engine::Node* back = addNode(scene(), 0, "back");
    engine::Node* front = addNode(scene(), 1, "front");
    auto* frontListener = recorder().touchListener("front");
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder().touchListener("back"), back);
    dispatcher()->addEventListenerWithSceneGraphPriority(frontListener, front);

    input().touchBegin(Vec2(5, 5));
    // Both listeners have already claimed the touch. From the next phase on front keeps it to
    // itself, so back gets neither the move nor the end despite its claim.
    frontListener->setSwallowTouches(true);
    input().touchMove(Vec2(6, 6));
    input().touchEnd(Vec2(6, 6));
    EXPECT_EQ(recorder().take(), "front began #0, back began #0, front moved #0, front ended #0");

    input().tap(Vec2(5, 5));
    EXPECT_EQ(recorder().take(), "front began #0, front ended #0");
    // Between touches the change shows from the next began, and back is offered the tap again.
    frontListener->setSwallowTouches(false);
    input().tap(Vec2(5, 5));
    EXPECT_EQ(recorder().take(), "front began #0, back began #0, front ended #0, back ended #0");
}

TEST_F(TouchDispatch, StopPropagationEndsTheDispatchWithoutClaiming) {
    auto* stopper = EventListenerTouchOneByOne::create();
    stopper->onTouchBegan = [this](engine::Touch*, engine::Event* event) {
        recorder().record("stopper", "began");
        // The return value is false, so no one owns the touch; "later" is not offered it and no
        // listener receives the end.
        event->stopPropagation();
        return false;
    };
    dispatcher()->addEventListenerWithFixedPriority(stopper, -1);
    dispatcher()->addEventListenerWithFixedPriority(recorder().touchListener("later"), 1);
    input().tap(Vec2(1, 1));
    EXPECT_EQ(recorder().take(), "stopper began");
}

TEST_F(TouchDispatch, FinishedTouchIsForgottenByClaimersThatMissedTheEnd) {
    engine::Node* node = addNode(scene(), 0, "node");
    auto* paused = recorder().touchListener("paused");
    auto* cutOff = recorder().touchListener("cutOff");
    auto* stopper = recorder().touchListener("stopper");
    // Replaces the recorder's own callback, so the end is not logged for this listener and goes no
    // further than priority -1.
    stopper->onTouchEnded = [](engine::Touch*, engine::Event* event) { event->stopPropagation(); };
    dispatcher()->addEventListenerWithFixedPriority(stopper, -1);
    dispatcher()->addEventListenerWithSceneGraphPriority(paused, node);
    dispatcher()->addEventListenerWithFixedPriority(cutOff, 1);

    input().touchBegin(Vec2(1, 1));
    EXPECT_EQ(paused->getClaimedTouches().size(), 1u);
    EXPECT_EQ(cutOff->getClaimedTouches().size(), 1u);
    // Paused after it claimed, this node's listener misses the end, and cutOff misses it because
    // the stopper comes first.
    node->pause();
    input().touchEnd(Vec2(1, 1));
    // A claim is dropped when the touch finishes, whether or not the claimer was told. Otherwise
    // an id used again later could meet an old claim.
    EXPECT_TRUE(paused->getClaimedTouches().empty());
    EXPECT_TRUE(cutOff->getClaimedTouches().empty());
    EXPECT_EQ(recorder().take(), "stopper began #0, paused began #0, cutOff began #0");
}

TEST_F(TouchDispatch, TouchLocationsFollowTheFinger) {
    std::vector<Vec2> moves;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    listener->onTouchMoved = [&moves](engine::Touch* t, engine::Event*) {
        EXPECT_EQ(t->getStartLocation(), Vec2(10, 10));
        // Runs on each move, so delta has to match the step just made and not the distance from
        // the start.
        EXPECT_EQ(t->getDelta(), t->getLocation() - t->getPreviousLocation());
        moves.push_back(t->getLocation());
    };
    dispatcher()->addEventListenerWithFixedPriority(listener, 1);
    // Four steps from (10, 10) to (50, 30) advance by 40 / 4 = 10 in x and 20 / 4 = 5 in y, so the
    // first move lands on (20, 15). The last argument is the touch id.
    input().drag(Vec2(10, 10), Vec2(50, 30), 4, 7);
    EXPECT_EQ(moves, (std::vector<Vec2>{Vec2(20, 15), Vec2(30, 20), Vec2(40, 25), Vec2(50, 30)}));
}

TEST_F(TouchDispatch, QueuedInputWaitsForTheFrameStep) {
    auto* listener = recorder().touchListener("l");
    listener->onTouchEnded = [this](engine::Touch* t, engine::Event*) {
        recorder().record("l", "ended", t);
        // This touch is not delivered in the step that is running: "l began #8" appears only after
        // the second step().
        input().touchBegin(Vec2(2, 2), 8); // queued from inside dispatch: next frame
    };
    dispatcher()->addEventListenerWithFixedPriority(listener, 1);
    // From here on the injector only queues, so one step() delivers both the began and the ended
    // phase of the tap.
    input().setAutoStep(false);
    input().tap(Vec2(1, 1));
    EXPECT_EQ(recorder().take(), "");
    step();
    EXPECT_EQ(recorder().take(), "l began #0, l ended #0");
    step();
    EXPECT_EQ(recorder().take(), "l began #8");
    // Closes touch 8, which was begun inside the callback; with automatic stepping off, the cancel
    // needs its own step().
    input().touchCancel(Vec2(2, 2), 8);
    step();
    EXPECT_EQ(recorder().take(), "l cancelled #8");
}

struct QueueCase {
    const char* name;
    std::vector<std::pair<TouchPhase, int>> input; // phase and id, all at one point
    const char* expected;
    // Whether the sequence is irregular enough for the queue to log a debug line; one or more
    // lines count.
    bool logsDebug;
};

TEST_F(TouchDispatch, InputQueueKeepsTouchesPerId) {
    // Phases for an id that is not down are dropped. A second began for an id that is down first
    // cancels the old touch, so began, began, ended yields four calls. Using an id again after its
    // touch has finished is normal and logs nothing.
    const QueueCase cases[] = {
        {"moved and ended for an unknown id", {{TouchPhase::Moved, 9}, {TouchPhase::Ended, 9}}, "", true},
        {"ended twice",
         {{TouchPhase::Began, 1}, {TouchPhase::Ended, 1}, {TouchPhase::Ended, 1}},
         "l began #1, l ended #1",
         true},
        {"began again while down cancels the old touch",
         {{TouchPhase::Began, 1}, {TouchPhase::Began, 1}, {TouchPhase::Ended, 1}},
         "l began #1, l cancelled #1, l began #1, l ended #1",
         true},
        {"a new touch may reuse an id",
         {{TouchPhase::Began, 2}, {TouchPhase::Ended, 2}, {TouchPhase::Began, 2}, {TouchPhase::Cancelled, 2}},
         "l began #2, l ended #2, l began #2, l cancelled #2",
         false},
    };
    // One listener serves all cases, so each must leave no touch active, or the next case would
    // start with an id already down.
    dispatcher()->addEventListenerWithFixedPriority(recorder().touchListener("l"), 1);
    for (const QueueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Debug output has to be enabled before the input is queued, or the lines counted below
        // might not be logged.
        engine::setLogLevel(engine::LogLevel::Debug);
        LogCapture log;
        // The whole sequence is queued before the single step, so the queue has to sort out
        // repeated ids within one frame.
        for (const auto& [phase, id] : c.input) {
            dispatcher()->queueTouches(phase, {{id, Vec2(3, 3)}});
        }
        step();
        EXPECT_EQ(recorder().take(), c.expected);
        EXPECT_EQ(log.count(engine::LogLevel::Debug, "[events]") > 0, c.logsDebug);
        EXPECT_EQ(dispatcher()->getActiveTouchCount(), 0u);
    }
}

} // namespace
} // namespace events_test
