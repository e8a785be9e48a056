#include "effects/OverShootAction.h"

#include "engine/actions/MoveBy.h"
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

class OverShootActionTest : public effectstest::ActionSceneFixture {};

struct SwingRow {
    int frame;
    float displacement; // points, along the push
};

// 50 x sin(4.4π t) x e^(-5t): the defaults pushed with 1000 points/s.
const std::vector<SwingRow> kDefaultSwing = {
    {1, 10.5046f},  {5, 30.1123f}, {7, 27.8773f},  {10, 16.1485f},
    {20, -9.3920f}, {30, 2.4124f}, {45, -0.9513f}, {55, 0.0534f},
};

struct DirectionRow {
    const char* name;
    OverShoot_Direct_type type;
    Vec2 unit; // where a positive displacement goes
};

TEST_F(OverShootActionTest, DefaultSwingTableInEveryDirection) {
    const float diagonal = std::sqrt(0.5f);
    const std::vector<DirectionRow> directions = {
        {"left", OverShoot_Left, {-1, 0}},
        {"right", OverShoot_Right, {1, 0}},
        {"up", OverShoot_Up, {0, 1}},
        {"down", OverShoot_Down, {0, -1}},
    };
    for (const auto& direction : directions) {
        SCOPED_TRACE(direction.name);
        Node* node = placed({100, 200});
        OverShootAction* driver = OverShootAction::runActionWithDefault(node, direction.type);
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(driver->getVelocity(), 1000.0f);
        int frame = 0;
        for (const auto& row : kDefaultSwing) {
            SCOPED_TRACE(row.frame);
            frames(row.frame - frame);
            frame = row.frame;
            EXPECT_NEAR(node->getPositionX(), 100 + direction.unit.x * row.displacement, kTolerance);
            EXPECT_NEAR(node->getPositionY(), 200 + direction.unit.y * row.displacement, kTolerance);
        }
        node->removeFromParent();
    }
    Node* node = placed({100, 200});
    OverShootAction::runActionWithAngle(node, 45.0f);
    frames(5);
    EXPECT_NEAR(node->getPositionX(), 100 + diagonal * 30.1123f, kTolerance);
    EXPECT_NEAR(node->getPositionY(), 200 + diagonal * 30.1123f, kTolerance);
}

TEST_F(OverShootActionTest, EndsOnRestWithOneCallbackAfterTheEnvelopeFalls) {
    // e^(-5t) < 0.01 from t = 0.921 s: frame 56 at 60 frames per second.
    Node* node = placed({100, 200});
    engine::RefPtr<OverShootAction> driver = OverShootAction::runActionWithRight(node);
    int calls = 0;
    driver->setActionCallBack([&] { ++calls; });
    frames(55);
    EXPECT_EQ(calls, 0);
    EXPECT_NE(node->getPosition(), Vec2(100, 200));
    EXPECT_EQ(node->getChildrenCount(), 1u);
    frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->getPosition(), Vec2(100, 200));
    EXPECT_EQ(node->getChildrenCount(), 0u);
    EXPECT_EQ(driver->getTarget(), nullptr);
    frames(60);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(driver->getReferenceCount(), 1u) << "only the test holds the finished driver";
}

TEST_F(OverShootActionTest, ShapeValuesOfCreate) {
    // amplitude 0.1, 1 Hz, decay 2: D = 100 x sin(2πt) x e^(-2t); a quarter period in gives 100 x e^(-0.5).
    Node* node = placed({0, 0});
    OverShootAction* driver = OverShootAction::create(node, 0.1f, 1.0f, 2.0f, OverShoot_Up);
    ASSERT_NE(driver, nullptr);
    director_->step(0.25f);
    EXPECT_NEAR(node->getPositionY(), 100.0f * std::exp(-0.5f), kTolerance);
    EXPECT_EQ(node->getPositionX(), 0.0f);
}

