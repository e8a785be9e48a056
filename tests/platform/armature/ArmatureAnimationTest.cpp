/*
 * Plays the movements of the small test armature frame by frame and checks the poses, displays and
 * events that come out. A test builds an armature with show(), starts a movement with play(name,
 * blend frames, loop) and steps time with frames(n), so expected values belong to whole frame
 * numbers. Where events matter, record() installs a callback that appends to events_, which the
 * test compares as text. Many expectations rest on the same data: wave lasts 10 frames, and walk
 * lasts 20 and moves the body from x 10 to 30 and back.
 */
#include "ArmatureTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using armature::MovementEventType;
using Events = std::vector<std::string>;

class ArmatureAnimationTest : public armature_test::ArmatureTestBase {
protected:
    /// Records "start wave", "complete wave", "loop walk" as they come.
    void record(armature::Armature* armature) {
        // The callback keeps the fixture's this, so it must not fire once the test is over.
        armature->getAnimation()->setMovementEventCallFunc(
            [this](armature::Armature*, MovementEventType type, const std::string& movement) {
                // Start and Complete are told apart; whatever else arrives is written as a loop
                // end.
                const char* kind = type == MovementEventType::Start      ? "start "
                                   : type == MovementEventType::Complete ? "complete "
                                                                         : "loop ";
                events_.push_back(kind + movement);
            });
    }
    Events events_;
};

TEST_F(ArmatureAnimationTest, LoopArgumentDecidesOnceLoopOrAsAuthored) {
    struct Case {
        const char* movement;
        int loop;
        int framesToEnd; ///< frames until the first end event
        // Whole text of the expected event, kind and movement together, as record() writes it.
        const char* end;
        bool playingAfter;
    };
    // Loop 0 plays once and 1 repeats, whatever the file says; -1 takes the file's own flag, which
    // is off for wave and on for walk. So walk completes at frame 20 with 0, but loops there with
    // -1.
    const Case cases[] = {
        {"wave", 0, 10, "complete wave", false},  {"wave", 1, 10, "loop wave", true},
        {"wave", -1, 10, "complete wave", false}, {"walk", -1, 20, "loop walk", true},
        {"walk", 0, 20, "complete walk", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.movement) + " loop " + std::to_string(c.loop));
        auto armature = show();
        record(armature.get());
        events_.clear();
        ASSERT_TRUE(armature->getAnimation()->play(c.movement, 0, c.loop));
        // One frame short of the end the start event must stand alone, which catches an end that
        // comes too early.
        frames(c.framesToEnd - 1);
        EXPECT_EQ(events_, Events{std::string("start ") + c.movement});
        frames(1);
        EXPECT_EQ(events_, (Events{std::string("start ") + c.movement, c.end}));
        EXPECT_EQ(armature->getAnimation()->isPlaying(), c.playingAfter);
        EXPECT_EQ(armature->getAnimation()->isComplete(), !c.playingAfter);
        // A looping armature left in the scene would go on writing to the shared events_: the wave
        // started with loop 1 would report another loop 10 frames into the next case.
        armature->removeFromParent();
    }
}

// Key transforms are offsets from the setup pose. The body stands at x 10 and the key at frame 10
// adds 20, so frame 5 gives 10 + 10 and frame 10 gives 30.
TEST_F(ArmatureAnimationTest, KeysTweenTheBonesAndTheChildrenFollow) {
    auto armature = show();
    armature::Bone* body = armature->getBone("body");
    armature::Bone* eye = armature->getBone("eye");
    ASSERT_TRUE(armature->getAnimation()->play("walk", 0, 1));
    EXPECT_FLOAT_EQ(body->getWorldTransform().tx, 10.0f);
    frames(5); // half way to the key at 10: x + 10
    EXPECT_NEAR(body->getWorldTransform().tx, 20.0f, 1e-3f);
    EXPECT_NEAR(eye->getWorldTransform().tx, 25.0f, 1e-3f); // body + the eye's own 5
    EXPECT_NEAR(eye->getWorldTransform().ty, 20.0f, 1e-3f);
    frames(5);
    EXPECT_NEAR(body->getWorldTransform().tx, 30.0f, 1e-3f);
}

TEST_F(ArmatureAnimationTest, RotationTurnsCounterClockwiseInDegrees) {
    auto armature = show();
    ASSERT_TRUE(armature->getAnimation()->play("wave", 0, 0));
    // Ten frames bring wave to its end, and a movement played once leaves its last pose standing.
    frames(10);
    const engine::AffineTransform eye = armature->getBone("eye")->getWorldTransform();
    // The arm at (10, 20) turned a quarter: its child 5 points along x ends up 5 points up.
    EXPECT_NEAR(eye.tx, 10.0f, 1e-3f);
    // A clockwise turn would give y 15, so the direction is checked as well as the angle.
    EXPECT_NEAR(eye.ty, 25.0f, 1e-3f);
}

TEST_F(ArmatureAnimationTest, KeysSwitchDisplaysAndDrawOrderOnceWhenTheyTakeEffect) {
    auto armature = show();
    armature::Bone* eye = armature->getBone("eye");
    ASSERT_TRUE(armature->getAnimation()->play("blink", 0, 0));
    frames(1);
    EXPECT_EQ(eye->getCurrentDisplayIndex(), 0);
    frames(1);
    EXPECT_EQ(eye->getCurrentDisplayIndex(), 1);
    EXPECT_EQ(eye->getLocalZOrder(), 9);
    // A display chosen between keys stays until the movement says otherwise.
    eye->changeDisplayWithIndex(0, true);
    // The key took effect at frame 2. If keys were applied again on each frame, this step would
    // bring display 1 back.
    frames(1);
    EXPECT_EQ(eye->getCurrentDisplayIndex(), 0);
}

