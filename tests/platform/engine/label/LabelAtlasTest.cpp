/*
 * Checks labels whose glyphs are equal cells of one picture, or of a sprite frame's region in it.
 * The tests read the quads a label builds and map their texture coordinates back to cells, so most
 * need no drawing; the batching tests add nodes to a headless scene, step it once and count draw
 * calls. Size comes from the text length and the item size alone, so it holds even when no glyph
 * can be drawn. Unusable maps must leave the label without quads and log a single warning.
 */
#include "engine/label/LabelAtlas.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/RefPtr.h"
#include "engine/files/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "support/HeadlessDirector.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace engine;

namespace {

// digits.png (make_charmap.py): 48x48 pixels, cells of 12x16, four a row, "0" to "9", ":" and ";".
const std::string DataDir = std::string(PELORIN_SOURCE_DIR) + "/tests/data/label/";
// Must follow DataDir: globals in one source file are initialised in the order they are defined.
const std::string Digits = DataDir + "digits.png";

// Gives each test its own headless director and renderer, so draw calls and cached textures do not
// depend on the test before.
class LabelAtlasTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless_.emplace();
        auto* renderer = new Renderer();
        headless_->director()->setRenderer(renderer);
        // Gives up the reference that came with new. From here renderer_ is a plain pointer, good
        // only while the director holds the renderer.
        renderer->release();
        renderer_ = renderer;
    }
    void TearDown() override {
        headless_.reset();
        // Objects still waiting in the autorelease pool go now, instead of living on into the next
        // test.
        PoolManager::getInstance().getCurrentPool()->clear();
    }

    /// The cell (column, row) a quad samples, from its top-left texture coordinate.
    static std::pair<int, int> cellOf(const Quad& quad) {
        // Scales a coordinate back to pixels and divides by the cell size: u = 0.25 is pixel 12,
        // so column 1. Adding a half rounds to the nearest cell, since the cast alone would turn
        // 0.9999 into 0.
        return {int(quad.tl.u * 48.0f / 12.0f + 0.5f), int(quad.tl.v * 48.0f / 16.0f + 0.5f)};
    }

    std::optional<testing_support::HeadlessDirector> headless_;
    // Not owned; valid between SetUp and the reset of headless_.
    Renderer* renderer_ = nullptr;
};

} // namespace

TEST_F(LabelAtlasTest, ContentSizeIsTextLengthTimesTheItemSize) {
    RefPtr<LabelAtlas> label = LabelAtlas::create("1234", Digits, 12, 16, '0');
    EXPECT_EQ(label->getString(), "1234");
    EXPECT_FLOAT_EQ(label->getContentSize().width, 48.0f);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 16.0f);
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0.0f, 0.0f));
    label->setString("7");
    EXPECT_FLOAT_EQ(label->getContentSize().width, 12.0f);
    // An empty text has no width but keeps the height of one row.
    label->setString("");
    EXPECT_FLOAT_EQ(label->getContentSize().width, 0.0f);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 16.0f);
    EXPECT_TRUE(label->getQuads().empty());
}

TEST_F(LabelAtlasTest, GlyphsComeFromTheRowsOfThePictureFromTheStartCharacter) {
    struct Case {
        char c;
        int column, row;
    };
    // The distance from the start character counts cells along the rows, four to a row. '7' is 7
    // on, so column 7 % 4 = 3 and row 7 / 4 = 1; ';' is 11 on, the last cell at column 3, row 2.
    const Case cases[] = {{'0', 0, 0}, {'3', 3, 0}, {'4', 0, 1}, {'7', 3, 1}, {'8', 0, 2}, {';', 3, 2}};
    for (const Case& c : cases) {
        RefPtr<LabelAtlas> label = LabelAtlas::create(std::string(1, c.c), Digits, 12, 16, '0');
        ASSERT_EQ(label->getQuads().size(), 1u) << c.c;
        EXPECT_EQ(cellOf(label->getQuads()[0]), std::make_pair(c.column, c.row)) << c.c;
    }
}

TEST_F(LabelAtlasTest, GlyphsStandSideBySideInNodeSpace) {
    RefPtr<LabelAtlas> label = LabelAtlas::create("905", Digits, 12, 16, '0');
    ASSERT_EQ(label->getQuads().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const Quad& q = label->getQuads()[size_t(i)];
        // The left edges fall at 0, 12 and 24, so each glyph begins exactly where the one before
        // ends.
        EXPECT_FLOAT_EQ(q.bl.x, 12.0f * float(i));
        EXPECT_FLOAT_EQ(q.bl.y, 0.0f);
        EXPECT_FLOAT_EQ(q.tr.x, 12.0f * float(i) + 12.0f);
        EXPECT_FLOAT_EQ(q.tr.y, 16.0f);
    }
}

