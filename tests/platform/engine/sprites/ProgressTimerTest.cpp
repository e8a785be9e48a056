/*
 * Checks the geometry a ProgressTimer builds for a given percentage, and the actions that change
 * the percentage over time. The bar tests set a midpoint and a change rate through barOf() and
 * read the resulting quad back with shown(). The radial test adds up the areas of the quads
 * instead, because a sweep has no single rectangle. The action tests need the timer in the scene
 * so that headless_ can advance it.
 */
#include "SpritesTestSupport.h"

#include "engine/sprites/ProgressTimer.h"
#include "engine/sprites/ProgressTo.h"
#include "engine/sprites/Sprite.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using engine::ProgressTimer;
using engine::Vec2;

class ProgressTimerTest : public spritestest::SpritesTest {
protected:
    ProgressTimer* barOf(const Vec2& midpoint, const Vec2& rate) {
        ProgressTimer* timer = ProgressTimer::create(engine::Sprite::create("bar.png")); // 40x8
        timer->setType(ProgressTimer::Type::Bar);
        timer->setMidpoint(midpoint);
        timer->setBarChangeRate(rate);
        return timer;
    }
    // Reads the first quad only, from two opposite corners, which is enough for an upright
    // rectangle. At zero percent there is no quad, so callers need a percentage above that.
    static engine::Rect shown(const ProgressTimer* timer) {
        const engine::Quad& q = timer->getQuads().at(0);
        return engine::Rect(q.bl.x, q.bl.y, q.tr.x - q.bl.x, q.tr.y - q.bl.y);
    }
};

// The expected rectangle is in the units of the 40x8 bar picture.
struct BarCase {
    Vec2 midpoint;
    Vec2 rate;
    float percentage;
    engine::Rect expected;
};

TEST_F(ProgressTimerTest, BarGrowsFromItsMidpointAlongTheChangingAxes) {
    // The shown length is the full length times the percentage, and it starts at midpoint x (full
    // - shown). For midpoint 1 and 25 % that is 10 wide from 1 x (40 - 10) = 30; for 0.5 and 50 %
    // it is 20 wide from 10. An axis whose rate is 0 keeps its full length.
    const BarCase cases[] = {
        {Vec2(0, 0), Vec2(1, 0), 75, engine::Rect(0, 0, 30, 8)},     // left to right
        {Vec2(1, 0), Vec2(1, 0), 25, engine::Rect(30, 0, 10, 8)},    // right to left
        {Vec2(0.5f, 0), Vec2(1, 0), 50, engine::Rect(10, 0, 20, 8)}, // from the centre
        {Vec2(0, 0), Vec2(0, 1), 50, engine::Rect(0, 0, 40, 4)},     // bottom to top
        {Vec2(0, 0), Vec2(1, 1), 50, engine::Rect(0, 0, 20, 4)},     // both
        {Vec2(0, 0), Vec2(1, 0), 100, engine::Rect(0, 0, 40, 8)},
    };
    for (const BarCase& c : cases) {
        ProgressTimer* timer = barOf(c.midpoint, c.rate);
        timer->setPercentage(c.percentage);
        ASSERT_EQ(timer->getQuads().size(), 1u);
        EXPECT_EQ(shown(timer), c.expected) << c.midpoint.x << "," << c.rate.x << "," << c.percentage;
    }
}

TEST_F(ProgressTimerTest, BarTextureFollowsTheShownPart) {
    ProgressTimer* timer = barOf(Vec2(0, 0), Vec2(1, 0));
    timer->setPercentage(75);
    const engine::Quad& q = timer->getQuads().at(0);
    EXPECT_FLOAT_EQ(q.bl.u, 0.0f);
    // The texture is cut off at the same share as the bar, not squeezed into it.
    EXPECT_FLOAT_EQ(q.br.u, 0.75f);
}

