/*
 * Checks how animation keys turn into values over time, at three levels. Tween kinds are tested
 * from XML through to a bone's transform after one step, key tracks are sampled directly with
 * hand-made keys, and the store that holds the tracks' numbers is tested for keeping its memory in
 * place. The last test uses the hero fixture to show that slot displays switch in steps while
 * colours blend between keys.
 */
#include "SkeletonTestSupport.h"

#include "skeleton/KeyTrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using namespace skeleton;
using namespace skeleton_test;

/// One bone moving x from 0 at frame 0 to 100 at frame 10 with the given tween attributes; 10 frames per second.
std::string movementWithTween(const std::string& tweenAttributes) {
    // Ten frames at ten frames per second last one second, so the time in seconds is also the
    // fraction of the way between the keys: a linear tween at 0.25 gives x = 25. The attributes go
    // on the first key, which governs the stretch up to the next one.
    return R"(<skeleton frameRate="10"><armature name="a"><bone name="b"/>
        <animation name="m" duration="10" playTimes="1"><bone name="b"><translate>
          <key frame="0" x="0" )" +
           tweenAttributes + R"(/><key frame="10" x="100"/>
        </translate></bone></animation></armature></skeleton>)";
}

struct TweenCase {
    const char* name;
    std::string attributes;
    float seconds;
    float expectedX;
    float tolerance = 0.01f; ///< sampled curves interpolate between 16 samples
};

TEST(TimelineTest, ValueAtAndBetweenKeysForEachTweenKind) {
    // The sine-in curve is 1 - cos(t * pi / 2). Halfway, at t = 0.5, the angle is pi / 4 and the
    // result about 29.3.
    const float sineIn = 100.0f * (1.0f - std::cos(0.25f * 3.14159265f));
    // The eased rows follow from squares at the halfway point. Easing 1 gives 1 - 0.5 * 0.5 = 0.75
    // and easing -1 gives 0.5 * 0.5 = 0.25. Easing 0.5 lies midway between the linear 50 and the
    // full 75, which is 62.5. The curve rows state a wider tolerance because they are read from
    // samples.
    const TweenCase cases[] = {
        {"linear at the first key", R"(tween="linear")", 0.0f, 0.0f},
        {"linear between", R"(tween="linear")", 0.25f, 25.0f},
        {"linear at the last key", R"(tween="linear")", 1.0f, 100.0f},
        {"no tween attribute is linear", "", 0.5f, 50.0f},
        {"stepped holds", R"(tween="stepped")", 0.5f, 0.0f},
        {"stepped just before the next key", R"(tween="stepped")", 0.99f, 0.0f},
        {"stepped at the next key", R"(tween="stepped")", 1.0f, 100.0f},
        {"eased out", R"(tween="eased" easing="1")", 0.5f, 75.0f},
        {"eased in", R"(tween="eased" easing="-1")", 0.5f, 25.0f},
        {"eased half out", R"(tween="eased" easing="0.5")", 0.5f, 62.5f},
        {"eased at the key", R"(tween="eased" easing="1")", 1.0f, 100.0f},
        {"curve near linear", R"(tween="curve" curve="0.333 0.333 0.667 0.667")", 0.25f, 25.0f, 0.3f},
        {"curve ease-in-out symmetric middle", R"(tween="curve" curve="0.42 0 0.58 1")", 0.5f, 50.0f, 0.3f},
        {"curve ease-in-out slow start", R"(tween="curve" curve="0.42 0 0.58 1")", 0.2f, 8.166f, 0.3f},
        {"engine curve sineIn", R"(tween="sineIn")", 0.5f, sineIn},
    };
    for (const TweenCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestFactory factory;
        engine::PoolManager::ScopedPool pool;
        ASSERT_TRUE(factory.addSkeletonData(parse(movementWithTween(c.attributes)), "s"));
        engine::RefPtr<Armature> armature = factory.buildArmature("a");
        armature->getAnimation().gotoAndPlay("m", 0.0f);
        armature->advanceTime(c.seconds);
        EXPECT_NEAR(armature->getBone("b")->getLocalTransform().x, c.expectedX, c.tolerance);
    }
}