TEST_F(OverShootActionTest, NonSettlingDecayAndNullNodeAreRefused) {
    testing_support::LogCapture log;
    Node* node = placed({0, 0});
    EXPECT_EQ(OverShootAction::create(node, 0.05f, 2.2f, 0.0f, OverShoot_Left), nullptr);
    EXPECT_EQ(OverShootAction::create(node, 0.05f, 2.2f, -1.0f, OverShoot_Left), nullptr);
    EXPECT_EQ(node->getChildrenCount(), 0u) << "a refused call leaves the node alone";
    EXPECT_EQ(OverShootAction::runActionWithLeft(nullptr), nullptr);
    EXPECT_EQ(OverShootAction::runActionWithMove(nullptr, 1.0f, {1, 1}), nullptr);
    EXPECT_EQ(log.count(engine::LogLevel::Warning, "[effects]"), 4u);
}

struct HorizontalRow {
    const char* name;
    float time;
    Vec2 from, to;
    float velocity;
    OverShoot_Direct_type direction;
};

TEST_F(OverShootActionTest, HorizontalPushTakesSpeedAndSideFromTheMove) {
    const std::vector<HorizontalRow> rows = {
        {"rightwards", 0.5f, {0, 0}, {300, 0}, 600, OverShoot_Right},
        {"leftwards", 2.0f, {300, 0}, {100, 0}, 100, OverShoot_Left},
        {"no horizontal travel counts as right", 1.0f, {5, 0}, {5, 40}, 40, OverShoot_Right},
        {"no time: no push", 0.0f, {0, 0}, {300, 0}, 0, OverShoot_Right},
        {"negative time: no push", -1.0f, {300, 0}, {0, 0}, 0, OverShoot_Left},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Node* node = placed({50, 60});
        OverShootAction* driver = OverShootAction::runActionWithHorizontal(node, row.time, row.from, row.to);
        ASSERT_NE(driver, nullptr);
        EXPECT_NEAR(driver->getVelocity(), row.velocity, kTolerance);
        EXPECT_EQ(driver->getDirection(), row.direction);
        EXPECT_EQ(driver->getRest(), Vec2(50, 60)) << "the wobble swings about where the node stands";
        frames(5);
        EXPECT_FALSE(std::isnan(node->getPositionX()));
        node->removeFromParent();
    }
}

TEST_F(OverShootActionTest, MoveThenOvershootPastTheTarget) {
    // 300 points in 0.5 s: velocity 600, so the first swing peaks near 30 points beyond the target.
    Node* node = placed({0, 0});
    OverShootAction* driver = OverShootAction::runActionWithMove(node, 0.5f, {300, 0});
    ASSERT_NE(driver, nullptr);
    EXPECT_NEAR(driver->getVelocity(), 600.0f, kTolerance);
    EXPECT_EQ(driver->getDirection(), OverShoot_Angle);
    EXPECT_EQ(driver->getDirectionAngle(), 0.0f);
    frames(15);
    EXPECT_NEAR(node->getPositionX(), 150.0f, kTolerance);
    frames(15);
    EXPECT_EQ(node->getPosition(), Vec2(300, 0));
    frames(5);
    EXPECT_NEAR(node->getPositionX(), 300.0f + 0.6f * 30.1123f, 0.05f);
    EXPECT_NEAR(node->getPositionY(), 0.0f, kTolerance);
    frames(60);
    EXPECT_EQ(node->getPosition(), Vec2(300, 0));
    EXPECT_EQ(node->getChildrenCount(), 0u);
}

TEST_F(OverShootActionTest, MoveWithoutDurationJumpsAndDoesNotWobble) {
    Node* node = placed({0, 0});
    OverShootAction* driver = OverShootAction::runActionWithMove(node, 0.0f, {80, 60});
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->getVelocity(), 0.0f);
    frames(1);
    EXPECT_EQ(node->getPosition(), Vec2(80, 60));
    frames(10);
    EXPECT_EQ(node->getPosition(), Vec2(80, 60));
    frames(60);
    EXPECT_EQ(node->getChildrenCount(), 0u);
}

