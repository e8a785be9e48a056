#include "effects/CommonAction.h"

#include "engine/base/RefPtr.h"
#include "support/HeadlessDirector.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

using engine::Node;
using engine::Size;

constexpr float kTolerance = 1e-3f;

class CommonActionTest : public ::testing::Test {
protected:
    void SetUp() override { director_.emplace(Size(1024, 768), Size(1024, 768)); }
    void TearDown() override { director_.reset(); }

    Node* placed(float scale) {
        Node* node = Node::create();
        node->setScale(scale);
        director_->scene()->addChild(node);
        return node;
    }

    std::optional<testing_support::HeadlessDirector> director_;
};

struct PopRow {
    float seconds;
    float scale; // times the scale before the call
    int opacity; // within one step of rounding
    int calls;
};

float quarticOut(float t) {
    return 1.0f - std::pow(1.0f - t, 4.0f);
}
float quarticIn(float t) {
    return std::pow(t, 4.0f);
}

void runTable(testing_support::HeadlessDirector& director, Node* node, float base, const std::vector<PopRow>& rows,
              const int& calls) {
    float at = 0.0f;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seconds);
        if (row.seconds > at) {
            director.advance(row.seconds - at, 0.025f);
            at = row.seconds;
        }
        EXPECT_NEAR(node->getScale(), base * row.scale, kTolerance);
        EXPECT_NEAR(node->getOpacity(), row.opacity, 1);
        EXPECT_EQ(calls, row.calls);
    }
}

TEST_F(CommonActionTest, OpenPopsFromASmallClearPanelAndCallsOnce) {
    Node* node = placed(2.0f);
    int calls = 0;
    ASSERT_NE(CommonAction::ClickOpen(node, [&] { ++calls; }), nullptr);
    // The caller keeps nothing: the animation holds the object through frames that drain the autorelease pool.
    const float half = quarticOut(0.5f);
    runTable(*director_, node, 2.0f,
             {{0.0f, 0.3f, 0, 0},
              {0.125f, 0.3f + 0.7f * half, int(std::lround(255 * half)), 0},
              {0.25f, 1.0f, 255, 1},
              {1.0f, 1.0f, 255, 1}},
             calls);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(CommonActionTest, CloseShrinksAndFadesWithoutRestoringTheScale) {
    Node* node = placed(1.5f);
    int calls = 0;
    ASSERT_NE(CommonAction::ClickClose(node, [&] { ++calls; }), nullptr);
    const float half = quarticIn(0.5f);
    runTable(*director_, node, 1.5f,
             {{0.0f, 1.0f, 255, 0},
              {0.1f, 1.0f - 0.7f * half, int(std::lround(255 * (1 - half))), 0},
              {0.2f, 0.3f, 0, 1},
              {1.0f, 0.3f, 0, 1}},
             calls);
}

TEST_F(CommonActionTest, NoCompletionIsFine) {
    Node* node = placed(1.0f);
    ASSERT_NE(CommonAction::ClickOpen(node, nullptr), nullptr);
    director_->advance(0.5f);
    EXPECT_NEAR(node->getScale(), 1.0f, kTolerance);
    EXPECT_EQ(node->getOpacity(), 255);
}

TEST_F(CommonActionTest, TheObjectIsFreedOnceItsCompletionRan) {
    Node* node = placed(1.0f);
    engine::RefPtr<CommonAction> pop = CommonAction::ClickClose(node, nullptr);
    director_->step(0.0f);
    EXPECT_GT(pop->getReferenceCount(), 1u) << "the running animation holds it";
    director_->advance(0.3f);
    EXPECT_EQ(pop->getReferenceCount(), 1u);
}

TEST_F(CommonActionTest, RemovedPanelDropsTheCompletion) {
    Node* node = placed(1.0f);
    int calls = 0;
    engine::RefPtr<CommonAction> pop = CommonAction::ClickOpen(node, [&] { ++calls; });
    director_->step(0.1f);
    node->removeFromParent();
    director_->advance(0.5f);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(pop->getReferenceCount(), 1u);
}

TEST_F(CommonActionTest, NullNodeIsRefusedWithALogLine) {
    testing_support::LogCapture log;
    int calls = 0;
    EXPECT_EQ(CommonAction::ClickOpen(nullptr, [&] { ++calls; }), nullptr);
    EXPECT_EQ(CommonAction::ClickClose(nullptr, [&] { ++calls; }), nullptr);
    EXPECT_EQ(log.count(engine::LogLevel::Warning, "[effects]"), 2u);
    EXPECT_EQ(calls, 0);
}

} // namespace
