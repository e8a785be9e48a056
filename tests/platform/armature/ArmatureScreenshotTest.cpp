// The sample cat of the legacy module (assets/armAnimations/anichifan/oldAnimation/) drawn headless: in its setup
// pose, half way through its eating movement and blinking, side by side, with its bowl (a nested armature).

#include "armature/Armature.h"
#include "armature/ArmatureDataManager.h"
#include "engine/files/FileUtils.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

namespace {

TEST(ArmatureScreenshotTest, TheSampleCatInThreePoses) {
    testing_support::Screenshot shot(480, 200);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(std::string(PELORIN_ASSETS_DIR) + "/");
    // Both singletons outlive a test, so they are dropped first. The manager is fetched after
    // that, because a pointer taken earlier would be dead.
    engine::SpriteFrameCache::destroyInstance();
    armature::ArmatureDataManager::destroyInstance();
    armature::ArmatureDataManager* manager = armature::ArmatureDataManager::getInstance();
    ASSERT_TRUE(manager->addSpriteFrameFromFile("HDRes/armAnimations/anichifan/oldAnimation/chifan_mao.plist", ""));
    ASSERT_TRUE(manager->addArmatureFileInfo("armAnimations/anichifan/oldAnimation/chifan_mao.xml"));

    // The cats stand 160 apart, so three fit the width of 480. A null movement leaves the setup
    // pose, and its frame is not used.
    const struct {
        float x;
        const char* movement;
        int frame;
    } poses[] = {{90, nullptr, 0}, {250, "eat", 14}, {410, "blink", 10}};
    for (const auto& pose : poses) {
        armature::Armature* cat = armature::Armature::create("chifan_mao");
        ASSERT_NE(cat, nullptr);
        cat->setScale(0.5f);
        cat->setPosition(pose.x, 20);
        if (pose.movement) {
            ASSERT_TRUE(cat->getAnimation()->play(pose.movement, 0, 0));
            // Jumping and pausing pins the pose to one frame, so the picture does not depend on
            // time passing.
            cat->getAnimation()->gotoAndPause(pose.frame);
        }
        shot.scene()->addChild(cat);
    }
    EXPECT_TRUE(shot.matchesGolden("legacy_cat_poses"));
    // Three cats with their nested bowls must still go out as one batch.
    EXPECT_EQ(shot.renderer()->getDrawCalls(), 1u);

    // Leaves no armature data, sheet or resource root behind for later tests in the same process.
    armature::ArmatureDataManager::destroyInstance();
    engine::SpriteFrameCache::destroyInstance();
    engine::FileUtils::destroyInstance();
}

} // namespace