TEST(TimelineTest, TrackHoldsItsEndsOutsideTheKeysAndTweensEveryComponent) {
    KeyStore store;
    KeyTrack track(2);
    const float frames[] = {2, 4, 8};
    const Tween tweens[] = {Tween::linear(), Tween::linear(), Tween::linear()};
    // Two values per key, side by side: the key at frame 2 holds 10 and -10, the one at frame 8
    // holds 40 and 0.
    const float values[] = {10, -10, 20, -20, 40, 0};
    track.assign(store, 3, frames, tweens, values);
    // Tracks share the store: a later one must not disturb the keys of this one.
    KeyTrack other(2);
    // If the second track wrote over the first one's numbers, -1 would turn up in the samples
    // below.
    const float otherValues[] = {-1, -1, -1, -1, -1, -1};
    other.assign(store, 3, frames, tweens, otherValues);
    ASSERT_EQ(track.size(), 3u);
    EXPECT_EQ(track.getFrame(2), 8);
    struct {
        // Frame 3 is halfway between the keys at 2 and 4, giving 15 and -15, and frame 6 is
        // halfway between 4 and 8, giving 30 and -10. Frames 0 and 50 lie outside the keys and
        // take the nearest end.
        float frame, x, y;
    } const cases[] = {{0, 10, -10}, {2, 10, -10}, {3, 15, -15}, {4, 20, -20}, {6, 30, -10}, {8, 40, 0}, {50, 40, 0}};
    for (const auto& c : cases) {
        float out[2] = {};
        track.sample(c.frame, out);
        EXPECT_FLOAT_EQ(out[0], c.x) << "frame " << c.frame;
        EXPECT_FLOAT_EQ(out[1], c.y) << "frame " << c.frame;
    }
}

// The store hands out raw pointers, so growing must not move what was handed out before. Small and
// large requests are mixed to make it grow at different moments.
TEST(TimelineTest, KeyStoreKeepsEarlierRangesInPlaceAsItGrows) {
    KeyStore store;
    std::vector<std::pair<float*, size_t>> ranges;
    for (size_t count : {1u, 200u, 300u, 5000u, 7u, 70000u, 3u}) {
        float* range = store.floats(count);
        // Each range is filled with its own length. All lengths differ, so ranges that overlap
        // would spoil each other's contents visibly.
        std::fill_n(range, count, static_cast<float>(count));
        ranges.emplace_back(range, count);
    }
    for (const auto& [range, count] : ranges) {
        EXPECT_TRUE(std::all_of(range, range + count, [&](float v) { return v == static_cast<float>(count); }))
            << count;
    }
}

TEST(TimelineTest, SlotTimelinesStepTheDisplayAndTweenTheColour) {
    HeroFixture hero;
    Armature* armature = hero.build();
    armature->getAnimation().gotoAndPlay("speak", 0.0f);
    armature->advanceTime(0.1f); // frame 2
    Slot* mouth = armature->getSlot("mouth");
    Slot* head = armature->getSlot("head");
    EXPECT_EQ(mouth->getDisplayIndex(), 0);
    // Frame 2 is 0.4 of the way to the key at frame 5, where the multiplier is 0.8: 1 - 0.2 * 0.4
    // = 0.92.
    EXPECT_NEAR(head->getColor().greenMultiplier, 1.0f - 0.2f * 0.4f, 1e-4f);
    EXPECT_NEAR(head->getColor().redOffset, 8.0f, 1e-3f);
    // The steps add up to 0.25 seconds, which at 20 frames per second is frame 5. The display
    // changes exactly at its key, and the colour arrives at the key's full value.
    armature->advanceTime(0.15f); // frame 5
    EXPECT_EQ(mouth->getDisplayIndex(), 1);
    EXPECT_EQ(mouth->getDisplay()->getName(), "mouth_open");
    EXPECT_NEAR(head->getColor().greenMultiplier, 0.8f, 1e-4f);
}

} // namespace
