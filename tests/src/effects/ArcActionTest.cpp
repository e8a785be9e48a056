#include "effects/ArcAction.h"

#include "engine/base/RefPtr.h"
#include "support/LogCapture.h"

#include "ActionSceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using engine::Node;
using engine::Size;
using engine::Vec2;

using effectstest::kFrame;
constexpr float kTolerance = 1e-3f;
const double kPi = std::acos(-1.0);

class ArcActionTest : public effectstest::ActionSceneFixture {};

struct CircleCase {
    const char* name;
    Vec2 start, end;
    float radius;
    Vec2 center;
    float startAngle; // radians
};

TEST_F(ArcActionTest, CircleSpansTheChordOnTheSideOfLargerX) {
    const float h = std::sqrt(100.0f * 100.0f - 50.0f * 50.0f);
    const std::vector<CircleCase> cases = {
        {"level chord: centre straight above the midpoint", {0, 0}, {100, 0}, 100, {50, h}, float(4 * kPi / 3)},
        {"chord of exactly 200: half circle of radius 100", {0, 0}, {200, 0}, 100, {100, 0}, float(kPi)},
        {"chord over 200: radius half the chord", {0, 0}, {300, 0}, 150, {150, 0}, float(kPi)},
        {"vertical chord: centre to the right", {0, 0}, {0, 100}, 100, {h, 50}, float(7 * kPi / 6)},
        {"sloping chord, going down", {0, 100}, {100, 0}, 100, {100, 100}, float(kPi)},
        {"no chord at all", {40, 40}, {40, 40}, 100, {40, 140}, float(3 * kPi / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = placed(c.start);
        engine::RefPtr<ArcAction> arc = ArcAction::runWithArc(node, 1.0f, c.end);
        ASSERT_NE(arc.get(), nullptr);
        EXPECT_NEAR(arc->getRadius(), c.radius, kTolerance);
        EXPECT_NEAR(arc->getCenter().x, c.center.x, kTolerance);
        EXPECT_NEAR(arc->getCenter().y, c.center.y, kTolerance);
        EXPECT_NEAR(arc->getStartAngle(), c.startAngle, kTolerance);
        EXPECT_EQ(arc->getParent(), node);
        EXPECT_EQ(arc->getTarget(), node);
        node->removeFromParent();
    }
}

struct PathRow {
    int frame;
    Vec2 position;
};

TEST_F(ArcActionTest, PositionsFollowTheArcOneStepPerFrame) {
    // Level chord of 100: centre (50, 86.6), from 240° to 300°, one degree per frame over one second.
    const float h = std::sqrt(7500.0f);
    auto onCircle = [&](double degrees) {
        const double a = degrees * kPi / 180.0;
        return Vec2(float(50 + 100 * std::cos(a)), float(h + 100 * std::sin(a)));
    };
    const std::vector<PathRow> rows = {
        {1, onCircle(241)}, {15, onCircle(255)}, {30, {50, h - 100}}, {45, onCircle(285)}, {59, onCircle(299)},
    };
    Node* node = placed({0, 0});
    ArcAction::runWithArc(node, 1.0f, {100, 0});
    int frame = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.frame);
        frames(row.frame - frame);
        frame = row.frame;
        EXPECT_NEAR(node->getPositionX(), row.position.x, kTolerance);
        EXPECT_NEAR(node->getPositionY(), row.position.y, kTolerance);
    }
}

TEST_F(ArcActionTest, LongChordTravelsTheUpperHalfCircle) {
    Node* node = placed({0, 0});
    ArcAction::runWithArc(node, 1.0f, {300, 0});
    frames(30);
    EXPECT_NEAR(node->getPositionX(), 150.0f, kTolerance);
    EXPECT_NEAR(node->getPositionY(), 150.0f, kTolerance);
}

TEST_F(ArcActionTest, EndsExactlyOnTheEndPointAndLeavesTheNode) {
    // Long frames: 16 steps of the 60 the circle was divided into, yet the end is decided by time.
    Node* node = placed({0, 0});
    engine::RefPtr<ArcAction> arc = ArcAction::runWithArc(node, 1.0f, {100, 0});
    for (int i = 0; i < 16; ++i) {
        director_->step(0.0625f);
        ASSERT_EQ(node->getChildrenCount(), 1u) << "frame " << i;
    }
    EXPECT_NEAR(arc->getCurrentAngle(), float(256 * kPi / 180), kTolerance);
    director_->step(0.0625f);
    EXPECT_EQ(node->getPosition(), Vec2(100, 0));
    EXPECT_EQ(node->getChildrenCount(), 0u);
    EXPECT_EQ(arc->getTarget(), nullptr);
    EXPECT_EQ(arc->getReferenceCount(), 1u) << "only the test holds the finished driver";
}

