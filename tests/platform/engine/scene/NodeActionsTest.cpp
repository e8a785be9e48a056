/*
 * Checks when actions attached to a node make progress and how they are stopped. Each test
 * attaches MoveTo actions of one second, advances the harness and reads progress from the node's x
 * position or from the number of actions left.
 */
#include "support/HeadlessDirector.h"

#include "engine/actions/MoveBy.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

namespace {

using engine::MoveTo;
using engine::Node;
using engine::RefPtr;
using engine::Vec2;

// The node's side of actions: they wait while the node is outside a running scene, follow pause and resume,
// and cleanup stops them.
TEST(NodeActions, RunOnlyWhileRunningAndStopOnCleanup) {
    testing_support::HeadlessDirector harness;
    // The RefPtr is needed because frames run while the node has no parent, and the autorelease
    // pool would otherwise free it.
    RefPtr<Node> node = Node::create();
    auto* move = node->runAction(MoveTo::create(1.0f, Vec2(100, 0)));
    move->setTag(5);
    EXPECT_EQ(node->getActionByTag(5), move);
    // A waiting action already counts as running and can be found by its tag.
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    harness.advance(0.5f, 0.25f);
    EXPECT_EQ(node->getPosition(), Vec2()) << "not running yet";

    harness.scene()->addChild(node.get());
    harness.advance(0.5f, 0.25f);
    // Half of the one second move gives 50. The half second before the node was added doesn't
    // count, or x would be 100.
    EXPECT_NEAR(node->getPositionX(), 50.0f, 1e-3f);

    node->pause();
    harness.advance(0.5f, 0.25f);
    EXPECT_NEAR(node->getPositionX(), 50.0f, 1e-3f);
    node->resume();
    harness.advance(0.25f, 0.25f);
    // The move continues from where it paused: 0.5 s + 0.25 s gives 75.
    EXPECT_NEAR(node->getPositionX(), 75.0f, 1e-3f);

    node->removeFromParent(); // with cleanup
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(node->getActionByTag(5), nullptr);
}

TEST(NodeActions, StopByTagAndAll) {
    testing_support::HeadlessDirector harness;
    Node* node = Node::create();
    harness.scene()->addChild(node);
    node->runAction(MoveTo::create(1.0f, Vec2(1, 0)))->setTag(1);
    node->runAction(MoveTo::create(1.0f, Vec2(1, 0)))->setTag(1);
    node->runAction(MoveTo::create(1.0f, Vec2(1, 0)))->setTag(2);
    // Two actions share tag 1. This call stops one of them, taking the count from 3 to 2, and
    // stopAllActionsByTag then stops the other.
    node->stopActionByTag(1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 2u);
    node->stopAllActionsByTag(1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    node->stopAction(node->getActionByTag(2));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    // A null action is refused and comes back as null.
    EXPECT_EQ(node->runAction(nullptr), nullptr);
}

TEST(NodeActions, ActionStartedOnAPausedNodeWaitsForResume) {
    testing_support::HeadlessDirector harness;
    Node* node = Node::create();
    harness.scene()->addChild(node);
    node->pause();
    node->runAction(MoveTo::create(1.0f, Vec2(100, 0)));
    harness.advance(0.5f, 0.25f);
    EXPECT_EQ(node->getPosition(), Vec2());
    node->resume();
    // The full half second counts from the resume, so x is 50 and not 100.
    harness.advance(0.5f, 0.25f);
    EXPECT_NEAR(node->getPositionX(), 50.0f, 1e-3f);
}

} // namespace
