/*
 * Checks composite actions (sequence, spawn, repeat, speed) by running them on the fixture's node
 * with hand-picked frame times. Instant callbacks append letters to a shared log, so one string
 * comparison shows both the order of calls and how often they fired, while the node's position
 * shows how time was divided among children. A typical test starts an action with run(), feeds
 * frame times through step(), then reads the log, the node and running(), the number of actions
 * still going. Many of the times are binary fractions such as 0.125, which lets positions be
 * compared exactly.
 */
#include "ActionFixture.h"

#include "engine/actions/Actions.h"

#include <string>

namespace {

using namespace engine;
using actions_test::ActionFixture;

class CompositeActions : public ActionFixture {
protected:
    // The callback captures the fixture and the letter, so it has to fire while the test object is
    // alive. It takes no time itself, which lets a test mark the exact boundary between two timed
    // children.
    CallFunc* note(char c) {
        return CallFunc::create([this, c] { log_ += c; });
    }
    // Grows for the whole test and is not cleared between steps, so a later expectation includes
    // the letters logged before it.
    std::string log_;
};

// --- sequence -------------------------------------------------------------------------------------------------

class SequenceCalls : public CompositeActions, public ::testing::WithParamInterface<std::vector<float>> {};

// Puts calls at the front, between timed children, back to back, inside a nested sequence and at
// the very end. A call skipped by a long frame or repeated on a boundary changes the string.
TEST_P(SequenceCalls, FireOnceEachInOrder) {
    run(Sequence::create(note('a'), MoveBy::create(0.5f, Vec2(1, 0)), note('b'), note('c'), DelayTime::create(0.5f),
                         note('d'), Sequence::create(note('e'), DelayTime::create(0.25f)), note('f')));
    step(GetParam());
    EXPECT_EQ(log_, "abcdef");
    EXPECT_EQ(running(), 0u);
}

// The sequence lasts 0.5 + 0.5 + 0.25 = 1.25 s, and the frame times in a set add up to at least
// that. The sets cover one huge frame, steady small frames, frames that end exactly on child
// boundaries, zero-length frames around a long one, and frames that straddle a boundary (0.49,
// then 0.02).
INSTANTIATE_TEST_SUITE_P(FrameSteps, SequenceCalls,
                         ::testing::Values(std::vector<float>{100.0f}, std::vector<float>(80, 1.0f / 60.0f),
                                           std::vector<float>{0.5f, 0.5f, 0.25f},
                                           std::vector<float>{0.0f, 0.0f, 2.0f, 0.0f},
                                           std::vector<float>{0.49f, 0.02f, 0.49f, 0.3f}));

TEST_F(CompositeActions, SequenceFiresALeadingCallOnTheFirstStepAndWaitsForTheRest) {
    run(Sequence::create(note('a'), DelayTime::create(0.5f), note('b')));
    step({1.0f / 60.0f});
    EXPECT_EQ(log_, "a");
    step({0.25f});
    EXPECT_EQ(log_, "a");
    // Elapsed time is now about 0.517 s, past the 0.5 s delay; after the previous step it was
    // about 0.267 s.
    step({0.25f});
    EXPECT_EQ(log_, "ab");
}

TEST_F(CompositeActions, SequenceSplitsItsTimeExactlyBetweenChildren) {
    node_->setPosition(0, 0);
    run(Sequence::create(MoveBy::create(0.25f, Vec2(8, 0)), MoveBy::create(0.75f, Vec2(0, 12))));
    step({0.25f});
    EXPECT_EQ(node_->getPosition(), Vec2(8, 0)) << "the first child ends exactly at its share";
    // Halfway through the second child: 0.375 of its 0.75 s moves y by 6 of 12, while x stays
    // where the first child left it.
    step({0.375f});
    EXPECT_EQ(node_->getPosition(), Vec2(8, 6));
    step({0.375f});
    EXPECT_EQ(node_->getPosition(), Vec2(8, 12));
    EXPECT_EQ(running(), 0u);
}

TEST_F(CompositeActions, SequenceCreationFormsAgree) {
    // The trailing null may not count as a child: the duration stays 0.75 s and getActions() holds
    // two entries.
    std::vector<FiniteTimeAction*> list = {DelayTime::create(0.25f), DelayTime::create(0.5f), nullptr};
    EXPECT_FLOAT_EQ(Sequence::create(list)->getDuration(), 0.75f);
    EXPECT_FLOAT_EQ(Sequence::create(DelayTime::create(0.25f), DelayTime::create(0.5f), nullptr)->getDuration(), 0.75f);
    EXPECT_FLOAT_EQ(Sequence::createWithTwoActions(DelayTime::create(0.25f), DelayTime::create(0.5f))->getDuration(),
                    0.75f);
    EXPECT_EQ(Sequence::create(list)->getActions().size(), 2u);
}

TEST_F(CompositeActions, EmptySequenceIsDoneOnItsFirstStep) {
    run(Sequence::create(std::vector<FiniteTimeAction*>{}));
    // Even with nothing to do, the action stays registered until a step is taken; a step of zero
    // length is enough to finish it.
    EXPECT_EQ(running(), 1u);
    step({0.0f});
    EXPECT_EQ(running(), 0u);
}

TEST_F(CompositeActions, SequenceReversedRunsChildrenBackwardsInReverseOrder) {
    node_->setPosition(0, 0);
    auto* forward = Sequence::create(MoveBy::create(0.5f, Vec2(10, 0)), MoveBy::create(0.5f, Vec2(0, 10)));
    run(forward->reverse());
    // The forward sequence itself is never run. Its reverse begins with (0, -10) and would then do
    // (-10, 0), so after half of the second the node has moved in y alone.
    step({0.5f});
    EXPECT_EQ(node_->getPosition(), Vec2(0, -10)) << "the last child's reverse runs first";
}

// --- spawn ----------------------------------------------------------------------------------------------------

TEST_F(CompositeActions, SpawnEndsEachChildOnItsOwnTime) {
    node_->setPosition(0, 0);
    node_->setOpacity(255);
    auto* spawn = Spawn::create(MoveTo::create(1.0f, Vec2(100, 0)), FadeTo::create(0.5f, 0), note('x'));
    EXPECT_FLOAT_EQ(spawn->getDuration(), 1.0f);
    run(spawn);
    step({0.25f});
    EXPECT_EQ(log_, "x") << "an instant child fires on the first step";
    EXPECT_FLOAT_EQ(node_->getPositionX(), 25.0f);
    // Total 0.55 s: the fade ended at 0.5 s inside this frame, while the one-second move is at 55
    // of 100.
    step({0.3f});
    EXPECT_EQ(node_->getOpacity(), 0) << "the shorter child has ended";
    EXPECT_FLOAT_EQ(node_->getPositionX(), 55.0f);
    // An arbitrary marker value: if the finished fade were still updated, the next step would
    // overwrite it with 0.
    node_->setOpacity(77);
    step({0.5f});
    EXPECT_EQ(node_->getOpacity(), 77) << "an ended child no longer writes";
    EXPECT_EQ(node_->getPositionX(), 100.0f);
    EXPECT_EQ(log_, "x");
}

// --- repeat ---------------------------------------------------------------------------------------------------

struct RepeatCase {
    unsigned times;
    std::vector<float> dts;
};

class RepeatCount : public CompositeActions, public ::testing::WithParamInterface<RepeatCase> {};

// One round lasts 0.125 s, so the frame times must cover times * 0.125. Every round moves x by a
// whole 1, which float adds without rounding, hence the exact comparison with the count.
TEST_P(RepeatCount, RunsExactlyItsRoundsAndAddsUpItsMoves) {
    const RepeatCase& c = GetParam();
    node_->setPosition(0, 0);
    run(Repeat::create(Sequence::create(MoveBy::create(0.125f, Vec2(1, 0)), note('r')), c.times));
    step(c.dts);
    EXPECT_EQ(log_, std::string(c.times, 'r'));
    EXPECT_EQ(node_->getPositionX(), float(c.times));
    EXPECT_EQ(running(), 0u);
}

// Zero rounds must finish on the first step without a call. Three rounds fit inside one 10 s
// frame, and seven rounds need 0.875 s, which is exactly what their frames add up to, so the last
// call falls on the very end.
INSTANTIATE_TEST_SUITE_P(Counts, RepeatCount,
                         ::testing::Values(RepeatCase{0, {0.1f}}, RepeatCase{1, {0.125f}}, RepeatCase{3, {10.0f}},
                                           RepeatCase{4, std::vector<float>(40, 1.0f / 60.0f)},
                                           RepeatCase{5, {0.3f, 0.01f, 0.3f, 0.2f}},
                                           RepeatCase{7, {0.125f, 0.0625f, 0.0625f, 0.5f, 0.125f}}));

TEST_F(CompositeActions, RepeatOfAnInstantFiresAllRoundsOnTheFirstStep) {
    run(Repeat::create(note('i'), 3));
    step({0.0f});
    EXPECT_EQ(log_, "iii");
}

TEST_F(CompositeActions, RepeatForeverKeepsGoingAndCarriesLeftoverTime) {
    node_->setPosition(0, 0);
    // Holding a reference lets the test ask isDone() at the end without depending on who else
    // keeps the action.
    RefPtr<Action> forever = RepeatForever::create(Sequence::create(MoveBy::create(0.25f, Vec2(1, 0)), note('l')));
    run(forever.get());
    step(std::vector<float>(16, 0.125f)); // 2 s: 8 rounds
    EXPECT_EQ(log_, "llllllll");
    EXPECT_EQ(node_->getPositionX(), 8.0f);
    // One and a half rounds of 0.25 s: the ninth call fires, and the leftover 0.125 s already
    // moves the node half a unit into the next round.
    step({0.375f}); // a round and a half in one frame
    EXPECT_EQ(log_.size(), 9u);
    EXPECT_EQ(node_->getPositionX(), 9.5f);
    EXPECT_FALSE(forever->isDone());
    EXPECT_EQ(running(), 1u);
}

// A round of zero length uses up no time, so repeating until the frame's time is spent would never
// end. One round per frame is the rule, even for the 5 s frame.
TEST_F(CompositeActions, RepeatForeverOfAZeroLengthActionRunsOncePerFrame) {
    run(RepeatForever::create(Sequence::create(note('z'))));
    step({0.1f, 0.1f, 5.0f});
    EXPECT_EQ(log_, "zzz");
}

// --- speed ----------------------------------------------------------------------------------------------------

TEST_F(CompositeActions, SpeedScalesTimeAndStillEndsExactly) {
    node_->setPosition(0, 0);
    auto* speed = Speed::create(MoveTo::create(1.0f, Vec2(100, 0)), 2.0f);
    run(speed);
    // At speed 2 this counts as 0.25 s of the inner move.
    step({0.125f});
    EXPECT_FLOAT_EQ(node_->getPositionX(), 25.0f);
    speed->setSpeed(0.0f);
    step({1.0f});
    EXPECT_FLOAT_EQ(node_->getPositionX(), 25.0f) << "speed 0 freezes";
    speed->setSpeed(4.0f);
    // At speed 4 this is 1 s of inner time on top of the 0.25 s already done, so the move overruns
    // and must stop exactly on its target.
    step({0.25f});
    EXPECT_EQ(node_->getPositionX(), 100.0f);
    EXPECT_EQ(running(), 0u);
}

TEST_F(CompositeActions, SpeedWrapsARepeatForever) {
    node_->setPosition(0, 0);
    run(Speed::create(RepeatForever::create(MoveBy::create(1.0f, Vec2(1, 0))), 0.5f));
    step(std::vector<float>(8, 0.5f)); // 4 s at half speed: 2 rounds
    EXPECT_EQ(node_->getPositionX(), 2.0f);
    EXPECT_EQ(running(), 1u);
}

// With no inner action the factories return null instead of a wrapper, so a caller has to check
// the result before using it.
TEST_F(CompositeActions, NullInnerActionsAreRefused) {
    EXPECT_EQ(Repeat::create(nullptr, 2), nullptr);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(Speed::create(nullptr, 1.0f), nullptr);
    EXPECT_EQ(EaseSineIn::create(nullptr), nullptr);
    EXPECT_EQ(EaseIn::create(nullptr, 2.0f), nullptr);
}

} // namespace
