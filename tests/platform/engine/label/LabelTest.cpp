/*
 * Checks how a label measures, breaks, aligns and draws text, mostly through its content size,
 * line count and layout. Widths depend on the installed font, so expectations are built from other
 * measurements, such as widthOf() or the line height, and compared with small tolerances. A
 * HeadlessDirector lives as long as each test. Drawing is checked by visiting labels between
 * beginFrame() and endFrame() of a Renderer and reading its call and quad counts.
 */
#include "engine/label/Label.h"

#include "engine/base/RefPtr.h"
#include "engine/label/FontFace.h"
#include "engine/label/Utf8.h"
#include "engine/render/Renderer.h"
#include "support/HeadlessDirector.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace engine;

namespace {

const std::string DataDir = std::string(PELORIN_SOURCE_DIR) + "/tests/data/label/";

class LabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running at all, so the tests below can rely
        // on a system font.
        if (FontFace::getSystemFontPath().empty()) {
            GTEST_SKIP() << "no system font installed (tools/setup-debian.sh installs fonts-wqy-microhei)";
        }
    }

    /// The width of one unwrapped line, as the font measures it.
    static float widthOf(const std::string& text, float size = 32) {
        RefPtr<Label> label = Label::createWithSystemFont(text, "", size);
        return label->getContentSize().width;
    }

    testing_support::HeadlessDirector director_;
};

} // namespace

TEST_F(LabelTest, MeasuresLatinChineseAndMixedText) {
    RefPtr<Label> latin = Label::createWithSystemFont("Hello", "Arial", 32);
    RefPtr<Label> chinese = Label::createWithSystemFont("你好世界", "", 32);
    RefPtr<Label> mixed = Label::createWithSystemFont("Hello你好世界", "", 32);
    ASSERT_TRUE(latin->hasFont());
    EXPECT_EQ(latin->getFontPath(), FontFace::getSystemFontPath()) << "an unknown font name is only a hint";

    // Five letters must take between 48 and 160 units at size 32. The range is wide because the
    // exact width is up to the font.
    EXPECT_GT(latin->getContentSize().width, 32 * 1.5f);
    EXPECT_LT(latin->getContentSize().width, 32 * 5.0f);
    // Ideographs are square: four of them take four em.
    EXPECT_NEAR(chinese->getContentSize().width, 4 * 32.0f, 4.0f);
    // Joining the two scripts adds no gap: the mixed width is the sum of both parts.
    EXPECT_NEAR(mixed->getContentSize().width, latin->getContentSize().width + chinese->getContentSize().width, 1.0f);
    // One line is one line height tall, whatever the script.
    EXPECT_FLOAT_EQ(latin->getContentSize().height, latin->getLineHeight());
    EXPECT_FLOAT_EQ(chinese->getContentSize().height, latin->getContentSize().height);
    EXPECT_GE(latin->getLineHeight(), 32.0f);
    EXPECT_EQ(latin->getStringNumLines(), 1);
    EXPECT_EQ(chinese->getLayout().glyphs.size(), 4u);
}

TEST_F(LabelTest, LineBreaksAndLineHeightStackLines) {
    // The closing line break opens a third, empty line, which counts in both the number of lines
    // and the height.
    RefPtr<Label> label = Label::createWithSystemFont("ab\ncd\n", "", 20);
    EXPECT_EQ(label->getStringNumLines(), 3);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 3 * label->getLineHeight());
    label->setLineHeight(50);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 150.0f);
    // Line breaks leave no glyph, so the four entries are a, b, c and d, and index 2 is the first
    // letter of the second line. Its pen lies lower because y grows upwards.
    const auto& glyphs = label->getLayout().glyphs;
    ASSERT_EQ(glyphs.size(), 4u);
    EXPECT_FLOAT_EQ(glyphs[0].pen.y - glyphs[2].pen.y, 50.0f);
}