TEST_F(LabelAtlasTest, CharactersOutsideTheMapLeaveTheirPlaceEmpty) {
    // "/" is before the start character, "<" is past the twelfth cell, the bytes of "é" are far beyond.
    RefPtr<LabelAtlas> label = LabelAtlas::create("/1<2\xc3\xa9", Digits, 12, 16, '0');
    // The two-byte "é" takes two places, so the text is six places wide, or 72.
    EXPECT_FLOAT_EQ(label->getContentSize().width, 6 * 12.0f) << "every byte takes its place";
    // Only "1" and "2" have cells. They stand at places 1 and 3, so their quads start at 12 and
    // 36: skipped characters add no quad but still push the next ones along.
    ASSERT_EQ(label->getQuads().size(), 2u);
    EXPECT_FLOAT_EQ(label->getQuads()[0].bl.x, 12.0f);
    EXPECT_FLOAT_EQ(label->getQuads()[1].bl.x, 36.0f);
}

TEST_F(LabelAtlasTest, PartialCellsAtTheEdgesOfThePictureAreNotGlyphs) {
    // Cells of 20x20 in a 48x48 picture: two whole columns and rows, so four glyphs.
    RefPtr<LabelAtlas> label = LabelAtlas::create("01234", Digits, 20, 20, '0');
    // 48 / 20 leaves 8 pixels over each way. "4" would be the fifth cell, so it gets no quad
    // rather than a sliver of the picture.
    EXPECT_EQ(label->getQuads().size(), 4u);
}

TEST_F(LabelAtlasTest, MissingCharacterMapKeepsTheSizeDrawsNothingAndLogsOnce) {
    testing_support::LogCapture log;
    RefPtr<LabelAtlas> label = LabelAtlas::create("120", DataDir + "no_such_map.png", 18, 28, '0');
    EXPECT_EQ(log.count(LogLevel::Warning), 1u) << log.text();
    EXPECT_TRUE(log.contains("[label]"));
    EXPECT_TRUE(log.contains("no_such_map.png"));
    EXPECT_EQ(label->getTexture(), nullptr);
    // Three characters of 18 make 54 without any texture, and the five set below make 90, so a
    // layout built around the label does not shift when its picture is missing.
    EXPECT_FLOAT_EQ(label->getContentSize().width, 54.0f);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 28.0f);
    label->setString("99999");
    EXPECT_FLOAT_EQ(label->getContentSize().width, 90.0f);

    // The label joins the scene and a frame is drawn, to show that neither the new string nor
    // drawing repeats the warning from creation.
    headless_->scene()->addChild(label.get());
    headless_->step(0.0f);
    EXPECT_EQ(renderer_->getDrawCalls(), 0u);
    EXPECT_EQ(log.count(LogLevel::Warning), 1u) << "drawing says nothing more";
}

TEST_F(LabelAtlasTest, CharacterMapThatIsNotAPictureDrawsNothingWithOneLine) {
    testing_support::LogCapture log;
    RefPtr<LabelAtlas> label = LabelAtlas::create("12", DataDir + "not_a_picture.png", 12, 16, '0');
    EXPECT_EQ(log.count(LogLevel::Warning), 1u) << log.text();
    EXPECT_TRUE(log.contains("not_a_picture.png"));
    EXPECT_EQ(label->getTexture(), nullptr);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 24.0f);
    // The file exists but yields no texture, and the result must match that of a missing file.
    EXPECT_TRUE(label->getQuads().empty());
}

TEST_F(LabelAtlasTest, PicturesTooLargeToDecodeDrawNothingWithOneLine) {
    const std::string render = std::string(PELORIN_SOURCE_DIR) + "/tests/data/render/";
    for (const char* name : {"png-8192x8192.png", "jpeg-declares-huge-size.jpg"}) {
        // The capture lives inside the loop, so each picture is held to its own single warning.
        testing_support::LogCapture log;
        RefPtr<LabelAtlas> label = LabelAtlas::create("42", render + name, 18, 28, '0');
        EXPECT_EQ(log.count(LogLevel::Warning), 1u) << name << "\n" << log.text();
        EXPECT_EQ(label->getTexture(), nullptr) << name;
        EXPECT_FLOAT_EQ(label->getContentSize().width, 36.0f);
        EXPECT_TRUE(label->getQuads().empty());
    }
}

TEST_F(LabelAtlasTest, NonPositiveItemSizeDrawsNothing) {
    testing_support::LogCapture log;
    RefPtr<LabelAtlas> label = LabelAtlas::create("12", Digits, 0, -3, '0');
    EXPECT_EQ(log.count(LogLevel::Warning), 1u) << log.text();
    // A width of 0 and a height of -3 both come out as 0; a negative size must not reach the
    // layout.
    EXPECT_FLOAT_EQ(label->getContentSize().width, 0.0f);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 0.0f);
    EXPECT_TRUE(label->getQuads().empty());
}

