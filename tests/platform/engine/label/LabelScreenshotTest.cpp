/*
 * Draws system-font labels and compares them with stored pictures: wrapped text in a box, outlined
 * text, and text whose glyphs were dropped from the cache and made again. The stored pictures hold
 * for one font only, so each test skips when the system font is another. The cache test reuses the
 * first test's label and picture, fills the font's atlas far past a lowered limit, then shows the
 * label again and expects the same pixels.
 */
#include "engine/label/FontAtlas.h"
#include "engine/label/FontFace.h"
#include "engine/label/Label.h"
#include "engine/render/Renderer.h"
#include "engine/scene/LayerColor.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace engine;

namespace {

/// `count` code points from `first` up that the face has (or lacks), as UTF-8.
std::string codepointsFrom(FontFace& face, char32_t& first, int count, bool present) {
    // Moves `first` past the last code point looked at, so the next call carries on from there and
    // repeats none. The text is shorter than `count` if the search reaches 0x30000. Only three-
    // and four-byte UTF-8 is written, so `first` must start at 0x800 or above: 0x4E00 gives E4 B8
    // 80 and 0x10000 gives F0 90 80 80.
    std::string text;
    for (int found = 0; found < count && first < 0x30000; ++first) {
        if (face.hasGlyph(first) == present) {
            char32_t c = first;
            text += c < 0x10000
                        ? std::string{char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))}
                        : std::string{char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)),
                                      char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
            ++found;
        }
    }
    return text;
}

} // namespace

TEST(LabelScreenshotTest, ChineseLabelCentredAndWrappedInABox) {
    testing_support::Screenshot shot(256, 128);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    // Another font has other glyph shapes, so the comparison would fail without anything being
    // wrong.
    if (FontFace::getSystemFontPath().find("wqy-microhei") == std::string::npos) {
        GTEST_SKIP() << "the reference was drawn with WenQuanYi Micro Hei";
    }
    LayerColor* box = LayerColor::create(Color4B(250, 236, 200, 255), 232, 104);
    box->setPosition(12, 12);
    shot.scene()->addChild(box);
    Label* label = Label::createWithSystemFont("小朋友，欢迎来到课堂！Hello 世界", "", 26, Size(212, 96),
                                               TextHAlignment::CENTER, TextVAlignment::CENTER);
    label->setTextColor(Color4B(84, 32, 0, 255));
    // Relative to the box, whose middle is (232 / 2, 104 / 2).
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

TEST(LabelScreenshotTest, GlyphCacheStaysUnderItsLimitAndRedrawsReleasedGlyphs) {
    testing_support::Screenshot shot(256, 128);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    if (FontFace::getSystemFontPath().find("wqy-microhei") == std::string::npos) {
        GTEST_SKIP() << "the reference was drawn with WenQuanYi Micro Hei";
    }
    std::shared_ptr<FontFace> face = FontFace::get(FontFace::getSystemFontPath(), 26);
    ASSERT_TRUE(face);
    FontAtlas& atlas = face->getAtlas();
    // Counts four bytes for each pixel of a square page.
    const size_t pageBytes = size_t(atlas.getPageSide()) * size_t(atlas.getPageSide()) * 4;
    // The limit is static and outlives this test, so the destructor puts it back even when an
    // ASSERT returns early. `saved` is read as the guard is built, which must come before the
    // limit is changed.
    struct LimitGuard {
        size_t saved = FontAtlas::getPageMemoryLimit();
        ~LimitGuard() { FontAtlas::setPageMemoryLimit(saved); }
    } guard;
    // Room for two pages, so that the glyphs below force older pages out.
    FontAtlas::setPageMemoryLimit(2 * pageBytes);

    LayerColor* box = LayerColor::create(Color4B(250, 236, 200, 255), 232, 104);
    box->setPosition(12, 12);
    shot.scene()->addChild(box);
    Label* label = Label::createWithSystemFont("小朋友，欢迎来到课堂！Hello 世界", "", 26, Size(212, 96),
                                               TextHAlignment::CENTER, TextVAlignment::CENTER);
    label->setTextColor(Color4B(84, 32, 0, 255));
    label->setPosition(116, 52);
    box->addChild(label);
    EXPECT_TRUE(shot.matchesGolden("label_chinese_box"));
    // A copy, taken while the page is surely there. The generation goes with it because a page
    // number alone does not tell whether the page still has the same contents.
    const FontAtlas::Glyph first = atlas.getGlyph(U'小');
    const uint32_t firstGeneration = atlas.getPageGeneration(first.page);
    // Hidden, the label is not drawn in the frames below, so its page can fall out of use.
    box->setVisible(false);

    // Sixteen labels, one a frame, of 300 ideographs each that no other label has and 300 code points the font
    // lacks: the atlas never holds more than its limit, and the lacking ones add one box between them.
    char32_t nextPresent = 0x4E00, nextLacking = 0x10000;
    for (int i = 0; i < 16; ++i) {
        const size_t glyphsBefore = atlas.getGlyphCount();
        Label* lacking = Label::createWithSystemFont(codepointsFrom(*face, nextLacking, 300, false), "", 26);
        shot.scene()->addChild(lacking);
        shot.capture();
        lacking->removeFromParent();
        // One more is allowed for the shared box itself, which has to be made the first time it is
        // needed.
        EXPECT_LE(atlas.getGlyphCount(), glyphsBefore + 1) << "every code point the font lacks shares one box";

        Label* rare = Label::createWithSystemFont(codepointsFrom(*face, nextPresent, 300, true), "", 26);
        // Makes sure the font really supplied 300 new glyphs; with fewer, the atlas might never
        // come under pressure.
        ASSERT_EQ(rare->getLayout().glyphs.size(), 300u);
        shot.scene()->addChild(rare);
        shot.capture();
        rare->removeFromParent();
        // Checked after each frame, so that going over the limit for a while is caught as well.
        EXPECT_LE(atlas.getPageBytes(), 2 * pageBytes) << "label " << i;
    }
    // Proves that the picture below depends on glyphs made anew, not on ones that simply stayed in
    // the cache.
    EXPECT_FALSE(atlas.isPageCurrent(first.page, firstGeneration)) << "the first label's page was released";

    // The label still alive draws its released glyphs again, as before.
    box->setVisible(true);
    EXPECT_TRUE(shot.matchesGolden("label_chinese_box"));
    EXPECT_LE(atlas.getPageBytes(), 2 * pageBytes);
}
