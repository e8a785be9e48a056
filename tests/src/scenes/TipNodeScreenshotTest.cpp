// Golden images of the tip bubble (stand-in pictures from tests/data/scenes) and of a scrolling text box, drawn
// headless with WenQuanYi Micro Hei.

#include "engine/files/FileUtils.h"
#include "engine/label/FontAtlas.h"
#include "engine/label/FontFace.h"
#include "engine/label/Label.h"
#include "engine/render/Renderer.h"
#include "engine/scene/LayerColor.h"
#include "engine/ui/ScrollView.h"
#include "scenes/ScrollViewText.h"
#include "scenes/TipNode.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using engine::Color4B;
using engine::LayerColor;
using engine::Size;
using engine::Vec2;

// Looks only for the font's file name in the path the engine would use, so another system font
// makes the golden tests skip instead of failing on glyph shapes.
bool referenceFont() {
    return engine::FontFace::getSystemFontPath().find("wqy-microhei") != std::string::npos;
}

TEST(TipNodeScreenshotTest, TipPointsAtTheCoinCounter) {
    testing_support::Screenshot shot(320, 160);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    if (!referenceFont()) {
        GTEST_SKIP() << "the reference was drawn with WenQuanYi Micro Hei";
    }
    // The root path is shared by the whole process, so it is kept here and put back at the end for
    // the tests that follow.
    const std::string savedRoot = engine::FileUtils::getInstance()->getDefaultResourceRootPath();
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(std::string(PELORIN_SOURCE_DIR) +
                                                                 "/tests/data/scenes/");
    // The order of −1 keeps this backdrop under the children added later at the default order.
    shot.scene()->addChild(LayerColor::create(Color4B(60, 110, 160, 255), 320, 160), -1);
    // The counter the tip points at: a small gold square whose bottom-left corner is the target.
    LayerColor* counter = LayerColor::create(Color4B(240, 200, 40, 255), 24, 24);
    counter->setPosition(276, 112);
    shot.scene()->addChild(counter);

    TipNode* tip = TipNode::getIntance();
    ASSERT_NE(tip, nullptr);
    tip->getTextLabel()->setTextColor(Color4B(84, 32, 0, 255));
    // The last three flags put the arrow on the right edge near the top, so the bubble lies to the
    // left of the counter, where the 320-point picture has room for it.
    tip->showTips("金币 120 coins", Vec2(276, 112), false, true, true);
    // The result is held until the bubble is gone and the root path restored, so the shared state
    // is tidy before a mismatch is reported.
    const bool matches = shot.matchesGolden("tip_bubble_right_arrow");
    TipNode::destoryTipNode();
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(savedRoot);
    EXPECT_TRUE(matches);
}

TEST(TipNodeScreenshotTest, ScrollingTextBoxClipsAScrolledMessage) {
    testing_support::Screenshot shot(256, 160);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    if (!referenceFont()) {
        GTEST_SKIP() << "the reference was drawn with WenQuanYi Micro Hei";
    }
    shot.scene()->addChild(LayerColor::create(Color4B(40, 40, 40, 255), 256, 160), -1);
    // Has the same place and size as the text box, so glyphs that escaped the clip would stand out
    // on the dark backdrop.
    LayerColor* frame = LayerColor::create(Color4B(250, 236, 200, 255), 200, 104);
    frame->setPosition(28, 28);
    shot.scene()->addChild(frame);
    ScrollViewText* box = ScrollViewText::create(
        "小朋友，今天的课程已经下载好了。Tap the lesson to start, and finish it to win a red flag and coins!",
        Size(200, 104), "", 22);
    ASSERT_NE(box, nullptr);
    box->setTextColor(Color4B(84, 32, 0, 255));
    box->setPosition(28, 28);
    shot.scene()->addChild(box);
    engine::ScrollView* view = box->getScrollView();
    // Only with more than 20 points of hidden text does the 13-point shift below leave lines cut
    // at the top and at the bottom.
    ASSERT_LT(view->minContainerOffset().y, -20.0f) << "the message is taller than the box";
    // Half a line down from the top, so both edges cut a line.
    view->setContentOffset(view->getContentOffset() + Vec2(0, 13));
    EXPECT_TRUE(shot.matchesGolden("scroll_view_text_scrolled"));
}

TEST(TipNodeScreenshotTest, TwentyThousandCharactersDrawFromTheSharedGlyphAtlas) {
    testing_support::Screenshot shot(256, 160);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    std::string text;
    const std::string pattern = "小朋友 lesson 课程 coin 金币 star ";
    // size() counts bytes, and each Chinese character takes three in UTF-8. The pattern is 41
    // bytes long, so the loop stops after 488 rounds at 20008 bytes.
    while (text.size() < 20000) {
        text += pattern;
    }
    ScrollViewText* box = ScrollViewText::create(text, Size(240, 140), "", 20);
    ASSERT_NE(box, nullptr);
    box->setPosition(8, 10);
    shot.scene()->addChild(box);
    // The capture draws the frame, so it has to come before the checks on the atlas and the draw
    // calls, which read what that drawing left behind.
    engine::Image image = shot.capture();
    ASSERT_FALSE(image.isEmpty());
    // Asks with the label's own font path and size, 20, to reach the face whose atlas the box has
    // filled.
    std::shared_ptr<engine::FontFace> face = engine::FontFace::get(box->getLabel()->getFontPath(), 20);
    ASSERT_TRUE(face);
    EXPECT_LE(face->getAtlas().getPageBytes(), engine::FontAtlas::getPageMemoryLimit());
    EXPECT_EQ(face->getAtlas().getPageCount(), 1u) << "a few dozen distinct glyphs fit one page";
    // The clip mask, the stencil reset, and the glyphs in one call: nothing per line or per screenful.
    EXPECT_LE(shot.renderer()->getDrawCalls(), 4u);
}

} // namespace
