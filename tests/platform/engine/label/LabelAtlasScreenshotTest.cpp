/*
 * Draws three character-map labels over a plain background and compares the frame with a stored
 * picture. Between them they cover default placement, centred scaling, and reduced opacity with a
 * character outside the map.
 */
#include "engine/label/LabelAtlas.h"
#include "engine/render/Renderer.h"
#include "engine/scene/LayerColor.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

TEST(LabelAtlasScreenshotTest, CounterLabelsAnchoredScaledAndTinted) {
    testing_support::Screenshot shot(192, 96);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    const std::string digits = std::string(PELORIN_SOURCE_DIR) + "/tests/data/label/digits.png";
    shot.scene()->addChild(LayerColor::create(Color4B(40, 60, 90, 255), 192, 96));

    LabelAtlas* plain = LabelAtlas::create("0123456789", digits, 12, 16, '0');
    plain->setPosition(8, 70);
    shot.scene()->addChild(plain);

    // The coin counter's way: anchored in the middle and shown larger.
    LabelAtlas* centred = LabelAtlas::create("12:30", digits, 12, 16, '0');
    centred->setAnchorPoint(Vec2(0.5f, 0.5f));
    centred->setScale(2.0f);
    // Five characters of 12x16 at double scale cover 120x32, so the middle anchor puts them from x
    // 36 to 156 and y 24 to 56.
    centred->setPosition(96, 40);
    shot.scene()->addChild(centred);

    LabelAtlas* faded = LabelAtlas::create("9;8?7", digits, 12, 16, '0');
    faded->setOpacity(128);
    faded->setPosition(8, 4);
    shot.scene()->addChild(faded);

    EXPECT_TRUE(shot.matchesGolden("label_atlas_counters"));
    // Scale and opacity differ between the labels, but the shared texture lets them go out
    // together.
    EXPECT_EQ(shot.renderer()->getDrawCalls(), 2u) << "the background and one call for all glyphs";
}
