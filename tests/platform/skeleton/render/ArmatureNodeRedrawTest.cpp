// The armature node keeps each picture's quad from frame to frame. Whatever changes a shown picture after it was
// drawn must show in the next frame exactly as in a node drawn for the first time in that state.
// Its own test program: GL in-process must not meet the partial operator new replacement of the runtime tests.

#include "platform/skeleton/ArmatureNodeTestSupport.h"

#include "engine/sprites/Sprite.h"
#include "skeleton/DisplayData.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using engine::Sprite;
using skeleton::ArmatureNode;

/// The hero at (80, 20) in the middle of "touched" (bone keys only, so nothing but the change itself touches the
/// pictures).
ArmatureNode* addHero(skeleton::EngineFactory& factory, engine::Scene* scene) {
    ArmatureNode* node = factory.buildArmatureNode("hero");
    node->setPosition(80.0f, 20.0f);
    node->getArmature()->getAnimation().gotoAndPlay("touched", 0.0f);
    node->getArmature()->advanceTime(0.15f);
    scene->addChild(node);
    return node;
}

/// The body's picture.
Sprite* bodyOf(ArmatureNode* node) {
    return static_cast<Sprite*>(node->getArmature()->getSlot("body")->getDisplay());
}

TEST(ArmatureNodeRedrawTest, ChangesAfterAFrameShowAsInAFirstFrame) {
    testing_support::Screenshot shot(160, 160);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    auto factory = armnode_test::makeHeroFactory();
    engine::RefPtr<Sprite> party(factory->getTextureDisplay("head_party", skeleton::DisplayData{}));
    ASSERT_TRUE(party);
    using Change = std::function<void(ArmatureNode&)>;
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        {"frame", [&](ArmatureNode& n) { bodyOf(&n)->setSpriteFrame(party->getSpriteFrame()); }},
        {"flip", [](ArmatureNode& n) { bodyOf(&n)->setFlippedX(true); }},
        {"colour", [](ArmatureNode& n) { bodyOf(&n)->setColor(engine::Color3B(255, 40, 40)); }},
        {"opacity", [](ArmatureNode& n) { bodyOf(&n)->setOpacity(100); }},
        {"node colour", [](ArmatureNode& n) { n.setColor(engine::Color3B(60, 255, 60)); }},
        {"slot colour",
         [](ArmatureNode& n) {
             skeleton::ColorTransform color;
             color.blueMultiplier = 0.25f;
             n.getArmature()->getSlot("body")->setColor(color);
         }},
        {"position", [](ArmatureNode& n) { bodyOf(&n)->setPosition(bodyOf(&n)->getPosition() + engine::Vec2(9, -6)); }},
        {"rotation", [](ArmatureNode& n) { bodyOf(&n)->setRotation(35.0f); }},
        {"scale", [](ArmatureNode& n) { bodyOf(&n)->setScale(1.4f, 0.7f); }},
        {"scale through a node", [](ArmatureNode& n) { static_cast<engine::Node*>(bodyOf(&n))->setScale(0.6f, 1.3f); }},
        {"anchor", [](ArmatureNode& n) { bodyOf(&n)->setAnchorPoint(engine::Vec2(0.0f, 0.0f)); }},
        {"rectangle", [](ArmatureNode& n) { bodyOf(&n)->setTextureRect(engine::Rect(0, 0, 12, 20)); }},
        {"hidden", [](ArmatureNode& n) { bodyOf(&n)->setVisible(false); }},
        {"child",
         [&](ArmatureNode& n) { bodyOf(&n)->addChild(Sprite::createWithSpriteFrame(party->getSpriteFrame())); }},
        {"blend",
         [](ArmatureNode& n) {
             bodyOf(&n)->setBlendFunc(engine::BlendFunc{GL_ZERO, GL_ONE});
         }},
        {"display",
         [&](ArmatureNode& n) {
             n.getArmature()->getSlot("body")->setDisplay(0, Sprite::createWithSpriteFrame(party->getSpriteFrame()));
         }},
        {"bone hidden", [](ArmatureNode& n) { n.getArmature()->getBone("body")->setVisible(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArmatureNode* drawn = addHero(*factory, shot.scene());
        const engine::Image before = shot.capture();
        c.change(*drawn);
        const engine::Image changed = shot.capture();
        drawn->removeFromParent();

        ArmatureNode* fresh = addHero(*factory, shot.scene());
        c.change(*fresh);
        const engine::Image expected = shot.capture();
        fresh->removeFromParent();

        EXPECT_GT(testing_support::compareImages(before, expected, 0).differingPixels, 0) << "the change shows";
        const testing_support::ImageComparison comparison = testing_support::compareImages(changed, expected, 0);
        EXPECT_TRUE(comparison.sameSize);
        EXPECT_EQ(comparison.differingPixels, 0);
    }
}

} // namespace
