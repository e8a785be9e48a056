/*
 * Checks a scrolling text box made of a label inside the container of a vertical ScrollView. Text
 * shorter than the box is centred and cannot move, while taller text makes the container as tall
 * as itself and opens at its first line. Offsets are container positions, so they start negative
 * for tall text and rise as the reader scrolls down. Tests place the node in a headless director's
 * scene, read its layout directly, or send drags through the injector and step frames until the
 * fling has run out.
 */
#include "scenes/ScrollViewText.h"

#include "engine/base/RefPtr.h"
#include "engine/label/Label.h"
#include "engine/ui/ScrollView.h"
#include "support/HeadlessDirector.h"
#include "support/HeapAllocationCounter.h"
#include "support/InputInjector.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using engine::Size;
using engine::Vec2;

const char kMessage[] = "The lesson could not be opened. Please check the network and try again later.";

/// `count` characters of plain words, so lines wrap at spaces.
std::string words(size_t count) {
    static const std::string pattern = "lesson coin star level bar ";
    std::string text;
    text.reserve(count);
    while (text.size() < count) {
        // The index wraps round the 27-character pattern, whose trailing space keeps the repeats
        // apart. The cut may fall inside a word: 2000 is 74 × 27 + 2, so words(2000) ends in "le".
        text += pattern[text.size() % pattern.size()];
    }
    return text;
}

class ScrollViewTextTest : public ::testing::Test {
protected:
    void SetUp() override { director_.emplace(Size(1024, 768), Size(1024, 768)); }
    void TearDown() override { director_.reset(); }

    /// A box at (100, 100) in the running scene.
    ScrollViewText* place(const std::string& text, const Size& box, float fontSize = 24) {
        ScrollViewText* node = ScrollViewText::create(text, box, "", fontSize);
        // A refused box gives null, which is passed on so that the test can assert on it.
        // Otherwise the scene keeps the node alive until the test removes it.
        if (node != nullptr) {
            node->setPosition(100, 100);
            director_->scene()->addChild(node);
        }
        return node;
    }

    std::optional<testing_support::HeadlessDirector> director_;
};

TEST_F(ScrollViewTextTest, ShortTextStandsInTheMiddleAndLongTextOpensAtItsTop) {
    struct Case {
        const char* name;
        std::string text;
        Size box;
        bool fits;
    };
    // The same message appears with box heights of 200 and 40 at one width, so only the height
    // decides between centring and scrolling.
    const std::vector<Case> cases = {
        {"one short line in a tall box", "Well done!", Size(400, 300), true},
        {"a message of a few lines", kMessage, Size(300, 200), true},
        {"the same message in a flat box", kMessage, Size(300, 40), false},
        {"a long text", words(2000), Size(400, 300), false},
        {"an empty text", "", Size(200, 100), true},
    };
    for (const Case& c : cases) {
        ScrollViewText* node = place(c.text, c.box);
        ASSERT_NE(node, nullptr) << c.name;
        engine::Label* label = node->getLabel();
        engine::ScrollView* view = node->getScrollView();
        const Size text = label->getContentSize();
        EXPECT_EQ(node->getContentSize(), c.box) << c.name;
        EXPECT_EQ(view->getViewSize(), c.box) << c.name;
        EXPECT_EQ(view->getDirection(), engine::ScrollView::Direction::VERTICAL) << c.name;
        EXPECT_FALSE(view->isBounceable()) << c.name;
        EXPECT_EQ(label->getParent(), node->getContainer()) << c.name;
        EXPECT_EQ(label->getAnchorPoint(), Vec2(0, 0)) << c.name;
        EXPECT_EQ(label->getHorizontalAlignment(), engine::TextHAlignment::CENTER) << c.name;
        EXPECT_EQ(text.height < c.box.height, c.fits) << c.name;
        if (c.fits) {
            EXPECT_EQ(view->getContainerSize(), c.box) << c.name;
            EXPECT_EQ(view->getContentOffset(), Vec2(0, 0)) << c.name;
            // The label's anchor is its lower left corner, so its y is the gap below the text: a
            // text 60 high in a box of 300 would stand at 120, with 120 left above it.
            EXPECT_FLOAT_EQ(label->getPositionY(), (c.box.height - text.height) * 0.5f) << c.name;
            EXPECT_EQ(view->minContainerOffset(), view->maxContainerOffset()) << c.name << ": nothing to scroll";
        } else {
            EXPECT_EQ(view->getContainerSize(), Size(c.box.width, text.height)) << c.name;
            // A text 1000 high in a box of 300 would open at -700: the container hangs 700 below
            // the box, which brings its top edge level with the box's top.
            EXPECT_FLOAT_EQ(view->getContentOffset().y, c.box.height - text.height) << c.name;
            EXPECT_FLOAT_EQ(label->getPositionY(), 0.0f) << c.name;
            // The label's top edge is the box's top edge: the first line shows.
            const Vec2 top = label->convertToWorldSpace(Vec2(0, text.height));
            EXPECT_NEAR(top.y, node->convertToWorldSpace(Vec2(0, c.box.height)).y, 0.01f) << c.name;
        }
        node->removeFromParent();
    }
}

