/*
 * Checks how playback started through the node's animation object shows up in the skeleton
 * armature underneath. Each test builds a kid with makeKid(), starts a movement by index or name,
 * moves time with the director, and then reads the last animation state or counted events. The
 * later tests follow the same calls into nested armatures: pausing, resuming, clearing, and being
 * advanced by a parent clock. Time moves only when a test calls step() or advance(), so expected
 * playheads can be written as exact sums.
 */
#include "resources/KWArmatureNode.h"

#include "KWArmatureNodeTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using kwnode_test::KidFixture;

class KWArmatureNodeAnimationTest : public KidFixture {
protected:
    // Null until a movement has been played and again after clear(), so a caller that dereferences
    // it must have started one.
    const skeleton::AnimationState* last() const { return arm()->getAnimation().getLastAnimationState(); }
    // Playhead of the last state in seconds. The -1.0 stands for "no state", a value that no
    // expected playhead here can equal.
    double now() const { return last() ? last()->getCurrentTime() : -1.0; }

    /// Counts of the completion events of the kid's own armature.
    struct Ends {
        int loops = 0;
        int completes = 0;
    };
    // Listens on the armature that arm() returns at the time of the call, so makeKid() comes
    // first. The callbacks write into the fixture's own ends_, and the returned reference is that
    // same object, so a test can reset the counts through it.
    Ends& countEnds() {
        arm()->addEventListener(skeleton::EventType::LoopComplete,
                                [this](const skeleton::ArmatureEvent&) { ++ends_.loops; });
        arm()->addEventListener(skeleton::EventType::Complete,
                                [this](const skeleton::ArmatureEvent&) { ++ends_.completes; });
        return ends_;
    }

    Ends ends_;
};

TEST_F(KWArmatureNodeAnimationTest, LoopValuesGiveTheirPlayCounts) {
    // "wave" lasts 60 frames at 60 per second (1000 ms) and is authored to play twice.
    struct Case {
        int loop;
        int playTimes;
    };
    // Negative values keep the authored count, zero plays once, and positive values give one large
    // count whatever their size: 1 and 3 both give 2147483647 / 2001 = 1073205 in integer
    // division.
    const Case cases[] = {{-1, 2}, {-7, 2}, {0, 1}, {1, INT_MAX / 2001}, {3, INT_MAX / 2001}};
    makeKid();
    for (const Case& c : cases) {
        ASSERT_TRUE(kid_->getAnimation().playWithIndex(1, c.loop)) << c.loop;
        EXPECT_EQ(last()->getName(), "wave");
        EXPECT_EQ(last()->getPlayTimes(), c.playTimes) << "by index, loop " << c.loop;
        ASSERT_TRUE(kid_->getAnimation().playWithName("wave", c.loop));
        EXPECT_EQ(last()->getPlayTimes(), c.playTimes) << "by name, loop " << c.loop;
    }
    EXPECT_EQ(kid_->getAnimation().playTimesFor("wave", 1), 2147483647 / 2001);
    // An unknown name still gets a finite count, 2147483647 / 40000 = 53687, rather than a
    // failure.
    EXPECT_EQ(kid_->getAnimation().playTimesFor("no_such", 1), INT_MAX / 40000);
}

TEST_F(KWArmatureNodeAnimationTest, BadIndicesAndNamesFailAndKeepTheCurrentMovement) {
    makeKid();
    ASSERT_TRUE(kid_->getAnimation().playWithName("idle", 1));
    director_->advance(0.1f);
    const double before = now();
    // The kid has three movements, so 3 is the first index past the end; -1 and 100 lie outside on
    // either side.
    for (int index : {3, -1, 100}) {
        EXPECT_FALSE(kid_->getAnimation().playWithIndex(index, 0)) << index;
    }
    EXPECT_FALSE(kid_->getAnimation().playWithName("no_such", 0));
    EXPECT_EQ(kid_->getAnimation().getCurrentMovementID(), "idle");
    // The time must match exactly, not only the name: a failed call that restarted "idle" would
    // keep the name but put the playhead back.
    EXPECT_DOUBLE_EQ(now(), before);
    director_->step();
    EXPECT_GT(now(), before); // still playing
}

