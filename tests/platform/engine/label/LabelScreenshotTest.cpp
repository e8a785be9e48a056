/*
 * Draws labels with Chinese text into a small picture and compares it with a stored reference.
 * Each test opens a Screenshot, skips if the system font is not the one the reference was drawn
 * with, since other glyph shapes could not match, then adds its nodes to shot.scene() and calls
 * matchesGolden().
 */
#include "engine/label/FontFace.h"
#include "engine/label/Label.h"
#include "engine/render/Renderer.h"
#include "engine/scene/LayerColor.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(LabelScreenshotTest, ChineseLabelCentredAndWrappedInABox) {
    testing_support::Screenshot shot(256, 128);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    if (FontFace::getSystemFontPath().find("wqy-microhei") == std::string::npos) {
        GTEST_SKIP() << "the reference was drawn with WenQuanYi Micro Hei";
    }
    LayerColor* box = LayerColor::create(Color4B(250, 236, 200, 255), 232, 104);
    // Centres the box in the picture: (256 - 232) / 2 and (128 - 104) / 2 are both 12.
    box->setPosition(12, 12);
    shot.scene()->addChild(box);
    Label* label = Label::createWithSystemFont("小朋友，欢迎来到课堂！Hello 世界", "", 26, Size(212, 96),
                                               TextHAlignment::CENTER, TextVAlignment::CENTER);
    label->setTextColor(Color4B(84, 32, 0, 255));
    // The middle of the 232 by 104 box, in the box's own coordinates because the label is its
    // child.
    label->setPosition(116, 52);
    box->addChild(label);
    EXPECT_EQ(label->getStringNumLines(), 2);
    EXPECT_TRUE(shot.matchesGolden("label_chinese_box"));
    EXPECT_EQ(shot.renderer()->getDrawCalls(), 2u) << "the box and one call for every glyph";
}

TEST(LabelScreenshotTest, OutlinedNameLabel) {
    testing_support::Screenshot shot(160, 64);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    if (FontFace::getSystemFontPath().find("wqy-microhei") == std::string::npos) {
        GTEST_SKIP() << "the reference was drawn with WenQuanYi Micro Hei";
    }
    shot.scene()->addChild(LayerColor::create(Color4B(40, 60, 90, 255), 160, 64));
    Label* name = Label::createWithSystemFont("小明 Tom", "", 30);
    name->setTextColor(Color4B(28, 199, 250, 255));
    name->enableOutline(Color4B(255, 255, 255, 255), 2);
    name->setPosition(80, 32);
    shot.scene()->addChild(name);
    EXPECT_TRUE(shot.matchesGolden("label_outline"));
}