TEST_F(ScrollViewTextTest, TextWrapsTenPointsNarrowerThanTheBox) {
    const float widths[] = {120, 300, 640};
    for (float width : widths) {
        ScrollViewText* node = place(words(600), Size(width, 200));
        ASSERT_NE(node, nullptr);
        engine::Label* label = node->getLabel();
        // The 10 points are shared between both sides: a box 120 wide gives a label 110 wide,
        // placed at x = 5.
        EXPECT_FLOAT_EQ(label->getContentSize().width, width - 10) << width;
        EXPECT_GT(label->getStringNumLines(), 1) << width;
        // A correct label width does not rule out a single line running over it, so each laid line
        // is measured too.
        for (float line : label->getLayout().lineWidths) {
            EXPECT_LE(line, width - 10) << width;
        }
        EXPECT_FLOAT_EQ(label->getPositionX(), 5.0f) << "centred lines sit in the middle of the box";
        node->removeFromParent();
    }
}

TEST_F(ScrollViewTextTest, ScrollingStaysWithinTheText) {
    // Repeated drags inside the box (at (100, 100), 400 × 300), each followed by its fling running out: every frame
    // the offset is within bounds, and enough drags one way end exactly at that end.
    enum class End { Top, Bottom, Unmoved };
    struct Case {
        const char* name;
        std::string text;
        float fromY, toY;
        End end;
    };
    const std::vector<Case> cases = {
        {"drags up reach the end of a long text", words(3000), 110, 390, End::Bottom},
        {"drags down stop at the first line", words(3000), 390, 110, End::Top},
        {"drags up and back down return to the first line", words(3000), 0, 0, End::Top},
        {"a short text does not move", "Well done!", 110, 390, End::Unmoved},
    };
    testing_support::InputInjector input(*director_);
    for (const Case& c : cases) {
        ScrollViewText* node = place(c.text, Size(400, 300));
        ASSERT_NE(node, nullptr) << c.name;
        engine::ScrollView* view = node->getScrollView();
        const Vec2 start = view->getContentOffset();
        // The limits can be read once because the text stays the same during a case. A long text
        // opens at the low limit; for a text that fits, both limits are equal.
        const float low = view->minContainerOffset().y;
        const float high = view->maxContainerOffset().y;
        // A failed ASSERT leaves only this lambda, not the test, so later drags still run after a
        // failure. The lambda must return void for ASSERT to compile.
        auto dragAndSettle = [&](float fromY, float toY) {
            // The box spans 100 to 400 upwards and 100 to 500 across, so drags between 110 and 390
            // at x = 300 stay over the view.
            input.drag(Vec2(300, fromY), Vec2(300, toY), 8);
            for (int frame = 0; frame < 120; ++frame) {
                // The check comes before the step, so the offset left by the drag itself is judged
                // as well as those during the fling.
                const Vec2 offset = view->getContentOffset();
                ASSERT_GE(offset.y, low - 0.01f) << c.name << ", frame " << frame;
                ASSERT_LE(offset.y, high + 0.01f) << c.name << ", frame " << frame;
                ASSERT_FLOAT_EQ(offset.x, 0.0f) << c.name;
                director_->step();
            }
        };
        // Twelve drags of 280 points make 3360 points of finger travel, with the flings on top, to
        // carry a long text to its end.
        for (int i = 0; i < 12; ++i) {
            // Equal start and end values mark the up-and-back case. Each round drags down twice
            // for one drag up, so it should finish at the first line even if one drag down falls
            // short of the way back.
            if (c.fromY == c.toY) {
                dragAndSettle(110, 390);
                dragAndSettle(390, 110);
                dragAndSettle(390, 110);
            } else {
                dragAndSettle(c.fromY, c.toY);
            }
        }
        switch (c.end) {
        case End::Bottom:
            EXPECT_FLOAT_EQ(view->getContentOffset().y, high) << c.name << ": the last line at the bottom edge";
            break;
        case End::Top:
        // Both cases must end at the opening offset: the long text because that is its low limit,
        // the short one because it has no range to move in.
        case End::Unmoved:
            EXPECT_FLOAT_EQ(view->getContentOffset().y, start.y) << c.name;
            break;
        }
        node->removeFromParent();
        director_->step();
    }
}

