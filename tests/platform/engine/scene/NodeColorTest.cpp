/*
 * Checks how opacity and colour pass from parents to children and how a colour layer uses the
 * result. A node keeps its own value apart from the displayed one, which is its own value
 * multiplied by the parent's displayed value when the parent cascades. The tests change values,
 * flags and parentage, then read the displayed values straight away, without stepping a frame.
 */
#include "support/HeadlessDirector.h"

#include "engine/scene/LayerColor.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

namespace {

using engine::Color3B;
using engine::Node;

// The cascade flag goes to both ancestors. The child's own flag is left alone, as it has no
// children to pass a value to.
struct OpacityCase {
    const char* rule;
    bool cascade;
    uint8_t grandparent, parent, child;
    uint8_t expectedChild;
};

class CascadeOpacity : public ::testing::TestWithParam<OpacityCase> {};

TEST_P(CascadeOpacity, MultipliesDownCascadingParents) {
    testing_support::HeadlessDirector harness;
    const OpacityCase& c = GetParam();
    Node* grandparent = Node::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    grandparent->setCascadeOpacityEnabled(c.cascade);
    parent->setCascadeOpacityEnabled(c.cascade);
    grandparent->addChild(parent);
    parent->addChild(child);
    // The values are set after the tree is built, from the top down, so they must spread through
    // existing links.
    grandparent->setOpacity(c.grandparent);
    parent->setOpacity(c.parent);
    child->setOpacity(c.child);
    EXPECT_EQ(child->getDisplayedOpacity(), c.expectedChild) << c.rule;
    // Cascading must leave the child's own value untouched, or it couldn't be restored later.
    EXPECT_EQ(child->getOpacity(), c.child) << c.rule;
}

// Values multiply as fractions of 255: 128 * 128 / 255 is about 64.25, stored as 64. A factor of
// 255 changes nothing and 0 wins over any other value.
INSTANTIATE_TEST_SUITE_P(Rules, CascadeOpacity,
                         ::testing::Values(OpacityCase{"no cascade: own value", false, 128, 128, 200, 200},
                                           OpacityCase{"cascade multiplies", true, 255, 128, 128, 64},
                                           OpacityCase{"through two levels", true, 128, 255, 255, 128},
                                           OpacityCase{"transparent ancestor hides all", true, 0, 255, 255, 0}));

TEST(NodeColor, CascadeFollowsChangesAddsAndRemovals) {
    testing_support::HeadlessDirector harness;
    Node* parent = Node::create();
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    parent->setOpacity(128);
    parent->setColor(Color3B(128, 255, 255));

    Node* child = Node::create();
    child->setColor(Color3B(255, 128, 0));
    parent->addChild(child);
    EXPECT_EQ(child->getDisplayedOpacity(), 128) << "a new child takes the parent's displayed opacity";
    // Each channel multiplies separately: 128 * 255 / 255 = 128, 255 * 128 / 255 = 128 and 255 * 0
    // / 255 = 0.
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 128, 0));

    parent->setOpacity(255);
    EXPECT_EQ(child->getDisplayedOpacity(), 255) << "changes reach existing children";

    parent->setCascadeColorEnabled(false);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 128, 0)) << "turning cascade off restores the own colour";

    parent->setOpacity(100);
    // The child stays valid after removal because no frame has run since it was created, so the
    // autorelease pool still holds it.
    parent->removeChild(child, false);
    EXPECT_EQ(child->getDisplayedOpacity(), 255) << "a removed child shows its own opacity";
}

TEST(LayerColor, FillsTheDesignAreaWithItsDisplayedColour) {
    testing_support::HeadlessDirector harness(engine::Size(2048, 1536), engine::Size(1024, 768));
    engine::LayerColor* layer = engine::LayerColor::create(engine::Color4B(255, 0, 0, 128));
    EXPECT_EQ(layer->getContentSize(), engine::Size(1024, 768));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    // The box starts at (0, 0) because the layer's anchor point is ignored for its position.
    EXPECT_EQ(layer->getBoundingBox(), engine::Rect(0, 0, 1024, 768));
    EXPECT_EQ(layer->getSquareColor(), engine::Color4F(1.0f, 0.0f, 0.0f, 128 / 255.0f));

    Node* parent = Node::create();
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(0);
    parent->addChild(layer);
    // The square's alpha follows the displayed opacity, so an invisible parent brings it from
    // 128/255 to 0.
    EXPECT_EQ(layer->getSquareColor().a, 0.0f);

    engine::LayerColor* sized = engine::LayerColor::create(engine::Color4B(0, 0, 255, 255), 100, 50);
    EXPECT_EQ(sized->getContentSize(), engine::Size(100, 50));
    // Each call changes one side and must keep the other, so the size goes from 100x50 through
    // 30x50 to 30x40.
    sized->changeWidth(30);
    sized->changeHeight(40);
    EXPECT_EQ(sized->getContentSize(), engine::Size(30, 40));
}

} // namespace