TEST_F(KWArmatureNodeAnimationTest, LoopOneOnlyEverLoopsAndLoopZeroCompletesOnce) {
    makeKid();
    Ends& ends = countEnds();
    ASSERT_TRUE(kid_->getAnimation().playWithName("wave", 1));
    // At 1 second a round, 3.5 seconds pass the end of "wave" at 1, 2 and 3 seconds. That gives
    // three loop events, and the half round left over gives none.
    director_->advance(3.5f);
    EXPECT_EQ(ends.loops, 3);
    EXPECT_EQ(ends.completes, 0);

    // Assigning through the reference clears the counters the listeners write to, so they need not
    // be registered again.
    ends = Ends();
    ASSERT_TRUE(kid_->getAnimation().playWithName("wave", 0));
    // Long enough for two full rounds, so a second completion or a stray loop event after the
    // single play would be counted.
    director_->advance(2.5f);
    EXPECT_EQ(ends.loops, 0);
    EXPECT_EQ(ends.completes, 1);
}

TEST_F(KWArmatureNodeAnimationTest, FadeInFlagChoosesTheAuthoredFadeTime) {
    makeKid();
    ASSERT_TRUE(kid_->getAnimation().playWithName("idle", 1));
    // With the flag untouched the movement has full weight after the first short step, although
    // "idle" has an authored fade.
    director_->step(0.05f);
    EXPECT_FLOAT_EQ(last()->getFadeWeight(), 1.0f);

    kid_->getAnimation().setFadeIn(true);
    ASSERT_TRUE(kid_->getAnimation().playWithName("idle", 1)); // authored fade: 0.2 s
    director_->step(0.05f);
    EXPECT_LT(last()->getFadeWeight(), 1.0f);
    // Together with the first step 0.35 s have passed, more than the 0.2 s fade, so the weight has
    // reached its full value.
    director_->advance(0.3f);
    EXPECT_FLOAT_EQ(last()->getFadeWeight(), 1.0f);
}

TEST_F(KWArmatureNodeAnimationTest, MovementQueries) {
    makeKid();
    const KWAnimation& animation = kid_->getAnimation();
    EXPECT_EQ(animation.getMovementCount(), 3);
    EXPECT_EQ(animation.getMovementList(), (std::vector<std::string>{"idle", "wave", "hop"}));
    EXPECT_EQ(animation.getMovementIdxByMovementName("hop"), 2);
    EXPECT_EQ(animation.getMovementIdxByMovementName("no_such"), -1);
    // Before anything is played the current movement is an empty string.
    EXPECT_EQ(animation.getCurrentMovementID(), "");
    ASSERT_TRUE(kid_->getAnimation().playWithIndex(2, 0));
    EXPECT_EQ(animation.getCurrentMovementID(), "hop");
}

TEST_F(KWArmatureNodeAnimationTest, ReversePlaybackStopsJustAfterTheStart) {
    struct Case {
        float at;     // seconds played forwards first
        float back;   // one reverse step
        double after; // playhead afterwards
    };
    // Going back 0.6 or exactly 0.5 from 0.5 would reach zero or less, so the playhead stops at
    // 0.01. Going back 0.2 stays clear of that and lands on 0.3. A playhead that starts below 0.01
    // is not pushed forward to it: 0.005 stays 0.005.
    const Case cases[] = {{0.5f, 0.6f, 0.01}, {0.5f, 0.5f, 0.01}, {0.5f, 0.2f, 0.3}, {0.005f, 0.1f, 0.005}};
    for (const Case& c : cases) {
        // A fresh kid for each row, so the reverse flag and playhead of one row do not carry into
        // the next.
        makeKid();
        ASSERT_TRUE(kid_->getAnimation().playWithName("wave", 0));
        director_->step(c.at);
        ASSERT_NEAR(now(), c.at, 1e-6);
        kid_->setIsBackPlay(true);
        director_->step(c.back);
        EXPECT_NEAR(now(), c.after, 1e-6) << c.at << " back " << c.back;
    }
    // Further reverse steps hold there.
    director_->advance(0.5f);
    EXPECT_NEAR(now(), 0.005, 1e-6);
    // Works on the kid of the last row, still at 0.005; one forward step of 0.1 therefore gives
    // 0.105.
    kid_->setIsBackPlay(false);
    director_->step(0.1f);
    EXPECT_NEAR(now(), 0.105, 1e-6);
}

