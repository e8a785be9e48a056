// Golden image of the hero drawn headless by its armature node: two frames each of two movements, side by side.
// Its own test program: GL in-process must not meet the partial operator new replacement of the runtime tests.

#include "platform/skeleton/ArmatureNodeTestSupport.h"

#include "support/Screenshot.h"

#include <gtest/gtest.h>

namespace {

TEST(ArmatureNodeScreenshotTest, TheHeroAtTwoFramesOfTwoMovements) {
    testing_support::Screenshot shot(320, 160);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    auto factory = armnode_test::makeHeroFactory();
    const struct {
        const char* movement;
        int frame; // at the skeleton's 20 frames per second
    } poses[] = {{"touched", 2}, {"touched", 5}, {"speak", 2}, {"speak", 7}};
    float x = 40.0f;
    for (const auto& pose : poses) {
        skeleton::ArmatureNode* node = factory->buildArmatureNode("hero");
        node->setPosition(x, 10.0f);
        node->getArmature()->getAnimation().gotoAndPlay(pose.movement, 0.0f);
        node->getArmature()->advanceTime(static_cast<float>(pose.frame) / 20.0f);
        shot.scene()->addChild(node);
        x += 80.0f;
    }
    EXPECT_TRUE(shot.matchesGolden("skeleton_hero_movements"));
    EXPECT_EQ(shot.renderer()->getDrawCalls(), 1u);
}

} // namespace