TEST_F(LabelAtlasTest, BatchesWithSpritesOfTheSamePicture) {
    Sprite* sprite = Sprite::create(Digits);
    sprite->setPosition(100, 100);
    headless_->scene()->addChild(sprite);
    LabelAtlas* first = LabelAtlas::create("2048", Digits, 12, 16, '0');
    first->setPosition(10, 10);
    headless_->scene()->addChild(first);
    LabelAtlas* second = LabelAtlas::create("77", Digits, 12, 16, '0');
    second->setPosition(10, 40);
    headless_->scene()->addChild(second);
    headless_->step(0.0f);
    // The sprite and both labels follow one another with the same texture, so nothing between them
    // breaks the batch.
    EXPECT_EQ(renderer_->getDrawCalls(), 1u);
}

// --- character maps on a sprite sheet ---------------------------------------------------------------------------

TEST_F(LabelAtlasTest, ACharacterMapFrameLaysItsCellsInsideItsRegion) {
    // The frame covers cells (1, 1) to (2, 2) of the picture: a map of two columns and two rows.
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(Digits);
    ASSERT_NE(texture, nullptr);
    // The region starts at 12 / 12 = column 1 and 16 / 16 = row 1, and holds 24 / 12 = 2 columns
    // and 32 / 16 = 2 rows.
    RefPtr<SpriteFrame> frame = SpriteFrame::createWithTexture(texture, Rect(12, 16, 24, 32));
    RefPtr<LabelAtlas> label = LabelAtlas::create("01234", frame.get(), 12, 16, '0');
    EXPECT_EQ(label->getTexture(), texture);
    // All five characters count towards the width, the one without a cell too.
    EXPECT_FLOAT_EQ(label->getContentSize().width, 60.0f);
    ASSERT_EQ(label->getQuads().size(), 4u) << "the fifth character is past the region's cells";
    // Cells are counted within the region, not the whole picture: '2' wraps to column 1 of the
    // next row instead of running on to column 3.
    const std::pair<int, int> cells[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(cellOf(label->getQuads()[i]), cells[i]) << i;
    }
}

TEST_F(LabelAtlasTest, TurnedTrimmedOrMissingFramesDrawNothingWithOneLine) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(Digits);
    ASSERT_NE(texture, nullptr);
    RefPtr<SpriteFrame> turned =
        SpriteFrame::createWithTexture(texture, Rect(0, 0, 48, 32), true, Vec2(), Size(48, 32));
    // The frame keeps 36 of 48 pixels in width. Its centre lies at 18 instead of 24, which is the
    // offset of -6, so the right side was cut.
    RefPtr<SpriteFrame> trimmed =
        SpriteFrame::createWithTexture(texture, Rect(0, 0, 36, 32), false, Vec2(-6, 0), Size(48, 32));
    // Holds plain pointers; the RefPtrs above keep the frames alive through the loop.
    const std::pair<const char*, SpriteFrame*> cases[] = {
        {"turned", turned.get()}, {"trimmed", trimmed.get()}, {"none", nullptr}};
    for (const auto& [name, frame] : cases) {
        testing_support::LogCapture log;
        RefPtr<LabelAtlas> label = LabelAtlas::create("12", frame, 12, 16, '0');
        EXPECT_EQ(log.count(LogLevel::Warning), 1u) << name << "\n" << log.text();
        EXPECT_TRUE(log.contains("[label]")) << name;
        EXPECT_TRUE(label->getQuads().empty()) << name;
        EXPECT_FLOAT_EQ(label->getContentSize().width, 24.0f) << name;
    }
}

TEST_F(LabelAtlasTest, AFrameLabelBatchesWithSpritesOfTheSameSheet) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(Digits);
    ASSERT_NE(texture, nullptr);
    Sprite* sprite = Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 12, 16)));
    sprite->setPosition(100, 100);
    headless_->scene()->addChild(sprite);
    LabelAtlas* label =
        LabelAtlas::create("33", SpriteFrame::createWithTexture(texture, Rect(0, 16, 48, 32)), 12, 16, '0');
    label->setPosition(100, 100); // over the sprite: consecutive, still one draw
    headless_->scene()->addChild(label);
    headless_->step(0.0f);
    EXPECT_EQ(renderer_->getDrawCalls(), 1u);
}

TEST_F(LabelAtlasTest, SetStringRebuildsTheGlyphs) {
    RefPtr<LabelAtlas> label = LabelAtlas::create("0", Digits, 12, 16, '0');
    label->setString("88");
    ASSERT_EQ(label->getQuads().size(), 2u);
    // Looks at the second quad, which the old one-character text did not have. '8' is 8 cells on:
    // column 0, row 2.
    EXPECT_EQ(cellOf(label->getQuads()[1]), std::make_pair(0, 2));
}
