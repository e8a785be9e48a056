/*
 * Checks actions that run over time, from moves, jumps, curves, scales, rotations, fades and tints
 * to eased and composed ones. One parameterised suite crosses a table of one-second actions with
 * several frame patterns and demands the exact end value; another plays an action followed by its
 * reverse and expects the node back at its start. The remaining tests pin down values partway
 * through, rounding, null reverses and clones. Tests set the node's starting state where it
 * matters, since relative actions build on it.
 */
#include "ActionFixture.h"

#include "engine/actions/Actions.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace engine;
using actions_test::ActionFixture;

// The fractions have no exact binary form, so an action that added up small movements frame by
// frame would drift and miss the exact end value.
const Vec2 kStart(10.1f, 20.3f);
constexpr float kStartScale = 1.3f;
// Close to a full turn, so rotating to 10 degrees has to cross the 360 wrap.
constexpr float kStartRotation = 350.0f;
const Color3B kStartColor(10, 20, 30);

// A row of the end-value table. Actions are built by a function when the test runs, because the
// table lives for the whole program while an action belongs to a single run.
struct EndCase {
    std::string name;
    std::function<FiniteTimeAction*()> make; ///< lasts one second
    std::function<void(const Node&)> expectEnd;
};

// Compares with plain float equality, so a result off by the last bit fails.
void expectPosition(const Node& node, const Vec2& expected) {
    EXPECT_EQ(node.getPosition().x, expected.x);
    EXPECT_EQ(node.getPosition().y, expected.y);
}

