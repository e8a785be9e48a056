/*
 * Plays frame animations on a sprite and checks which frame is displayed after measured steps of
 * time. SetUp loads one sheet into the shared SpriteFrameCache, where frame() looks up pictures by
 * name and rgb() combines three of them into an animation. The sprites start out showing wide.png,
 * which is in none of these animations, so a change of frame or a return to the original can be
 * told apart. The last tests store animations in the AnimationCache by name, directly and from
 * dictionaries.
 */
#include "SpritesTestSupport.h"

#include "engine/sprites/Animate.h"
#include "engine/sprites/AnimationCache.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using engine::Animate;
using engine::Animation;
using engine::AnimationCache;
using engine::Sprite;
using engine::SpriteFrame;
using engine::SpriteFrameCache;

class AnimateTest : public spritestest::SpritesTest {
protected:
    void SetUp() override {
        SpritesTest::SetUp();
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so frame() is not
        // used without its sheet.
        ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet_format3.plist"));
    }
    static SpriteFrame* frame(const char* name) { return SpriteFrameCache::getInstance()->getSpriteFrameByName(name); }
    // One loop lasts 3 x 0.1 = 0.3 seconds.
    static Animation* rgb(unsigned loops) {
        return Animation::createWithSpriteFrames({frame("red.png"), frame("green.png"), frame("blue.png")}, 0.1f,
                                                 loops);
    }
};

TEST_F(AnimateTest, ShowsEachFrameFromItsStartTime) {
    Sprite* sprite = Sprite::createWithSpriteFrameName("wide.png");
    scene()->addChild(sprite);
    Animate* animate = Animate::create(rgb(2));
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.6f);
    sprite->runAction(animate);
    // The running times are 0.01, 0.11, 0.21, 0.31 and 0.41 seconds. The first short step keeps
    // each check clear of a frame boundary, and 0.31 already lies in the second loop.
    const std::pair<float, const char*> steps[] = {
        {0.01f, "red.png"}, {0.1f, "green.png"}, {0.1f, "blue.png"}, {0.1f, "red.png"}, {0.1f, "green.png"},
    };
    for (const auto& [dt, expected] : steps) {
        headless_->step(dt);
        EXPECT_TRUE(sprite->isFrameDisplayed(frame(expected))) << expected;
    }
    // This passes the end at 0.6 seconds. No restoring was asked for, so the last frame stays.
    headless_->advance(0.5f);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame("blue.png"))) << "ends on the last frame";
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
}

TEST_F(AnimateTest, DelayUnitsStretchFramesAndTheOriginalFrameComesBack) {
    Sprite* sprite = Sprite::createWithSpriteFrameName("wide.png");
    scene()->addChild(sprite);
    // The delays are multiples of the 0.1 second unit: red shows from 0 to 0.3 and green from 0.3
    // to 0.4. The checks fall at 0.25, 0.35 and 0.45, the last one after the end.
    Animation* animation = Animation::create({engine::AnimationFrame::create(frame("red.png"), 3.0f),
                                              engine::AnimationFrame::create(frame("green.png"), 1.0f)},
                                             0.1f);
    animation->setRestoreOriginalFrame(true);
    sprite->runAction(Animate::create(animation));
    headless_->step(0.25f);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame("red.png")));
    headless_->step(0.1f);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame("green.png")));
    headless_->step(0.1f);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame("wide.png")));
}

TEST_F(AnimateTest, ReverseAndCacheByName) {
    Sprite* sprite = Sprite::createWithSpriteFrameName("wide.png");
    scene()->addChild(sprite);
    AnimationCache::getInstance()->addAnimation(rgb(1), "rgb");
    ASSERT_NE(AnimationCache::getInstance()->getAnimation("rgb"), nullptr);
    sprite->runAction(Animate::create(AnimationCache::getInstance()->getAnimation("rgb"))->reverse());
    // Even the smallest step shows blue, the last frame of the forward order.
    headless_->step(0.01f);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame("blue.png")));
    AnimationCache::getInstance()->removeAnimation("rgb");
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("rgb"), nullptr);
}

TEST_F(AnimateTest, AnimationFilesNameFramesOfTheSharedCache) {
    // Two delay units of 0.2 seconds make this frame last 0.4. The other entry names an unknown
    // frame, which is left out with a log line while the animation still loads.
    engine::ValueMap frameRed{{"spriteframe", engine::Value("red.png")}, {"delayUnits", engine::Value(2)}};
    engine::ValueMap frameMissing{{"spriteframe", engine::Value("nothing.png")}};
    engine::ValueMap format2{
        {"frames", engine::Value(engine::ValueVector{engine::Value(frameRed), engine::Value(frameMissing)})},
        {"delayPerUnit", engine::Value(0.2f)},
        {"loops", engine::Value(3)}};
    engine::ValueMap format1{
        {"frames", engine::Value(engine::ValueVector{engine::Value("green.png"), engine::Value("blue.png")})},
        {"delay", engine::Value(0.5f)}};
    engine::ValueMap file2{{"animations", engine::Value(engine::ValueMap{{"walk", engine::Value(format2)}})},
                           {"properties", engine::Value(engine::ValueMap{{"format", engine::Value(2)}})}};
    // This dictionary has no format entry and is read in the older layout, with plain frame names
    // and one delay for all.
    engine::ValueMap file1{{"animations", engine::Value(engine::ValueMap{{"blink", engine::Value(format1)}})}};
    testing_support::LogCapture log;
    ASSERT_TRUE(AnimationCache::getInstance()->addAnimationsWithDictionary(file2, "walk.plist"));
    ASSERT_TRUE(AnimationCache::getInstance()->addAnimationsWithDictionary(file1, "blink.plist"));
    Animation* walk = AnimationCache::getInstance()->getAnimation("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->getFrames().size(), 1u);
    // An Animation's duration covers a single loop, although loops is 3. The duration of an
    // Animate, as in the first test, covers all its loops.
    EXPECT_FLOAT_EQ(walk->getDuration(), 0.4f);
    EXPECT_EQ(walk->getLoops(), 3u);
    EXPECT_TRUE(log.contains("nothing.png"));
    Animation* blink = AnimationCache::getInstance()->getAnimation("blink");
    ASSERT_NE(blink, nullptr);
    // Two frames of 0.5 seconds each.
    EXPECT_FLOAT_EQ(blink->getDuration(), 1.0f);
    EXPECT_FALSE(AnimationCache::getInstance()->addAnimationsWithFile("no_such_animations.plist"));
}

} // namespace