TEST_F(ProgressTimerTest, PercentageIsClampedAndZeroDrawsNothing) {
    ProgressTimer* timer = barOf(Vec2(0, 0), Vec2(1, 0));
    timer->setPercentage(150);
    EXPECT_EQ(timer->getPercentage(), 100.0f);
    timer->setPercentage(-5);
    EXPECT_EQ(timer->getPercentage(), 0.0f);
    EXPECT_TRUE(timer->getQuads().empty());
    // NaN fails every ordered comparison, so a clamp written only with < and > could let it
    // through.
    timer->setPercentage(std::nanf(""));
    EXPECT_EQ(timer->getPercentage(), 0.0f);
}

TEST_F(ProgressTimerTest, RadialSweepCoversTheRightShare) {
    ProgressTimer* timer = ProgressTimer::create(engine::Sprite::create("photo.png")); // 32x32
    auto area = [&] {
        float total = 0.0f;
        for (const engine::Quad& q : timer->getQuads()) {
            // Half the cross product of the edges from tl to bl and from tl to tr is the area of
            // one triangle. Each quad of the sweep counts as that triangle, and br is not looked
            // at.
            total += std::fabs((q.bl.x - q.tl.x) * (q.tr.y - q.tl.y) - (q.tr.x - q.tl.x) * (q.bl.y - q.tl.y)) / 2;
        }
        return total;
    };
    const float cases[] = {12.5f, 25, 60, 75, 100};
    for (float percentage : cases) {
        for (bool reverse : {false, true}) {
            timer->setReverseDirection(reverse);
            timer->setPercentage(percentage);
            // The sweep of a square around its centre covers exactly its share at the corners (multiples of
            // 12.5 %); in between it only has to grow.
            if (std::fmod(percentage, 12.5f) == 0.0f) {
                // For example, 25 % of the 1024 square units is 256, whichever way the sweep
                // turns.
                EXPECT_NEAR(area(), 32 * 32 * percentage / 100, 0.01f) << percentage << " reverse " << reverse;
            }
        }
    }
    timer->setReverseDirection(false);
    timer->setPercentage(25);
    // Clockwise from twelve o'clock: the first quarter is the top-right one.
    for (const engine::Quad& q : timer->getQuads()) {
        // These are the same three corners that the area uses. The centre of the picture is at
        // (16, 16), and the small tolerance allows for rounding at its edges.
        for (const engine::QuadVertex* v : {&q.tl, &q.bl, &q.tr}) {
            EXPECT_GE(v->x, 16.0f - 1e-3f);
            EXPECT_GE(v->y, 16.0f - 1e-3f);
        }
    }
}

TEST_F(ProgressTimerTest, ProgressActionsMoveThePercentage) {
    ProgressTimer* timer = barOf(Vec2(0, 0), Vec2(1, 0));
    scene()->addChild(timer);
    timer->setPercentage(20);
    timer->runAction(engine::ProgressTo::create(1.0f, 80));
    headless_->step(0.5f);
    // The action starts from the current value: 20 + (80 - 20) x 0.5 = 50.
    EXPECT_FLOAT_EQ(timer->getPercentage(), 50.0f);
    headless_->step(0.5f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 80.0f);

    // Reversed, the action runs from 100 down to 0 in two seconds, so a quarter of the way in it
    // stands at 75.
    timer->runAction(engine::ProgressFromTo::create(2.0f, 0, 100)->reverse());
    headless_->step(0.5f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 75.0f);
    headless_->advance(2.0f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 0.0f);
}

TEST_F(ProgressTimerTest, ProgressActionOnAnotherNodeDoesNothing) {
    testing_support::LogCapture log;
    engine::Node* node = engine::Node::create();
    scene()->addChild(node);
    node->runAction(engine::ProgressTo::create(1.0f, 80));
    // The action must run without harm on a node that has no percentage; the log line is the only
    // sign.
    headless_->advance(1.5f);
    EXPECT_TRUE(log.contains("only on a ProgressTimer"));
}

} // namespace