TEST_F(ArmatureAnimationTest, TransitionBlendsFromThePoseShownBefore) {
    auto armature = show();
    armature::Bone* body = armature->getBone("body");
    ASSERT_TRUE(armature->getAnimation()->play("walk", 0, 1));
    frames(10); // body at x 30
    // The second argument is the blend length in frames: after 2 of 4 the old x 30 and the new 10
    // mix evenly to 20.
    ASSERT_TRUE(armature->getAnimation()->play("wave", 4, 0));
    EXPECT_NEAR(body->getWorldTransform().tx, 30.0f, 1e-3f);
    frames(2); // half way back to the setup pose 10
    EXPECT_NEAR(body->getWorldTransform().tx, 20.0f, 1e-3f);
    frames(2);
    EXPECT_NEAR(body->getWorldTransform().tx, 10.0f, 1e-3f);
}

TEST_F(ArmatureAnimationTest, SpeedScalePauseResumeAndFrameJumps) {
    auto armature = show();
    record(armature.get());
    armature::ArmatureAnimation* animation = armature->getAnimation();
    ASSERT_TRUE(animation->play("wave", 0, 0));
    animation->setSpeedScale(2.0f);
    // At double speed 5 steps cover the 10 frames of wave.
    frames(5);
    EXPECT_EQ(events_.back(), "complete wave");
    animation->setSpeedScale(1.0f);

    ASSERT_TRUE(animation->play("walk", 0, 0));
    animation->pause();
    // Thirty steps would carry walk past its end at 20 if the clock still ran.
    frames(30);
    EXPECT_DOUBLE_EQ(animation->getCurrentFrame(), 0.0);
    EXPECT_FALSE(animation->isPlaying());
    animation->resume();
    frames(1);
    EXPECT_NEAR(animation->getCurrentFrame(), 1.0, 1e-6);
    // A jump poses the bones at once, without a step. Frame 15 lies half way between x 30 at frame
    // 10 and x 10 at frame 20.
    animation->gotoAndPlay(15);
    EXPECT_NEAR(armature->getBone("body")->getWorldTransform().tx, 20.0f, 1e-3f);
    animation->gotoAndPause(10);
    frames(3);
    EXPECT_DOUBLE_EQ(animation->getCurrentFrame(), 10.0);
    animation->setSpeedScale(-3.0f); // no time runs backwards
    EXPECT_FLOAT_EQ(animation->getSpeedScale(), 0.0f);
}

TEST_F(ArmatureAnimationTest, UnknownMovementsChangeNothing) {
    auto armature = show();
    armature::ArmatureAnimation* animation = armature->getAnimation();
    ASSERT_TRUE(animation->play("walk", 0, 1));
    frames(3);
    EXPECT_FALSE(animation->play("run"));
    // Three movements have the indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_FALSE(animation->playWithIndex(3));
    EXPECT_FALSE(animation->playWithIndex(-1));
    EXPECT_EQ(animation->getCurrentMovementID(), "walk");
    EXPECT_TRUE(animation->isPlaying());
    EXPECT_EQ(animation->getMovementCount(), 3);
    EXPECT_EQ(animation->getMovementNames(), (std::vector<std::string>{"wave", "walk", "blink"}));
}

TEST_F(ArmatureAnimationTest, ACallbackMayPlayReplaceItselfOrRemoveTheArmature) {
    auto armature = show();
    armature::ArmatureAnimation* animation = armature->getAnimation();
    int ends = 0;
    animation->setMovementEventCallFunc([&](armature::Armature* source, MovementEventType type, const std::string&) {
        // The start of a movement is reported through the same callback and must not count.
        if (type != MovementEventType::Complete) {
            return;
        }
        ++ends;
        source->getAnimation()->play("blink", 0, 0);
        // Replacing the receiver while it runs, then leaving the scene: both must be safe.
        source->getAnimation()->setMovementEventCallFunc(
            [&](armature::Armature*, MovementEventType kind, const std::string&) {
                // Adding 10 makes a completion heard by the replacement stand out: ends would be
                // 11 instead of 1.
                ends += kind == MovementEventType::Complete ? 10 : 0;
            });
        // source is a parameter, so this line needs nothing from the captures of the callback just
        // replaced.
        source->removeFromParent();
    });
    ASSERT_TRUE(animation->play("wave", 0, 0));
    armature.reset(); // only the scene holds it now: the removal would free it inside its own event
    frames(12);
    EXPECT_EQ(ends, 1);
}

TEST_F(ArmatureAnimationTest, AHiddenArmatureKeepsTimeAndEventsButPosesWhenShown) {
    auto armature = show();
    record(armature.get());
    ASSERT_TRUE(armature->getAnimation()->play("walk", 0, 1));
    armature->setVisible(false);
    // Time runs on while hidden, yet the body stays at 10 where a visible one would be at 20.
    frames(5);
    EXPECT_FLOAT_EQ(armature->getBone("body")->getWorldTransform().tx, 10.0f);
    frames(15);
    EXPECT_EQ(events_.back(), "loop walk");
    armature->setVisible(true);
    // The 20 hidden frames made one full round, so these five put the body at 10 + 10 again.
    frames(5);
    EXPECT_NEAR(armature->getBone("body")->getWorldTransform().tx, 20.0f, 1e-3f);
}

} // namespace