// A static local is built on first use, so the table is ready when the suite instantiation below
// asks for its size and names before any test runs. Expected values of relative actions are
// written as start plus delta in float, the same single addition the action has to end on.
const std::vector<EndCase>& endCases() {
    static const std::vector<EndCase> cases = {
        {"MoveTo", [] { return MoveTo::create(1.0f, Vec2(0.3f, -7.7f)); },
         [](const Node& n) { expectPosition(n, Vec2(0.3f, -7.7f)); }},
        {"MoveBy", [] { return MoveBy::create(1.0f, Vec2(0.2f, 0.1f)); },
         [](const Node& n) { expectPosition(n, kStart + Vec2(0.2f, 0.1f)); }},
        {"JumpTo", [] { return JumpTo::create(1.0f, Vec2(50.5f, 60.25f), 30.0f, 3); },
         [](const Node& n) { expectPosition(n, Vec2(50.5f, 60.25f)); }},
        {"JumpBy", [] { return JumpBy::create(1.0f, Vec2(5.3f, 6.1f), 10.0f, 2); },
         [](const Node& n) { expectPosition(n, kStart + Vec2(5.3f, 6.1f)); }},
        {"BezierTo",
         [] {
             return BezierTo::create(1.0f, BezierConfig{Vec2(0, 90), Vec2(40, 90), Vec2(7.7f, 8.8f)});
         },
         [](const Node& n) { expectPosition(n, Vec2(7.7f, 8.8f)); }},
        {"BezierBy",
         [] {
             return BezierBy::create(1.0f, BezierConfig{Vec2(0, 90), Vec2(40, 90), Vec2(7.7f, 8.8f)});
         },
         [](const Node& n) { expectPosition(n, kStart + Vec2(7.7f, 8.8f)); }},
        {"ScaleTo", [] { return ScaleTo::create(1.0f, 0.7f); },
         [](const Node& n) {
             EXPECT_EQ(n.getScaleX(), 0.7f);
             EXPECT_EQ(n.getScaleY(), 0.7f);
         }},
        {"ScaleToXY", [] { return ScaleTo::create(1.0f, 0.3f, 2.9f); },
         [](const Node& n) {
             EXPECT_EQ(n.getScaleX(), 0.3f);
             EXPECT_EQ(n.getScaleY(), 2.9f);
         }},
        {"ScaleBy", [] { return ScaleBy::create(1.0f, 1.1f, 0.9f); },
         [](const Node& n) {
             EXPECT_EQ(n.getScaleX(), kStartScale * 1.1f);
             EXPECT_EQ(n.getScaleY(), kStartScale * 0.9f);
         }},
        {"RotateTo", [] { return RotateTo::create(1.0f, 10.0f); },
         [](const Node& n) { EXPECT_EQ(n.getRotation(), 10.0f); }},
        {"RotateBy", [] { return RotateBy::create(1.0f, 33.3f); },
         [](const Node& n) { EXPECT_EQ(n.getRotation(), kStartRotation + 33.3f); }},
        {"FadeTo", [] { return FadeTo::create(1.0f, 77); }, [](const Node& n) { EXPECT_EQ(n.getOpacity(), 77); }},
        {"FadeIn", [] { return FadeIn::create(1.0f); }, [](const Node& n) { EXPECT_EQ(n.getOpacity(), 255); }},
        {"FadeOut", [] { return FadeOut::create(1.0f); }, [](const Node& n) { EXPECT_EQ(n.getOpacity(), 0); }},
        {"TintTo", [] { return TintTo::create(1.0f, 200, 100, 0); },
         [](const Node& n) { EXPECT_EQ(n.getColor(), Color3B(200, 100, 0)); }},
        {"EaseBackOutMoveTo", [] { return EaseBackOut::create(MoveTo::create(1.0f, Vec2(0.3f, -7.7f))); },
         [](const Node& n) { expectPosition(n, Vec2(0.3f, -7.7f)); }},
        {"EaseElasticOutScaleTo", [] { return EaseElasticOut::create(ScaleTo::create(1.0f, 0.7f), 0.3f); },
         [](const Node& n) { EXPECT_EQ(n.getScaleX(), 0.7f); }},
        {"EaseInOutRotateTo", [] { return EaseInOut::create(RotateTo::create(1.0f, 10.0f), 3.0f); },
         [](const Node& n) { EXPECT_EQ(n.getRotation(), 10.0f); }},
        {"EaseBounceOutFadeTo", [] { return EaseBounceOut::create(FadeTo::create(1.0f, 9)); },
         [](const Node& n) { EXPECT_EQ(n.getOpacity(), 9); }},
        {"SequenceOfMoves",
         [] {
             // The second move has to start from the first one's exact target, so the expected
             // value is the sum of the two literals, without the start position.
             return Sequence::create(MoveTo::create(0.4f, Vec2(1.1f, 2.2f)), MoveBy::create(0.6f, Vec2(0.3f, 0.3f)));
         },
         [](const Node& n) { expectPosition(n, Vec2(1.1f, 2.2f) + Vec2(0.3f, 0.3f)); }},
        {"SpawnOfMoveAndFade",
         [] { return Spawn::create(MoveTo::create(1.0f, Vec2(0.3f, -7.7f)), FadeTo::create(0.5f, 13)); },
         [](const Node& n) {
             expectPosition(n, Vec2(0.3f, -7.7f));
             EXPECT_EQ(n.getOpacity(), 13);
         }},
        {"RepeatOfMoveBy", [] { return Repeat::create(MoveBy::create(0.25f, Vec2(0.1f, 0.7f)), 4); },
         [](const Node& n) {
             // Adds the delta round by round instead of multiplying by 4, because each round
             // starts where the last one ended and float rounds after each addition; one
             // multiplication could differ in the last bit.
             Vec2 expected = kStart;
             for (int i = 0; i < 4; ++i) {
                 expected = expected + Vec2(0.1f, 0.7f);
             }
             expectPosition(n, expected);
         }},
        {"DelayThenPlace", [] { return Sequence::create(DelayTime::create(1.0f), Place::create(Vec2(3.3f, 4.4f))); },
         [](const Node& n) { expectPosition(n, Vec2(3.3f, 4.4f)); }},
    };
    return cases;
}

// The parameter is a pair of indices, the action in endCases() and the frame pattern in the
// fixture's list, so that both can also appear in the test name.
class ActionEndsExactly : public ActionFixture, public ::testing::WithParamInterface<std::tuple<size_t, size_t>> {};