struct NoTimeRow {
    const char* name;
    float duration;
};

TEST_F(ArcActionTest, NoDurationJumpsToTheEndOnTheFirstFrame) {
    for (const NoTimeRow& row : std::vector<NoTimeRow>{{"zero", 0.0f}, {"negative", -2.0f}}) {
        SCOPED_TRACE(row.name);
        Node* node = placed({10, 20});
        engine::RefPtr<ArcAction> arc = ArcAction::runWithArc(node, row.duration, {200, 50});
        ASSERT_NE(arc.get(), nullptr);
        EXPECT_EQ(arc->getStep(), 0.0f);
        EXPECT_EQ(node->getPosition(), Vec2(10, 20));
        director_->step(0.0f);
        EXPECT_EQ(node->getPosition(), Vec2(200, 50)) << "even a frame of no time ends it";
        EXPECT_EQ(node->getChildrenCount(), 0u);
        node->removeFromParent();
    }
}

TEST_F(ArcActionTest, NullNodeIsRefusedWithALogLine) {
    testing_support::LogCapture log;
    EXPECT_EQ(ArcAction::runWithArc(nullptr, 1.0f, {1, 1}), nullptr);
    EXPECT_EQ(log.count(engine::LogLevel::Warning, "[effects]"), 1u);
}

TEST_F(ArcActionTest, RemovingTheNodeEarlyTakesTheDriverWithIt) {
    Node* node = placed({0, 0});
    engine::RefPtr<Node> heldNode = node;
    engine::RefPtr<ArcAction> arc = ArcAction::runWithArc(node, 1.0f, {100, 0});
    frames(10);
    const Vec2 where = node->getPosition();
    node->removeFromParent();
    EXPECT_EQ(arc->getTarget(), nullptr) << "the driver lets go of the node";
    EXPECT_EQ(heldNode->getReferenceCount(), 1u);
    frames(120);
    EXPECT_EQ(heldNode->getPosition(), where);
}

struct GeometryRow {
    const char* name;
    Vec2 p1, p2;
    float r;
    float distance, arc, degrees, length;
};

TEST_F(ArcActionTest, GeometryHelpers) {
    const float half = float(kPi / 2);
    const std::vector<GeometryRow> rows = {
        {"chord equal to the radius", {0, 0}, {100, 0}, 100, 100, float(kPi / 3), 60, float(100 * kPi / 3)},
        {"diameter", {0, 0}, {0, 200}, 100, 200, float(kPi), 180, float(100 * kPi)},
        {"3-4-5", {1, 2}, {4, 6}, 5, 5, float(2 * kPi / 6), 60, float(5 * kPi / 3)},
        {"same point", {7, 7}, {7, 7}, 10, 0, 0, 0, 0},
        {"chord past the diameter counts as the diameter",
         {0, 0},
         {300, 0},
         100,
         300,
         float(kPi),
         180,
         float(100 * kPi)},
        {"no radius", {0, 0}, {10, 0}, 0, 10, 0, 0, 0},
        {"quarter circle", {100, 0}, {0, 100}, 100, float(100 * std::sqrt(2.0)), half, 90, float(50 * kPi)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(ArcAction::distancess(row.p1, row.p2), row.distance, kTolerance);
        EXPECT_NEAR(ArcAction::getArc(row.p1, row.p2, row.r), row.arc, kTolerance);
        EXPECT_NEAR(ArcAction::getAngle(row.p1, row.p2, row.r), row.degrees, 1e-2f);
        EXPECT_NEAR(ArcAction::getLengthForArc(row.p1, row.p2, row.r), row.length, 1e-2f);
        EXPECT_FALSE(std::isnan(ArcAction::getArc(row.p1, row.p2, row.r)));
    }
}

TEST_F(ArcActionTest, StartAngleIsMirroredForPointsBelowTheCentre) {
    const Vec2 rightmost(100, 0); // circle of radius 100 about the origin
    EXPECT_NEAR(ArcAction::getArcForCircleStartPos(rightmost, {0, 100}, 100), float(kPi / 2), kTolerance);
    EXPECT_NEAR(ArcAction::getArcForCircleStartPos(rightmost, {0, -100}, 100), float(3 * kPi / 2), kTolerance);
    EXPECT_NEAR(ArcAction::getArcForCircleStartPos(rightmost, {-100, 0}, 100), float(kPi), kTolerance);
    EXPECT_NEAR(ArcAction::getArcForCircleStartPos(rightmost, {100, 0}, 100), 0.0f, kTolerance);
}

} // namespace