TEST_F(LabelTest, WrapsLatinAtSpacesAndChineseBetweenCharacters) {
    const float hello = widthOf("hello");
    const float helloWorld = widthOf("hello world");
    RefPtr<Label> latin = Label::createWithSystemFont("hello world again", "", 32);
    // One unit of slack lets "hello world" fit while " again" does not.
    latin->setMaxLineWidth(helloWorld + 1);
    ASSERT_EQ(latin->getStringNumLines(), 2);
    EXPECT_NEAR(latin->getLayout().lineWidths[0], helloWorld, 0.5f);
    // The space at the break belongs to neither line's width; otherwise one of the lines would
    // measure wider than its words alone.
    EXPECT_NEAR(latin->getLayout().lineWidths[1], widthOf("again"), 0.5f);
    EXPECT_NEAR(latin->getContentSize().width, helloWorld, 0.5f) << "the widest line, not the wrapping width";

    // The limit is the widest single word plus two units, too little for a space and a second
    // word.
    const float widestWord = std::max({hello, widthOf("world"), widthOf("again")});
    latin->setMaxLineWidth(widestWord + 2);
    EXPECT_EQ(latin->getStringNumLines(), 3) << "one word per line";
    for (float w : latin->getLayout().lineWidths) {
        EXPECT_LE(w, widestWord + 2);
    }

    // Ten ideographs in a width of four and a half: 4 + 4 + 2.
    RefPtr<Label> chinese = Label::createWithSystemFont("一二三四五六七八九十", "", 32);
    const float em = widthOf("一");
    chinese->setMaxLineWidth(em * 4.5f);
    ASSERT_EQ(chinese->getStringNumLines(), 3);
    EXPECT_NEAR(chinese->getLayout().lineWidths[0], em * 4, 0.5f);
    EXPECT_NEAR(chinese->getLayout().lineWidths[2], em * 2, 0.5f);

    // Mixed: a Latin word stays whole next to Chinese text.
    RefPtr<Label> mixed = Label::createWithSystemFont("你好hello", "", 32);
    // Room for both ideographs and half of "hello". Breaking inside the word would fill the first
    // line further, so a second line as wide as the whole word shows it was moved, not split.
    mixed->setMaxLineWidth(em * 2 + hello * 0.5f);
    ASSERT_EQ(mixed->getStringNumLines(), 2);
    EXPECT_NEAR(mixed->getLayout().lineWidths[1], hello, 0.5f);
}

TEST_F(LabelTest, BreaksOverlongWordsAndKeepsPunctuationOffLineStarts) {
    const float em = widthOf("一");
    RefPtr<Label> word = Label::createWithSystemFont("abcdefghijklmnop", "", 32);
    // The limit fits the first four letters, but others differ in width, so the number of lines
    // has only a lower bound.
    word->setMaxLineWidth(widthOf("abcd") + 0.5f);
    EXPECT_GE(word->getStringNumLines(), 4);
    size_t glyphs = 0;
    for (float w : word->getLayout().lineWidths) {
        EXPECT_LE(w, widthOf("abcd") + 0.5f);
        // A break must always take at least one character with it, or an empty line would appear.
        EXPECT_GT(w, 0.0f);
    }
    glyphs = word->getLayout().glyphs.size();
    // The word has 16 letters, and breaking inside it adds no hyphen either.
    EXPECT_EQ(glyphs, 16u) << "breaking loses no character";

    // A line narrower than one character still shows every character, one per line.
    RefPtr<Label> narrow = Label::createWithSystemFont("v1.2", "", 32);
    narrow->setMaxLineWidth(3);
    EXPECT_EQ(narrow->getStringNumLines(), 4);

    // "，" may not begin a line: the character before it moves down with it.
    RefPtr<Label> comma = Label::createWithSystemFont("你好，世界", "", 32);
    // "你好" fills two em and the comma would need a third, so it cannot stay on the first line.
    // Since it may not start the next one, 好 goes down too and 你 is left alone.
    comma->setMaxLineWidth(em * 2.5f);
    ASSERT_GE(comma->getStringNumLines(), 2);
    const auto& g = comma->getLayout().glyphs;
    ASSERT_EQ(g.size(), 5u);
    // Glyphs keep text order: 0 is 你, 1 is 好 and 2 is the comma. A pen at x 0 marks the start of a
    // line, and an equal pen y puts both on the same line.
    EXPECT_EQ(g[1].pen.x, 0.0f) << "好 starts the second line together with the comma";
    EXPECT_EQ(g[2].pen.y, g[1].pen.y);
}