TEST_P(ActionEndsExactly, OnItsTargetWhateverTheFrameSteps) {
    const EndCase& c = endCases()[std::get<0>(GetParam())];
    const std::vector<float>& dts = actions_test::dtSequencesCoveringOneSecond()[std::get<1>(GetParam())];
    // These starting values differ from the targets in the table, so an action that did nothing
    // could not pass.
    node_->setPosition(kStart);
    node_->setScale(kStartScale);
    node_->setRotation(kStartRotation);
    node_->setOpacity(200);
    node_->setColor(kStartColor);

    run(c.make());
    step(dts);

    EXPECT_EQ(running(), 0u) << "the action should be done and removed";
    c.expectEnd(*node_);
}

// The 6 is an exclusive bound on the index into dtSequencesCoveringOneSecond(), so it has to
// follow the length of that list. Names come out like MoveTo_dts0; gtest requires them to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AllActions, ActionEndsExactly,
                         ::testing::Combine(::testing::Range<size_t>(0, endCases().size()),
                                            ::testing::Range<size_t>(0, 6)),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, size_t>>& info) {
                             return endCases()[std::get<0>(info.param)].name + "_dts" +
                                    std::to_string(std::get<1>(info.param));
                         });

class IntervalActions : public ActionFixture {};

// The first frame is not used up by starting the action: 0.25 s of a one-second move to 100
// already gives 25.
TEST_F(IntervalActions, FirstStepCountsItsWholeDt) {
    run(MoveTo::create(1.0f, Vec2(100.0f, 0.0f)));
    step({0.25f});
    EXPECT_FLOAT_EQ(node_->getPositionX(), 25.0f);
    step({0.5f});
    EXPECT_FLOAT_EQ(node_->getPositionX(), 75.0f);
    EXPECT_EQ(running(), 1u);
}

// A duration of zero must not count as done from the start, or the action could be removed without
// ever setting its target.
TEST_F(IntervalActions, ZeroDurationFinishesOnItsFirstStep) {
    auto* move = MoveTo::create(0.0f, Vec2(4.0f, 5.0f));
    EXPECT_FALSE(move->isDone());
    run(move);
    EXPECT_FALSE(move->isDone()) << "not done before its first step";
    step({0.0f});
    EXPECT_EQ(node_->getPosition(), Vec2(4.0f, 5.0f));
    EXPECT_EQ(running(), 0u);
}

TEST_F(IntervalActions, RotateToTakesTheShorterWay) {
    struct Case {
        float from, to, atHalf;
    };
    // Worked examples: 350 to 10 goes up 20 degrees and is at 360 halfway, which equals 0. 750 is
    // the same angle as 30, so going to 60 passes 45. From -170 to 170 is 20 degrees downwards
    // through 180. The last case turns 179 degrees, just short of the half turn where both ways
    // are equally long.
    const Case cases[] = {{0, 90, 45},   {0, 270, -45},    {350, 10, 0},       {10, 350, 0},
                          {750, 60, 45}, {-170, 170, 180}, {90, -90 + 1, 0.5f}};
    for (const Case& c : cases) {
        node_->setRotation(c.from);
        run(RotateTo::create(1.0f, c.to));
        step({0.5f});
        // Compares as angles, not numbers: remainder() removes whole turns and gives a difference
        // between -180 and 180, so 360 matches an expected 0.
        float offTurns = std::remainder(node_->getRotation() - c.atHalf, 360.0f);
        EXPECT_NEAR(offTurns, 0.0f, 1e-3f) << c.from << " -> " << c.to;
        step({0.5f});
        // The end is compared as a plain number: the node must hold the requested angle itself,
        // not one that is a full turn away.
        EXPECT_EQ(node_->getRotation(), c.to);
    }
}

TEST_F(IntervalActions, FadeAndTintRoundToTheNearestStep) {
    node_->setOpacity(0);
    node_->setColor(Color3B(0, 255, 100));
    run(FadeTo::create(1.0f, 255));
    // Runs beside the fade on the same node, which works because they write different properties.
    run(TintTo::create(1.0f, Color3B(255, 0, 100)));
    step({0.5f});
    EXPECT_EQ(node_->getOpacity(), 128); // 127.5 rounds up
    // Red rises and green falls through the same 127.5, and both give 128, so the rounding does
    // not depend on direction. Blue has equal start and end values and must not move.
    EXPECT_EQ(node_->getColor(), Color3B(128, 128, 100));
}

