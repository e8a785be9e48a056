/*
 * Drives skeleton animation through Armature::advanceTime and checks the resulting bone poses,
 * play counts and events. Most tests build a small two-bone armature, start a movement with
 * gotoAndPlay, step time and then read bone "b" or an EventLog. They cover fades, layers, looping,
 * listeners that change things during delivery, and stopped, scaled or negative time. The last
 * test plays a fuller hero and requires the same outcome however the time is cut up.
 */
#include "SkeletonTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using namespace skeleton;
using namespace skeleton_test;

/// Movements on bone "b" (and "c") at 10 frames per second, one second per play:
/// "left" holds x = -100, "right" holds x = +100, "up" moves c only, "events" carries frame events.
const char* const kMovements = R"(<skeleton name="m" frameRate="10"><armature name="a">
  <bone name="b"/><bone name="c"/>
  <animation name="left" duration="10" playTimes="0"><bone name="b"><translate>
    <key frame="0" x="-100"/></translate></bone></animation>
  <animation name="right" duration="10" playTimes="0"><bone name="b"><translate>
    <key frame="0" x="100"/></translate></bone></animation>
  <animation name="up" duration="10" playTimes="0"><bone name="c"><translate>
    <key frame="0" y="50"/></translate></bone></animation>
  <animation name="thrice" duration="10" playTimes="3"><bone name="b"><translate>
    <key frame="0" x="0"/><key frame="10" x="10"/></translate></bone></animation>
  <animation name="events" duration="10" playTimes="1">
    <event frame="0" name="E+begin"/>
    <event frame="10" name="E+end"/>
    <bone name="b"><translate><key frame="0" x="0"/><key frame="10" x="100"/></translate>
      <event frame="5" name="T+TP+pic" sound="step.mp3"/>
      <event frame="7" sound="clap.mp3"/>
    </bone>
  </animation>
</armature></skeleton>)";

class AnimationTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use the armature
    // without checking it.
    void SetUp() override {
        ASSERT_TRUE(factory.addSkeletonData(parse(kMovements)));
        armature = factory.buildArmature("a");
        ASSERT_TRUE(armature);
    }
    // Reads the pose as the last step left it, so the tests call advanceTime before relying on it.
    float x() const { return armature->getBone("b")->getLocalTransform().x; }
    Animation& animation() { return armature->getAnimation(); }

    // Declared first, so it exists before SetUp builds anything and is destroyed after the factory
    // and the armature reference. Autoreleased objects keep a reference here until it is cleared.
    engine::PoolManager::ScopedPool pool;
    TestFactory factory;
    engine::RefPtr<Armature> armature;
};

TEST_F(AnimationTest, FadeInBlendsTwoMovementsOnOneLayer) {
    animation().gotoAndPlay("left", 0.0f);
    armature->advanceTime(0.1f);
    EXPECT_FLOAT_EQ(x(), -100.0f);
    AnimationState* right = animation().gotoAndPlay("right", 0.4f);
    // Each 0.1 s step adds a quarter of the 0.4 s fade. After the first, x = -100 × 0.75 + 100 ×
    // 0.25 = -50; from the fourth on only "right" counts.
    const float expected[] = {-50.0f, 0.0f, 50.0f, 100.0f, 100.0f};
    for (float value : expected) {
        armature->advanceTime(0.1f);
        EXPECT_NEAR(x(), value, 1e-3f);
    }
    EXPECT_FLOAT_EQ(right->getFadeWeight(), 1.0f);
    EXPECT_EQ(animation().getStates().size(), 1u) << "the faded-out movement is dropped";
    EXPECT_EQ(animation().getLastAnimationState(), right);
}

TEST_F(AnimationTest, UpperLayerTakesOnlyTheBonesItMoves) {
    animation().gotoAndPlay("left", 0.0f);
    // The -1 keeps the authored number of plays and the 1 after it is the layer.
    animation().gotoAndPlay("up", 0.0f, -1.0f, -1, 1);
    armature->advanceTime(0.1f);
    EXPECT_FLOAT_EQ(x(), -100.0f) << "layer 1 leaves bone b to layer 0";
    EXPECT_FLOAT_EQ(armature->getBone("c")->getLocalTransform().y, 50.0f);
    animation().gotoAndPlay("right", 0.0f, -1.0f, -1, 1, "", FadeOutMode::None);
    armature->advanceTime(0.1f);
    EXPECT_FLOAT_EQ(x(), 100.0f) << "layer 1 takes bone b from layer 0 once it moves it";
}