struct AngleRow {
    Vec2 from, to;
    float degrees;
};

TEST_F(OverShootActionTest, DirectionAngles) {
    const std::vector<AngleRow> rows = {
        {{0, 0}, {10, 0}, 0},    {{0, 0}, {10, 10}, 45},     {{0, 0}, {0, 10}, 90},   {{0, 0}, {-10, 10}, 135},
        {{0, 0}, {-10, 0}, 180}, {{0, 0}, {-10, -10}, -135}, {{0, 0}, {0, -10}, -90}, {{5, 5}, {5, 5}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.to.x << "," << row.to.y);
        EXPECT_NEAR(OverShootAction::getAngle(row.from, row.to), row.degrees, 1e-3f);
    }
}

TEST_F(OverShootActionTest, RemovingTheNodeEarlyEndsTheWobbleWithoutCallback) {
    Node* node = placed({10, 10});
    engine::RefPtr<Node> held = node;
    engine::RefPtr<OverShootAction> driver = OverShootAction::runActionWithUp(node);
    int calls = 0;
    driver->setActionCallBack([&] { ++calls; });
    frames(5);
    node->removeFromParent();
    EXPECT_EQ(driver->getTarget(), nullptr);
    EXPECT_EQ(held->getReferenceCount(), 1u);
    frames(120);
    EXPECT_EQ(calls, 0);
}

struct PulseRow {
    float seconds; // since the pulse began
    float scale;   // times the scale before the call
};

TEST_F(OverShootActionTest, BreathingPulseTable) {
    // Down to 0.95 and up to 1.05, 0.8 s each way, sine-in: halfway through a leg the curve stands at 1 - cos(π/4).
    const float eased = 1.0f - std::cos(float(M_PI) / 4.0f);
    const std::vector<PulseRow> rows = {
        {0.0f, 1.05f}, {0.4f, 1.05f - 0.1f * eased}, {0.8f, 0.95f}, {1.2f, 0.95f + 0.1f * eased},
        {1.6f, 1.05f}, {2.0f, 1.05f - 0.1f * eased}, {3.2f, 1.05f},
    };
    Node* node = placed({0, 0});
    node->setScale(2.0f);
    OverShootAction::scaleActions(node, true);
    float at = 0.0f;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seconds);
        if (row.seconds > at) {
            // Steps of 0.05 s are exact in the sums that matter here to well within the tolerance.
            director_->advance(row.seconds - at, 0.05f);
            at = row.seconds;
        }
        EXPECT_NEAR(node->getScale(), 2.0f * row.scale, kTolerance);
        EXPECT_NEAR(node->getScaleY(), 2.0f * row.scale, kTolerance);
    }
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(OverShootActionTest, PulseReplacesTheNodesActionsAndReadsTheScaleAfresh) {
    Node* node = placed({0, 0});
    node->runAction(engine::MoveBy::create(10.0f, {100, 0}));
    OverShootAction::scaleActions(node, true);
    OverShootAction::scaleActions(node, true);
    EXPECT_NEAR(node->getScale(), 1.05f * 1.05f, kTolerance);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u) << "the second call stops the first pulse";
    director_->advance(0.8f, 0.05f);
    EXPECT_NEAR(node->getScale(), 1.05f * 0.95f, kTolerance);
    director_->advance(0.8f, 0.05f);
    EXPECT_NEAR(node->getScale(), 1.05f * 1.05f, kTolerance);
    EXPECT_EQ(node->getPosition(), Vec2(0, 0)) << "the move that ran before was stopped";
}

TEST_F(OverShootActionTest, PulseOnNoNodeDoesNothing) {
    testing_support::LogCapture log;
    OverShootAction::scaleActions(nullptr, true);
    EXPECT_TRUE(log.lines().empty());
}

} // namespace