TEST_F(ScrollViewTextTest, ColourSetBeforeANewTextStaysWithTheNewLabel) {
    ScrollViewText* node = place(kMessage, Size(300, 200));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getLabel()->getTextColor(), engine::Color4B(255, 255, 255, 255)) << "white by default";
    const engine::Color4B brown(120, 70, 30, 200);
    node->setTextColor(brown);
    EXPECT_EQ(node->getLabel()->getTextColor(), brown) << "the current label takes it";
    // Holding the old label keeps it alive after setString. Its parent can then still be asked
    // for, and the new label cannot be given the same address, which would defeat the comparison
    // below.
    engine::RefPtr<engine::Label> old(node->getLabel());
    node->setString(words(2000));
    EXPECT_NE(node->getLabel(), old.get());
    EXPECT_EQ(old->getParent(), nullptr) << "the old label was removed";
    // A single child shows that the new label replaced the old one instead of being laid over it.
    EXPECT_EQ(node->getContainer()->getChildrenCount(), 1u);
    EXPECT_EQ(node->getLabel()->getTextColor(), brown);
    EXPECT_EQ(node->getLabel()->getString(), words(2000));
}

TEST_F(ScrollViewTextTest, NewTextAfterScrollingOpensAtTheTopAgain) {
    ScrollViewText* node = place(words(3000), Size(400, 300));
    ASSERT_NE(node, nullptr);
    engine::ScrollView* view = node->getScrollView();
    // Moves away from the opening offset, which lies far lower for a text this long, so that
    // setString has something to put back.
    view->setContentOffset(Vec2(0, -20));
    node->setString(words(2500));
    EXPECT_FLOAT_EQ(view->getContentOffset().y, 300 - node->getLabel()->getContentSize().height);
    node->setString("short");
    // The container must also shrink back to the box; keeping the long text's height would leave
    // empty space to scroll through.
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));
    EXPECT_EQ(view->getContainerSize(), Size(400, 300));
}

TEST_F(ScrollViewTextTest, BoxesThatCannotShowTextAreRefused) {
    // A width of 10 is refused although it is positive, because the 10 points of margin leave a
    // wrap width of 0.
    const Size boxes[] = {Size(0, 100), Size(10, 100), Size(200, 0), Size(-5, 50)};
    for (const Size& box : boxes) {
        testing_support::LogCapture log;
        EXPECT_EQ(ScrollViewText::create("text", box, "", 24), nullptr) << box.width << " x " << box.height;
        EXPECT_EQ(log.count(engine::LogLevel::Warning, "[tips]"), 1u) << log.text();
    }
    testing_support::LogCapture log;
    EXPECT_EQ(ScrollViewText::create("text", Size(200, 100), "", 0), nullptr);
    EXPECT_EQ(log.count(engine::LogLevel::Warning, "[tips]"), 1u) << log.text();
}

TEST_F(ScrollViewTextTest, TwentyThousandCharactersCostInProportion) {
    // No picture of the text is made: the label is one layout over the font's shared glyph atlas (whose bound the
    // screenshot test checks while drawing). What grows with the text is the layout's arrays, so ten times the text
    // costs at most about ten times the allocations: nothing is redone per character or per line already laid.
    auto allocationsFor = [this](size_t count, float& height, int& lines) {
        const std::string text = words(count);
        long allocations = 0;
        {
            // The text is built before the window opens, and the count is read straight after
            // place, so neither the string nor the checks below are counted as the node's cost.
            testing_support::HeapAllocationWindow window;
            ScrollViewText* node = place(text, Size(400, 300));
            allocations = window.count();
            // This is EXPECT because ASSERT cannot be used in a lambda that returns a value.
            EXPECT_NE(node, nullptr);
            height = node->getLabel()->getContentSize().height;
            lines = node->getLabel()->getStringNumLines();
            EXPECT_EQ(node->getScrollView()->getContainerSize().height, height);
            node->removeFromParent();
        }
        director_->step();
        return allocations;
    };
    float smallHeight = 0, bigHeight = 0;
    int smallLines = 0, bigLines = 0;
    allocationsFor(2000, smallHeight, smallLines); // warms the font face and glyph cache
    const long small = allocationsFor(2000, smallHeight, smallLines);
    const long big = allocationsFor(20000, bigHeight, bigLines);
    // Ten times the text may cost eleven times the allocations, which leaves a tenth as slack:
    // 1000 for the small text would allow 11000 for the big one.
    EXPECT_LE(big, 11 * small) << "2,000 characters: " << small << " allocations, 20,000: " << big;
    // Shows that the big text was really laid out in full; a text cut short would pass the
    // allocation limit for the wrong reason.
    EXPECT_GT(bigLines, 9 * smallLines);
    EXPECT_NEAR(bigHeight / float(bigLines), smallHeight / float(smallLines), 0.01f) << "one line height";
}

} // namespace