TEST_F(IntervalActions, JumpPeaksAtItsHeightHalfwayThroughEachHop) {
    node_->setPosition(0, 0);
    run(JumpBy::create(1.0f, Vec2(100, 0), 40.0f, 2));
    // Two hops in one second take 0.5 s each, so 0.25 s is the top of the first hop, while x
    // advances evenly to a quarter of 100.
    step({0.25f});
    EXPECT_FLOAT_EQ(node_->getPositionX(), 25.0f);
    EXPECT_FLOAT_EQ(node_->getPositionY(), 40.0f);
    step({0.25f});
    EXPECT_NEAR(node_->getPositionY(), 0.0f, 1e-4f); // between hops
}

TEST_F(IntervalActions, BezierPassesItsComputedMidpoint) {
    node_->setPosition(10, 10);
    // Two control points followed by the end point, relative to the node's start for BezierBy.
    BezierConfig config{Vec2(0, 80), Vec2(100, 80), Vec2(100, 0)};
    run(BezierBy::create(1.0f, config));
    step({0.5f});
    // (1-t)^3 p0 + 3t(1-t)^2 p1 + 3t^2(1-t) p2 + t^3 p3 at t = 0.5
    EXPECT_FLOAT_EQ(node_->getPositionX(), 10.0f + 0.375f * 100.0f + 0.125f * 100.0f);
    // Here the end point has y = 0, and the two control points give 10 + 30 + 30 = 70.
    EXPECT_FLOAT_EQ(node_->getPositionY(), 10.0f + 0.375f * 80.0f + 0.375f * 80.0f);
}

TEST_F(IntervalActions, EasedMoveFollowsItsCurve) {
    node_->setPosition(0, 0);
    run(EaseIn::create(MoveTo::create(1.0f, Vec2(100, 0)), 2.0f));
    step({0.5f});
    // With rate 2 the curve squares the time: 0.5 * 0.5 = 0.25 of the distance.
    EXPECT_FLOAT_EQ(node_->getPositionX(), 25.0f);
}

// --- reverse and clone ----------------------------------------------------------------------------------------

struct ReverseCase {
    std::string name;
    std::function<ActionInterval*()> make;
};

class ReversedAction : public ActionFixture, public ::testing::WithParamInterface<ReverseCase> {};

// The reverse is created before the forward action has run, so it can't rely on values recorded
// during a run. Both are chained in one sequence, and the results are compared with a small
// tolerance because going out and back rounds separately.
TEST_P(ReversedAction, BringsTheNodeBackToWhereItStarted) {
    node_->setPosition(kStart);
    node_->setScale(2.0f);
    node_->setRotation(30.0f);
    ActionInterval* forward = GetParam().make();
    ActionInterval* back = forward->reverse();
    // A missing reverse must stop the test here, as the next line dereferences it.
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->getDuration(), forward->getDuration());
    run(Sequence::create(forward, back));
    // The actions last 0.75 or 1 s one way, so the change from forward to back falls inside a 0.3
    // s frame, and the final 5 s covers whatever is left.
    step({0.3f, 0.3f, 0.3f, 0.3f, 5.0f});
    EXPECT_NEAR(node_->getPositionX(), kStart.x, 1e-4f);
    EXPECT_NEAR(node_->getPositionY(), kStart.y, 1e-4f);
    EXPECT_NEAR(node_->getScaleX(), 2.0f, 1e-5f);
    EXPECT_NEAR(node_->getRotation(), 30.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Reversible, ReversedAction,
    ::testing::Values(
        ReverseCase{"MoveBy", [] { return MoveBy::create(1.0f, Vec2(30, -20)); }},
        ReverseCase{"JumpBy", [] { return JumpBy::create(1.0f, Vec2(30, -20), 15.0f, 2); }},
        ReverseCase{"BezierBy",
                    [] {
                        return BezierBy::create(1.0f, BezierConfig{Vec2(0, 50), Vec2(50, 50), Vec2(60, 0)});
                    }},
        ReverseCase{"ScaleBy", [] { return ScaleBy::create(1.0f, 1.5f, 0.5f); }},
        ReverseCase{"RotateBy", [] { return RotateBy::create(1.0f, 95.0f); }},
        ReverseCase{"Sequence",
                    [] { return Sequence::create(MoveBy::create(0.3f, Vec2(5, 0)), RotateBy::create(0.7f, 40.0f)); }},
        ReverseCase{"Spawn",
                    [] { return Spawn::create(MoveBy::create(0.3f, Vec2(5, 0)), ScaleBy::create(1.0f, 3.0f)); }},
        ReverseCase{"Repeat", [] { return Repeat::create(MoveBy::create(0.25f, Vec2(5, 1)), 3); }},
        ReverseCase{"EaseBackIn", [] { return EaseBackIn::create(MoveBy::create(1.0f, Vec2(-40, 12))); }},
        ReverseCase{"EaseIn", [] { return EaseIn::create(RotateBy::create(1.0f, 50.0f), 2.5f); }}),
    [](const ::testing::TestParamInfo<ReverseCase>& info) { return info.param.name; });