TEST_F(KWArmatureNodeAnimationTest, PauseReachesALoopingChildArmatureAndResumeRestartsIt) {
    makeKid();
    KWArmatureNode* looping = kid_->addOneAnimationAsNewBone("hand", "hand___newAdd", "star", "", 1);
    ASSERT_NE(looping, nullptr);
    skeleton::Armature* child = looping->getArmature();
    // The badge's star is started by hand, so that there are three running armatures to pause: the
    // kid, the added child and this one.
    ASSERT_TRUE(badgeStar()->getAnimation().gotoAndPlay("spin"));
    ASSERT_TRUE(kid_->getAnimation().playWithName("idle", 1));
    director_->advance(0.25f);

    const auto time = [](skeleton::Armature* armature) {
        return armature->getAnimation().getLastAnimationState()->getCurrentTime();
    };
    const std::vector<skeleton::Armature*> all = {arm(), child, badgeStar()};
    kid_->getAnimation().pause();
    // Times are taken after pause() and before the clock moves on, as the common reference for
    // both the standstill and the resume checks.
    std::vector<double> paused;
    for (skeleton::Armature* armature : all) {
        paused.push_back(time(armature));
        EXPECT_FALSE(armature->getAnimation().isPlaying());
    }
    director_->advance(1.0f);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_DOUBLE_EQ(time(all[i]), paused[i]) << all[i]->getName() << " " << i;
    }

    kid_->getAnimation().resume();
    director_->advance(0.1f);
    for (size_t i = 0; i < all.size(); ++i) {
        // Each armature goes on from where it was paused, so the playhead is the old one plus 0.1,
        // not 0.1 from the start.
        EXPECT_NEAR(time(all[i]), paused[i] + 0.1, 1e-4) << i;
    }
    // The child keeps its long looping count across pause and resume: 2147483647 / 1001 = 2145338
    // plays.
    EXPECT_EQ(child->getAnimation().getLastAnimationState()->getPlayTimes(), INT_MAX / 1001);
}

TEST_F(KWArmatureNodeAnimationTest, ClearDropsTheMovementsOfNestedArmatures) {
    makeKid();
    KWArmatureNode* looping = kid_->addOneAnimationAsNewBone("hand", "hand___newAdd", "star", "", 1);
    ASSERT_NE(looping, nullptr);
    ASSERT_TRUE(kid_->getAnimation().playWithName("idle", 1));
    kid_->getAnimation().clear();
    EXPECT_EQ(arm()->getAnimation().getLastAnimationState(), nullptr);
    EXPECT_EQ(looping->getArmature()->getAnimation().getLastAnimationState(), nullptr);
}

TEST_F(KWArmatureNodeAnimationTest, ANodeOnAWorldClockLeavesAdvancingToTheClock) {
    makeKid();
    skeleton::Armature* star = badgeStar();
    ASSERT_NE(star, nullptr);
    ASSERT_TRUE(star->getAnimation().gotoAndPlay("spin"));
    const auto starTime = [star] { return star->getAnimation().getLastAnimationState()->getCurrentTime(); };

    // A second node of the badge's star, on the kid as its clock: the star still moves once per frame.
    engine::RefPtr<KWArmatureNode> clocked(KWArmatureNode::createWithWorldClock(star, arm(), skeletonName_));
    ASSERT_NE(clocked, nullptr);
    EXPECT_TRUE(clocked->isAdvancedByParent());
    EXPECT_EQ(clocked->getDragonBonesName(), skeletonName_);
    director_->scene()->addChild(clocked.get());
    const double before = starTime();
    director_->advance(0.25f);
    // If both the kid and the second node advanced the star, 0.25 s of frames would add 0.5 to its
    // time.
    EXPECT_NEAR(starTime(), before + 0.25, 1e-4);

    // Without its clock running the armature stands still.
    kid_->removeFromParent();
    // The clocked node is still in the scene here; only the kid has left, which shows that the
    // node does not take over the advancing.
    director_->advance(0.25f);
    EXPECT_NEAR(starTime(), before + 0.25, 1e-4);

    // No clock, or the armature itself as clock: the node advances it, as `create` does.
    skeleton::Armature* alone = factory()->buildArmature("star", skeletonName_);
    ASSERT_NE(alone, nullptr);
    // The cast gives both list entries one type, since a bare nullptr would not match the armature
    // pointer in the deduced list.
    for (skeleton::Armature* clock : {static_cast<skeleton::Armature*>(nullptr), alone}) {
        engine::RefPtr<KWArmatureNode> own(KWArmatureNode::createWithWorldClock(alone, clock));
        EXPECT_FALSE(own->isAdvancedByParent());
    }
    EXPECT_EQ(KWArmatureNode::createWithWorldClock(nullptr, arm()), nullptr);
}

} // namespace
