/*
 * Checks how position, anchor, scale, rotation and skew combine into a mapping from a node's own
 * space to its parent's and on to the world. A table of hand-computed points drives one
 * parameterised test, which maps a point forward, maps it back, and repeats the forward step
 * through the affine form. The later tests cover changes made after a transform was read, a
 * parent's transform on top of the node's, and the bounding box.
 */
#include "support/HeadlessDirector.h"

#include "engine/events/Touch.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

namespace {

using engine::Node;
using engine::Size;
using engine::Vec2;

constexpr float kEps = 1e-4f;

// Copies both arguments first, so a transform call passed in is evaluated once though x and y are
// compared separately.
#define EXPECT_VEC2_NEAR(actual, expected)                                                                             \
    do {                                                                                                               \
        Vec2 a_ = (actual), e_ = (expected);                                                                           \
        EXPECT_NEAR(a_.x, e_.x, kEps);                                                                                 \
        EXPECT_NEAR(a_.y, e_.y, kEps);                                                                                 \
    } while (0)

struct TransformCase {
    const char* rule;
    Vec2 position;
    Vec2 anchor;
    Size size;
    // When true, position places the node's local origin instead of its anchor; the anchor still
    // serves as the pivot.
    bool ignoreAnchor;
    // Angles are in degrees: a skew of 45 shifts by tan 45 = 1, so (0,10) shears to (10,10).
    float scaleX, scaleY, rotation, skewX, skewY;
    Vec2 local;
    Vec2 expectedInParent;
};

class NodeToParent : public ::testing::TestWithParam<TransformCase> {};

TEST_P(NodeToParent, MapsLocalPointsAsComputedByHand) {
    testing_support::HeadlessDirector harness;
    const TransformCase& c = GetParam();
    Node* node = Node::create();
    node->setContentSize(c.size);
    node->setAnchorPoint(c.anchor);
    node->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
    node->setPosition(c.position);
    node->setScale(c.scaleX, c.scaleY);
    node->setRotation(c.rotation);
    node->setSkewX(c.skewX);
    node->setSkewY(c.skewY);
    SCOPED_TRACE(c.rule);
    EXPECT_VEC2_NEAR(node->getNodeToParentTransform().transformPoint(c.local), c.expectedInParent);
    // Feeds the expected point back through the inverse, which exists because no case uses a zero
    // scale.
    EXPECT_VEC2_NEAR(node->getParentToNodeTransform().transformPoint(c.expectedInParent), c.local);
    EXPECT_VEC2_NEAR(node->getNodeToParentAffineTransform().apply(c.local), c.expectedInParent);
}

const Vec2 kMid(0.5f, 0.5f);
// A point is taken relative to the anchor, skewed, scaled, turned, then moved to where the anchor
// lies in the parent. Turning clockwise by 90 makes (x,y) into (y,-x). For "rotation about the
// anchor", (40,10) - (20,10) = (20,0) turns to (0,-20) and lands on (100,30). For "ignored anchor
// still pivots", the anchor lies at (120,60), so (-20,-10) turns to (-10,20) and gives (110,80).
INSTANTIATE_TEST_SUITE_P(
    HandComputed, NodeToParent,
    ::testing::Values(
        TransformCase{
            "position moves the origin", {100, 50}, {0, 0}, {40, 20}, false, 1, 1, 0, 0, 0, {10, 5}, {110, 55}},
        TransformCase{
            "the anchor sits on the position", {100, 50}, kMid, {40, 20}, false, 1, 1, 0, 0, 0, {20, 10}, {100, 50}},
        TransformCase{"anchored corner", {100, 50}, kMid, {40, 20}, false, 1, 1, 0, 0, 0, {0, 0}, {80, 40}},
        TransformCase{"ignored anchor: the position places the corner",
                      {100, 50},
                      kMid,
                      {40, 20},
                      true,
                      1,
                      1,
                      0,
                      0,
                      0,
                      {0, 0},
                      {100, 50}},
        TransformCase{"scale about the anchor", {100, 50}, kMid, {40, 20}, false, 2, 3, 0, 0, 0, {0, 0}, {60, 20}},
        TransformCase{
            "rotation is clockwise: x axis", {100, 50}, {0, 0}, {40, 20}, false, 1, 1, 90, 0, 0, {10, 0}, {100, 40}},
        TransformCase{
            "rotation is clockwise: y axis", {100, 50}, {0, 0}, {40, 20}, false, 1, 1, 90, 0, 0, {0, 10}, {110, 50}},
        TransformCase{
            "rotation about the anchor", {100, 50}, kMid, {40, 20}, false, 1, 1, 90, 0, 0, {40, 10}, {100, 30}},
        TransformCase{
            "ignored anchor still pivots", {100, 50}, kMid, {40, 20}, true, 1, 1, 90, 0, 0, {0, 0}, {110, 80}},
        TransformCase{"skew x shears along x", {0, 0}, {0, 0}, {40, 20}, false, 1, 1, 0, 45, 0, {0, 10}, {10, 10}},
        TransformCase{"skew y shears along y", {0, 0}, {0, 0}, {40, 20}, false, 1, 1, 0, 0, 45, {10, 0}, {10, 10}},
        TransformCase{"skew applies before scale", {0, 0}, {0, 0}, {40, 20}, false, 2, 1, 0, 45, 0, {0, 10}, {20, 10}},
        TransformCase{
            "scale applies before rotation", {0, 0}, {0, 0}, {40, 20}, false, 2, 1, 90, 0, 0, {10, 0}, {0, -20}}));

// The transform is read between the setter calls, so a matrix kept from an earlier read would show
// up as a stale point.
TEST(NodeTransform, CacheFollowsChanges) {
    testing_support::HeadlessDirector harness;
    Node* node = Node::create();
    node->setPosition(10, 20);
    EXPECT_VEC2_NEAR(node->getNodeToParentTransform().transformPoint(Vec2()), Vec2(10, 20));
    node->setPositionX(30);
    EXPECT_VEC2_NEAR(node->getNodeToParentTransform().transformPoint(Vec2()), Vec2(30, 20));
    node->setContentSize(Size(10, 10));
    // Half of 10x10 pulls the origin back by (5,5), from (30,20) to (25,15), though the position
    // is unchanged.
    node->setAnchorPoint(kMid);
    EXPECT_VEC2_NEAR(node->getNodeToParentTransform().transformPoint(Vec2()), Vec2(25, 15));
}

TEST(NodeTransform, WorldConversionsWalkTheParents) {
    testing_support::HeadlessDirector harness;
    Node* parent = Node::create();
    parent->setPosition(100, 100);
    parent->setScale(2);
    Node* child = Node::create();
    child->setContentSize(Size(20, 20));
    child->setPosition(10, 10);
    child->setRotation(90);
    parent->addChild(child);

    // child (5,0) -> parent (10,5) -> world (100 + 2*10, 100 + 2*5)
    EXPECT_VEC2_NEAR(child->convertToWorldSpace(Vec2(5, 0)), Vec2(120, 110));
    EXPECT_VEC2_NEAR(child->convertToNodeSpace(Vec2(120, 110)), Vec2(5, 0));
    EXPECT_VEC2_NEAR(child->getWorldToNodeTransform().transformPoint(Vec2(120, 110)), Vec2(5, 0));
    EXPECT_VEC2_NEAR(child->getNodeToWorldAffineTransform().apply(Vec2(5, 0)), Vec2(120, 110));

    child->setAnchorPoint(kMid); // anchor (10,10) now sits on the position
    // The AR variants measure from the anchor, so their (0,0) is the plain node-space point
    // (10,10).
    EXPECT_VEC2_NEAR(child->convertToWorldSpaceAR(Vec2()), Vec2(120, 120));
    EXPECT_VEC2_NEAR(child->convertToNodeSpaceAR(Vec2(120, 120)), Vec2());
    EXPECT_VEC2_NEAR(child->convertToNodeSpace(Vec2(120, 120)), Vec2(10, 10));

    engine::Touch touch;
    // Uses the same world point as above, so both touch conversions must agree with the Vec2 ones.
    touch.setTouchInfo(3, Vec2(120, 120));
    EXPECT_VEC2_NEAR(child->convertTouchToNodeSpace(&touch), Vec2(10, 10));
    EXPECT_VEC2_NEAR(child->convertTouchToNodeSpaceAR(&touch), Vec2());
}

TEST(NodeTransform, BoundingBoxIsTheTransformedContentInTheParent) {
    testing_support::HeadlessDirector harness;
    Node* node = Node::create();
    node->setContentSize(Size(40, 20));
    node->setAnchorPoint(kMid);
    node->setPosition(100, 50);
    EXPECT_EQ(node->getBoundingBox(), engine::Rect(80, 40, 40, 20));
    // A quarter turn about (100,50) swaps the extents to 20x40, so the box starts at (100-10,
    // 50-20) = (90,30).
    node->setRotation(90);
    engine::Rect box = node->getBoundingBox();
    EXPECT_NEAR(box.origin.x, 90, kEps);
    EXPECT_NEAR(box.origin.y, 30, kEps);
    EXPECT_NEAR(box.size.width, 20, kEps);
    EXPECT_NEAR(box.size.height, 40, kEps);
}

} // namespace