// The reverse of an ease has to swap the curve as well as the movement. Running back for 0.7 s
// must give the position the forward move had at 0.3 s, about 10.9 of 100: 1 - sin(63 degrees)
// equals 1 - cos(27 degrees).
TEST_F(IntervalActions, ReverseOfAnEaseUsesTheOppositeCurveAndRetracesThePath) {
    node_->setPosition(0, 0);
    auto* forward = EaseSineIn::create(MoveBy::create(1.0f, Vec2(100, 0)));
    auto* back = dynamic_cast<EaseSineOut*>(forward->reverse());
    ASSERT_NE(back, nullptr);
    run(forward);
    step({0.3f});
    float forwardAt03 = node_->getPositionX();
    // Finishes the forward move, so that the reverse starts from x = 100.
    step({0.7f});
    run(back);
    step({0.7f});
    EXPECT_NEAR(node_->getPositionX(), forwardAt03, 1e-4f);
}

// An action towards an absolute target does not know where it will start, so it has no reverse,
// and a sequence or ease that contains one returns null too. Scaling by 0 can't be undone, as the
// reverse would need a factor of 1/0.
TEST_F(IntervalActions, ActionsWithoutAReverseSayNull) {
    EXPECT_EQ(MoveTo::create(1.0f, Vec2())->reverse(), nullptr);
    EXPECT_EQ(ScaleTo::create(1.0f, 2.0f)->reverse(), nullptr);
    EXPECT_EQ(Sequence::create(MoveBy::create(1.0f, Vec2(1, 1)), MoveTo::create(1.0f, Vec2()))->reverse(), nullptr);
    EXPECT_EQ(EaseSineOut::create(TintTo::create(1.0f, Color3B::RED))->reverse(), nullptr);
    EXPECT_EQ(ScaleBy::create(1.0f, 0.0f)->reverse(), nullptr);
    EXPECT_NE(dynamic_cast<FadeOut*>(FadeIn::create(1.0f)->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<FadeIn*>(FadeOut::create(1.0f)->reverse()), nullptr);
    EXPECT_FLOAT_EQ(DelayTime::create(0.4f)->reverse()->getDuration(), 0.4f);
}

TEST_F(IntervalActions, CloneRunsOnItsOwnFromItsOwnTarget) {
    RefPtr<Node> other = Node::create();
    node_->setPosition(0, 0);
    other->setPosition(100, 100);
    auto* original =
        Sequence::create(MoveBy::create(0.5f, Vec2(10, 0)), EaseSineIn::create(ScaleTo::create(0.5f, 3.0f)));
    run(original);
    step({0.25f});
    // Cloned while the original is halfway through its first move. The clone must begin at time
    // zero and from the other node's position, hence 110 and not 105 at the end.
    run(original->clone(), other.get());
    step({1.0f, 1.0f});
    EXPECT_EQ(node_->getPosition(), Vec2(10, 0));
    EXPECT_EQ(other->getPosition(), Vec2(110, 100));
    EXPECT_EQ(other->getScale(), 3.0f);
}

} // namespace