TEST_F(AnimationTest, PlayTimesAsAuthoredOnceManyAndForever) {
    struct Case {
        const char* name;
        int playTimes;
        std::vector<std::string> expected; // loop and complete events with their step (0.05 s each)
    } const cases[] = {
        {"as authored (3)", -1, {"loopComplete:thrice@20", "loopComplete:thrice@40", "complete:thrice@60"}},
        {"once", 1, {"complete:thrice@20"}},
        {"many", 2, {"loopComplete:thrice@20", "complete:thrice@40"}},
        {"forever",
         0,
         {"loopComplete:thrice@20", "loopComplete:thrice@40", "loopComplete:thrice@60", "loopComplete:thrice@80"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new armature per case, so that plays and events of the previous case do not carry
        // over.
        engine::RefPtr<Armature> a = factory.buildArmature("a");
        EventLog log(a.get());
        AnimationState* state = a->getAnimation().gotoAndPlay("thrice", 0.0f, -1.0f, c.playTimes);
        // One play lasts 10 frames at 10 per second, or 20 steps of 0.05 s, so the plays end at
        // steps 20, 40, 60 and 80.
        for (log.step = 1; log.step <= 80; ++log.step) {
            a->advanceTime(0.05f);
        }
        std::vector<std::string> ends;
        // Leaves out the start events; the table lists only how plays end. The final play of a
        // limited movement reports complete instead of loopComplete.
        std::copy_if(log.entries.begin(), log.entries.end(), std::back_inserter(ends),
                     [](const std::string& e) { return e.rfind("start", 0) != 0; });
        EXPECT_EQ(ends, c.expected);
        EXPECT_EQ(state->isComplete(), c.playTimes != 0);
        // Forever gives 4 because 80 steps make 4 s; -1 falls back to the authored 3.
        EXPECT_EQ(state->getCurrentPlayTimes(), c.playTimes == 0 ? 4 : (c.playTimes < 0 ? 3 : c.playTimes));
    }
}

TEST_F(AnimationTest, CompletedMovementHoldsItsLastPose) {
    animation().gotoAndPlay("thrice", 0.0f, -1.0f, 1);
    // Steps far past the single one-second play: time must stop at the end, where the last key
    // holds x = 10, and not wrap round.
    armature->advanceTime(5.0f);
    EXPECT_TRUE(animation().isComplete());
    EXPECT_FALSE(animation().isPlaying());
    EXPECT_FLOAT_EQ(x(), 10.0f);
}

TEST_F(AnimationTest, ListenerStartsAnotherMovementInsideComplete) {
    EventLog log(armature.get());
    int completes = 0;
    // "right" is authored to loop forever, so it never completes and this listener cannot trigger
    // itself again.
    armature->addEventListener(EventType::Complete, [&](const ArmatureEvent& e) {
        ++completes;
        EXPECT_EQ(e.getMovementId(), "thrice");
        // Start the next movement, step the armature from inside its own delivery, as characters do.
        e.getArmature()->getAnimation().gotoAndPlay("right", 0.0f);
        e.getArmature()->advanceTime(0.0f);
    });
    animation().gotoAndPlay("thrice", 0.0f, -1.0f, 1);
    for (log.step = 1; log.step <= 30; ++log.step) {
        armature->advanceTime(0.05f);
    }
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(animation().getLastAnimationState()->getName(), "right");
    EXPECT_FLOAT_EQ(x(), 100.0f);
    // The nested zero-length step is what puts the start of "right" in step 20, the same step as
    // the complete event.
    const std::vector<std::string> expected = {"start:thrice@1", "complete:thrice@20", "start:right@20"};
    EXPECT_EQ(log.entries, expected);
}

TEST_F(AnimationTest, ListenersAddedOrRemovedInsideAnEventTakeEffectSafely) {
    int calls = 0;
    // Captured by reference, because the first listener is registered before the id it must remove
    // exists.
    Armature::ListenerId second = 0;
    armature->addEventListener(EventType::LoopComplete, [&](const ArmatureEvent& e) {
        ++calls;
        e.getArmature()->removeEventListener(second);
        e.getArmature()->addEventListener(EventType::LoopComplete, [&](const ArmatureEvent&) { calls += 100; });
    });
    second = armature->addEventListener(EventType::LoopComplete, [&](const ArmatureEvent&) { calls += 10; });
    animation().gotoAndPlay("left", 0.0f);
    // Just over one play, so exactly one loop ends. The second step ends one more.
    armature->advanceTime(1.05f);
    EXPECT_EQ(calls, 1) << "removed before its turn: not called; added during the event: not called for it";
    armature->advanceTime(1.0f);
    // The first listener adds 1 again, giving 2, and the one it added last time adds 100. The
    // listener added during this event waits for the next.
    EXPECT_EQ(calls, 102);
    armature->removeAllEventListeners();
    EXPECT_FALSE(armature->hasEventListener(EventType::LoopComplete));
}

TEST_F(AnimationTest, ListenerMayDropTheLastReferenceToTheArmature) {
    engine::PoolManager::getInstance().getCurrentPool()->clear(); // our RefPtr is now the only owner
    ASSERT_EQ(armature->getReferenceCount(), 1u);
    int calls = 0;
    armature->addEventListener(EventType::LoopComplete, [&](const ArmatureEvent& e) {
        ++calls;
        // Runs for both loops; the second reset finds the pointer already empty and does nothing.
        armature.reset();
        // Still alive for the rest of its delivery.
        EXPECT_EQ(e.getArmature()->getAnimation().getLastAnimationState()->getName(), "left");
    });
    animation().gotoAndPlay("left", 0.0f);
    // The listener empties the RefPtr during the step, so the call goes through a plain pointer.
    // That pointer must not be used after advanceTime returns, as nothing here owns the armature
    // any more.
    Armature* raw = armature.get();
    raw->advanceTime(2.5f);
    EXPECT_EQ(calls, 2) << "the second loop's event is still delivered";
    EXPECT_FALSE(armature);
}

TEST_F(AnimationTest, FrameEventsFireAtTheirFrameOnce) {
    EventLog log(armature.get());
    animation().gotoAndPlay("events", 0.0f);
    // Runs five steps past the end, so an event repeated after completion would show up in the
    // log.
    for (log.step = 1; log.step <= 25; ++log.step) {
        armature->advanceTime(0.05f);
    }
    // At two steps per frame, frame 5 falls on step 10, frame 7 on step 14 and frame 10 on step
    // 20. A key with both a name and a sound gives two entries, the name first; frame 7 has only a
    // sound.
    const std::vector<std::string> expected = {"start:events@1",
                                               "animationFrameEvent:E+begin@1",
                                               "boneFrameEvent:b:T+TP+pic@10",
                                               "sound:step.mp3@10",
                                               "sound:clap.mp3@14",
                                               "animationFrameEvent:E+end@20",
                                               "complete:events@20"};
    EXPECT_EQ(log.entries, expected);
}

TEST_F(AnimationTest, LargeStepCrossingSeveralKeysFiresEachEventOnce) {
    EventLog log(armature.get());
    animation().gotoAndPlay("events", 0.0f);
    // No step number is set in this test, so the entries carry no "@" suffix. The second 30 s step
    // must add nothing to the list.
    armature->advanceTime(0.0f);
    armature->advanceTime(30.0f);
    armature->advanceTime(30.0f);
    const std::vector<std::string> expected = {"start:events",
                                               "animationFrameEvent:E+begin",
                                               "boneFrameEvent:b:T+TP+pic",
                                               "sound:step.mp3",
                                               "sound:clap.mp3",
                                               "animationFrameEvent:E+end",
                                               "complete:events"};
    EXPECT_EQ(log.entries, expected);
}

TEST_F(AnimationTest, LargeStepOverALoopingMovementCountsEveryPlay) {
    EventLog log(armature.get());
    animation().gotoAndPlay("left", 0.0f);
    // Three whole one-second plays and a half: every loop end must be reported, not just the last.
    armature->advanceTime(3.5f);
    EXPECT_EQ(std::count(log.entries.begin(), log.entries.end(), "loopComplete:left"), 3);
    EXPECT_EQ(animation().getLastAnimationState()->getCurrentPlayTimes(), 3);
}

TEST_F(AnimationTest, StopFreezesTimeScaleSpeedsUpNegativeTimeGoesBackSilently) {
    AnimationState* state = animation().gotoAndPlay("events", 0.0f);
    armature->advanceTime(0.2f);
    animation().stop();
    armature->advanceTime(0.3f);
    EXPECT_NEAR(state->getCurrentTime(), 0.2, 1e-6);
    EXPECT_NEAR(x(), 20.0f, 1e-3f) << "a stopped armature keeps its pose";
    animation().play();
    // At double speed 0.1 s of real time moves the movement by 0.2 s, from 0.2 to 0.4.
    animation().setTimeScale(2.0f);
    armature->advanceTime(0.1f);
    EXPECT_NEAR(state->getCurrentTime(), 0.4, 1e-6);
    animation().setTimeScale(1.0f);
    // Created only now, so it records nothing but the backward steps.
    EventLog log(armature.get());
    armature->advanceTime(-0.3f);
    EXPECT_NEAR(state->getCurrentTime(), 0.1, 1e-6);
    EXPECT_NEAR(x(), 10.0f, 1e-3f);
    // Going back past the start clamps at 0 instead of wrapping. It lands on frame 0, whose event
    // must stay silent.
    armature->advanceTime(-5.0f);
    EXPECT_DOUBLE_EQ(state->getCurrentTime(), 0.0);
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(AnimationTest, UnknownMovementLeavesTheCurrentOnePlaying) {
    LogCapture logs;
    AnimationState* left = animation().gotoAndPlay("left", 0.0f);
    // An unknown name gives null and one warning text, without touching the state already playing.
    EXPECT_EQ(animation().gotoAndPlay("nope"), nullptr);
    EXPECT_TRUE(logs.contains("no movement 'nope'"));
    EXPECT_EQ(animation().getLastAnimationState(), left);
    armature->advanceTime(0.1f);
    EXPECT_FLOAT_EQ(x(), -100.0f);
}

/// Poses and events of the hero after `total` seconds cut into the given steps, with three layers and a fade.
struct Outcome {
    std::vector<engine::AffineTransform> world;
    std::vector<std::string> events;
};

// Returns copies only, since the hero fixture and its armature end with this function. The log's
// step is left unset, so runs with different numbers of steps can be compared entry by entry.
Outcome playHero(const std::vector<float>& steps) {
    HeroFixture hero;
    Armature* armature = hero.build();
    EventLog log(armature);
    Animation& animation = armature->getAnimation();
    animation.gotoAndPlay("idle");
    animation.gotoAndPlay("touched", -1.0f, -1.0f, 3, 1);
    animation.gotoAndPlay("speak", 0.3f, -1.0f, -1, 2);
    for (float dt : steps) {
        armature->advanceTime(dt);
    }
    Outcome outcome;
    for (const auto& bone : armature->getBones()) {
        outcome.world.push_back(bone->getWorldTransform());
    }
    // The blade belongs to a child armature, so it is not among the hero's bones. It is added last
    // and shows whether the parent passes its time on correctly.
    Armature* child = armature->getSlot("propeller")->getChildArmature();
    outcome.world.push_back(child->getBone("blade")->getWorldTransform());
    outcome.events = log.entries;
    return outcome;
}

TEST(AnimationDeterminismTest, SameResultWhateverTheSplitOfTime) {
    const float total = 2.37f;
    std::vector<float> whole = {total};
    std::vector<float> even(237, 0.01f);
    std::vector<float> random;
    // The fixed seed makes the random split repeatable from run to run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pick(0.001f, 0.2f);
    for (float left = total; left > 0.0f;) {
        // The last piece is cut to what remains, so the subtraction ends at exactly zero and the
        // pieces add up to the same total.
        const float dt = std::min(left, pick(rng));
        random.push_back(dt);
        left -= dt;
    }
    const Outcome reference = playHero(whole);
    for (const auto* steps : {&even, &random}) {
        const Outcome other = playHero(*steps);
        EXPECT_EQ(other.events, reference.events);
        // Fatal, because the loop indexes both lists by the same number.
        ASSERT_EQ(other.world.size(), reference.world.size());
        for (size_t i = 0; i < other.world.size(); ++i) {
            const auto& a = other.world[i];
            const auto& b = reference.world[i];
            // Only the first pair spells out its type; the braced ones after it take theirs from
            // it.
            for (auto [p, q] : {std::pair{a.a, b.a}, {a.b, b.b}, {a.c, b.c}, {a.d, b.d}, {a.tx, b.tx}, {a.ty, b.ty}}) {
                // Events must match exactly, but poses get a small tolerance because adding many
                // float steps rounds differently from one large step.
                EXPECT_NEAR(p, q, 2e-3f) << "transform " << i;
            }
        }
    }
}

} // namespace