TEST_F(LabelTest, AlignsLinesInTheDimensions) {
    const float w = widthOf("Hi");
    struct Case {
        TextHAlignment h;
        TextVAlignment v;
        float expectedLeft; // of the line's pen start
    };
    const Case cases[] = {
        {TextHAlignment::LEFT, TextVAlignment::TOP, 0.0f},
        {TextHAlignment::CENTER, TextVAlignment::CENTER, (300 - w) / 2},
        {TextHAlignment::RIGHT, TextVAlignment::BOTTOM, 300 - w},
    };
    RefPtr<Label> reference = Label::createWithSystemFont("Hi", "", 32);
    const float lineHeight = reference->getLineHeight();
    // The reference label is just one line tall. In a box 200 high the top line sits higher by the
    // space left over, 200 minus the line height, because y is measured from the bottom.
    const float topBaseline = reference->getLayout().glyphs[0].pen.y + (200 - lineHeight);
    for (const Case& c : cases) {
        RefPtr<Label> label = Label::createWithSystemFont("Hi", "", 32, Size(300, 200), c.h, c.v);
        EXPECT_EQ(label->getContentSize(), Size(300, 200));
        const auto& first = label->getLayout().glyphs.at(0);
        EXPECT_NEAR(first.pen.x, c.expectedLeft, 0.5f);
        float expectedBaseline = topBaseline;
        if (c.v == TextVAlignment::CENTER) {
            // Half of the free height. With a line height of 40 the free height is 160: the
            // baseline drops by 80 for CENTER and by the full 160 for BOTTOM.
            expectedBaseline -= (200 - lineHeight) / 2;
        } else if (c.v == TextVAlignment::BOTTOM) {
            expectedBaseline -= 200 - lineHeight;
        }
        EXPECT_NEAR(first.pen.y, expectedBaseline, 0.5f);
    }
}

TEST_F(LabelTest, DimensionsFixTheBoxAndWrapAtTheirWidth) {
    // A height of 0 leaves the height free, so it follows the number of lines while the width
    // stays at 120 even where lines are shorter.
    RefPtr<Label> label = Label::createWithSystemFont("one two three four five six", "", 24, Size(120, 0));
    EXPECT_FLOAT_EQ(label->getContentSize().width, 120.0f);
    EXPECT_GT(label->getStringNumLines(), 1);
    EXPECT_FLOAT_EQ(label->getContentSize().height, label->getStringNumLines() * label->getLineHeight());
    // A width of 0 lifts the wrapping as well, and the label returns to its natural single line.
    label->setDimensions(0, 0);
    EXPECT_EQ(label->getStringNumLines(), 1);
    EXPECT_EQ(label->getContentSize().width, widthOf("one two three four five six", 24));
}

TEST_F(LabelTest, EmptyTextHasNoSizeUnlessDimensionsAreGiven) {
    RefPtr<Label> empty = Label::createWithSystemFont("", "", 32);
    EXPECT_EQ(empty->getContentSize(), Size::ZERO);
    EXPECT_EQ(empty->getStringNumLines(), 0);
    // Given dimensions decide the size even without text, while the line count stays 0.
    empty->setDimensions(50, 40);
    EXPECT_EQ(empty->getContentSize(), Size(50, 40));
    empty->setString("a");
    EXPECT_EQ(empty->getStringNumLines(), 1);
    // Going back to empty text must also clear the line of the earlier string.
    empty->setString("");
    EXPECT_EQ(empty->getStringNumLines(), 0);
}

