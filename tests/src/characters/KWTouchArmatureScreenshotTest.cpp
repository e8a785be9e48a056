// The mascot drawn headless 0.2 s into its magic movement, twice: on the left as played (its frame event
// "T+TP+PEL6_wand_glow" at frame 2 has swapped the wand's picture), on the right jumped to the same time without
// the events in between (the authored wand). The reference is tests/data/kwtouch/magic_wand_glow.png; with
// PELORIN_UPDATE_GOLDEN=1 (or when it is missing) the capture becomes the reference.

#include "characters/KWTouchArmature.h"
#include "engine/files/FileUtils.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "resources/DBCCFactoryAsync.h"
#include "resources/KWArmatureNode.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kMagic = 22;

const std::string kReference = std::string(PELORIN_SOURCE_DIR) + "/tests/data/kwtouch/magic_wand_glow.png";

TEST(KWTouchArmatureScreenshotTest, AFrameEventSwapsTheWandPictureMidMovement) {
    testing_support::Screenshot shot(320, 240);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    KWTouchArmature::install();
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(std::string(PELORIN_ASSETS_DIR) + "/");
    DBCCFactoryAsync::destroyInstance();
    DBCCFactoryAsync* factory = DBCCFactoryAsync::getInstance();
    ASSERT_TRUE(factory->loadDragonBonesData("armAnimations/anipel/PEL6.xml"));
    ASSERT_TRUE(factory->loadTextureAtlas("HDRes/armAnimations/anipel/PEL6.atlas"));

    KWTouchArmature* played = KWTouchArmature::create();
    KWTouchArmature* jumped = KWTouchArmature::create();
    for (KWTouchArmature* character : {played, jumped}) {
        ASSERT_TRUE(character->changeArmature("PEL6ZH", 0));
        character->setScale(0.5f);
        character->playByIndex(kMagic, 0);
        shot.scene()->addChild(character);
    }
    played->setPosition(90, 20);
    jumped->setPosition(230, 20);
    jumped->gotoPlayCurMovementFrame(12); // past frame 2 before any event fires
    jumped->pauseAnimation();
    for (int i = 0; i < 12; ++i) {
        shot.director().step(1.0f / 60.0f);
    }
    played->gotoPlayCurMovementFrame(12); // exactly at 0.2 s, like the other
    EXPECT_EQ(played->getCustomEffectCount(), 1u);
    EXPECT_EQ(jumped->getCustomEffectCount(), 0u);

    engine::Image frame = shot.capture(0.0f);
    ASSERT_FALSE(frame.isEmpty());
    const char* update = std::getenv("PELORIN_UPDATE_GOLDEN");
    if ((update && *update == '1') || !std::filesystem::exists(kReference)) {
        ASSERT_TRUE(frame.saveToPNG(kReference));
    } else {
        engine::Image reference;
        ASSERT_TRUE(reference.initWithImageFile(kReference));
        const testing_support::ImageComparison diff = testing_support::compareImages(frame, reference, 8);
        EXPECT_TRUE(diff.sameSize);
        EXPECT_LE(diff.differingPixels, 320 * 240 / 200) << "see " << kReference;
    }
    shot.scene()->removeAllChildren();
    DBCCFactoryAsync::destroyInstance();
    engine::SpriteFrameCache::destroyInstance();
    engine::FileUtils::destroyInstance();
    TouchArmature::installImplementation(TouchArmatureEngine::Skeletal, nullptr);
}

} // namespace