TEST_F(LabelTest, InvalidUtf8ShowsReplacementCharacters) {
    // Neither 0xFF nor 0xC0 can occur in valid UTF-8, and each becomes a replacement character of
    // its own. "b" stands in a separate literal because it is a hex digit and would be read as
    // part of the escape.
    RefPtr<Label> label = Label::createWithSystemFont(std::string("a\xFF\xC0") + "b", "", 32);
    const auto& glyphs = label->getLayout().glyphs;
    ASSERT_EQ(glyphs.size(), 4u);
    EXPECT_EQ(glyphs[1].codepoint, ReplacementCharacter);
    EXPECT_EQ(glyphs[2].codepoint, ReplacementCharacter);
    EXPECT_GT(label->getContentSize().width, widthOf("ab"));
}

TEST_F(LabelTest, FileThatIsNotAFontGivesAnEmptyLabelAndALogLine) {
    testing_support::LogCapture log;
    // One file exists but holds no font, the other does not exist; both must end in the same
    // harmless state.
    for (const std::string& file : {DataDir + "not_a_font.ttf", DataDir + "missing.ttf"}) {
        log.clear();
        RefPtr<Label> label = Label::createWithTTF("你好 hello", file, 32, Size(100, 100));
        EXPECT_FALSE(label->hasFont()) << file;
        // Without a font even the given 100 by 100 dimensions do not count, unlike a label that
        // merely has no text.
        EXPECT_EQ(label->getContentSize(), Size::ZERO) << file;
        EXPECT_EQ(label->getStringNumLines(), 0);
        EXPECT_TRUE(log.contains(file)) << "the log line names the file";
        Renderer renderer;
        renderer.beginFrame(Mat4());
        label->visit(&renderer, Mat4(), 0);
        EXPECT_EQ(renderer.getDrawnQuads(), 0u) << "nothing drawn";
        renderer.endFrame();
    }

    // The real font file through the TTF path works.
    RefPtr<Label> ttf = Label::createWithTTF("hello", FontFace::getSystemFontPath(), 32);
    EXPECT_TRUE(ttf->hasFont());
    EXPECT_EQ(ttf->getContentSize(), Size(widthOf("hello"), ttf->getLineHeight()));
}

TEST_F(LabelTest, DrawsEveryGlyphInOneCallFromTheSharedAtlas) {
    RefPtr<Label> first = Label::createWithSystemFont("你好, world", "", 30);
    RefPtr<Label> second = Label::createWithSystemFont("世界 again", "", 30);
    Renderer renderer;
    renderer.beginFrame(Mat4());
    first->visit(&renderer, Mat4(), 0);
    second->visit(&renderer, Mat4(), 0);
    renderer.endFrame();
    EXPECT_EQ(renderer.getDrawCalls(), 1u) << "two labels of one font and size share an atlas page";
    // "你好, world" has eight visible characters including the comma, and "世界 again" has seven.
    EXPECT_EQ(renderer.getDrawnQuads(), 8u + 7u) << "spaces draw nothing";
}

TEST_F(LabelTest, OutlineDrawsBehindEachGlyphInTheSameCall) {
    RefPtr<Label> label = Label::createWithSystemFont("小明 Tom", "", 44);
    const Size measured = label->getContentSize();
    label->enableOutline(Color4B(255, 255, 255, 255), 2);
    // The outline must not change the measured size, or switching it on would shift the layout.
    EXPECT_EQ(label->getContentSize(), measured);
    Renderer renderer;
    renderer.beginFrame(Mat4());
    label->visit(&renderer, Mat4(), 0);
    renderer.endFrame();
    EXPECT_EQ(renderer.getDrawCalls(), 1u);
    // "小明 Tom" shows five glyphs, as the space draws nothing, so fill and outline make ten quads.
    EXPECT_EQ(renderer.getDrawnQuads(), 2u * 5u) << "an outline quad and a fill quad per glyph";
    label->disableOutline();
    renderer.beginFrame(Mat4());
    label->visit(&renderer, Mat4(), 0);
    renderer.endFrame();
    // Five, not fifteen: beginFrame() starts the count afresh, and no outline quads remain after
    // disabling.
    EXPECT_EQ(renderer.getDrawnQuads(), 5u);
}
