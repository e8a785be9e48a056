/*
 * Checks how a Scale9Sprite cuts a picture into up to nine pieces and lays them out at different
 * sizes. SetUp loads the sheet with the 24x24 panel picture, and pieces() turns the sprite's quads
 * into sorted rectangles that the tests pick by index. Other tests compare texture coordinates,
 * sizes below the caps, default insets and the number of draw calls.
 */
#include "SpritesTestSupport.h"

#include "engine/sprites/Scale9Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using engine::Rect;
using engine::Scale9Sprite;
using engine::Size;
using testing_support::LogCapture;

class Scale9SpriteTest : public spritestest::SpritesTest {
protected:
    void SetUp() override {
        SpritesTest::SetUp();
        ASSERT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet_format3.plist"));
    }
    /// The destination rectangles of the quads, sorted bottom-left first.
    static std::vector<Rect> pieces(const Scale9Sprite* node) {
        std::vector<Rect> rects;
        for (const engine::Quad& q : node->getQuads()) {
            rects.emplace_back(q.bl.x, q.bl.y, q.tr.x - q.bl.x, q.tr.y - q.bl.y);
        }
        // Sorting by row and then by column gives fixed places whatever order the quads are built
        // in: with nine pieces, 0 is bottom-left, 4 the centre and 8 top-right.
        std::sort(rects.begin(), rects.end(), [](const Rect& a, const Rect& b) {
            return a.origin.y != b.origin.y ? a.origin.y < b.origin.y : a.origin.x < b.origin.x;
        });
        return rects;
    }
};

TEST_F(Scale9SpriteTest, ResizingKeepsTheCornersAndStretchesTheRest) {
    // The rectangle is the stretching middle of the picture. It leaves 6 units on each side for
    // the caps.
    Scale9Sprite* panel = Scale9Sprite::createWithSpriteFrameName("panel.png", Rect(6, 6, 12, 12));
    EXPECT_EQ(panel->getContentSize(), Size(24, 24));
    EXPECT_EQ(panel->getOriginalSize(), Size(24, 24));
    panel->setPreferredSize(Size(200, 100));
    std::vector<Rect> r = pieces(panel);
    ASSERT_EQ(r.size(), 9u);
    // The middle column is 200 - 2 x 6 = 188 wide and the middle row 100 - 2 x 6 = 88 high, so the
    // top row starts at 94.
    EXPECT_EQ(r[0], Rect(0, 0, 6, 6));    // bottom-left corner
    EXPECT_EQ(r[1], Rect(6, 0, 188, 6));  // bottom edge
    EXPECT_EQ(r[2], Rect(194, 0, 6, 6));  // bottom-right corner
    EXPECT_EQ(r[4], Rect(6, 6, 188, 88)); // centre
    EXPECT_EQ(r[8], Rect(194, 94, 6, 6)); // top-right corner
}

TEST_F(Scale9SpriteTest, CornersSampleTheSameTexelsWhateverTheSize) {
    Scale9Sprite* panel = Scale9Sprite::createWithSpriteFrameName("panel.png", Rect(6, 6, 12, 12));
    auto cornerUV = [&] {
        for (const engine::Quad& q : panel->getQuads()) {
            if (q.bl.x == 0 && q.bl.y == 0) {
                return std::make_pair(q.bl.u, q.tl.v);
            }
        }
        // No real texture coordinate is negative, so this marks a corner that was not found.
        return std::make_pair(-1.0f, -1.0f);
    };
    auto before = cornerUV();
    panel->setContentSize(Size(300, 40));
    EXPECT_EQ(cornerUV(), before);
    // The bottom-left corner of the picture (16, 32)+(0..6, 18..24) of the 64x64 sheet.
    EXPECT_FLOAT_EQ(before.first, 16.0f / 64.0f);
    // v counts from the top of the sheet: the picture starts at 32 and the upper edge of its
    // bottom corner lies 18 further down, at 50.
    EXPECT_FLOAT_EQ(before.second, 50.0f / 64.0f);
}

TEST_F(Scale9SpriteTest, ShrinkingBelowTheCapsShrinksThemEvenly) {
    Scale9Sprite* panel = Scale9Sprite::createWithSpriteFrameName("panel.png", Rect(6, 6, 12, 12));
    panel->setContentSize(Size(6, 24));
    std::vector<Rect> r = pieces(panel);
    // The side caps need 12 units but get 6, so each shrinks to 3 and nothing is left between
    // them. The full height keeps its three rows, which makes 2 x 3 pieces.
    ASSERT_EQ(r.size(), 6u) << "no centre column";
    EXPECT_EQ(r[0], Rect(0, 0, 3, 6));
    EXPECT_EQ(r[1], Rect(3, 0, 3, 6));
}

TEST_F(Scale9SpriteTest, WithoutInsetsTheMiddleThirdStretches) {
    Scale9Sprite* panel = Scale9Sprite::createWithSpriteFrameName("panel.png");
    // A third of 24 is 8. At a size of 48 that leaves 48 - 2 x 8 = 32 for the centre.
    EXPECT_FLOAT_EQ(panel->getInsetLeft(), 8.0f);
    EXPECT_FLOAT_EQ(panel->getInsetBottom(), 8.0f);
    panel->setContentSize(Size(48, 48));
    EXPECT_EQ(pieces(panel)[4], Rect(8, 8, 32, 32));
    panel->setScale9Enabled(false);
    ASSERT_EQ(panel->getQuads().size(), 1u);
}

TEST_F(Scale9SpriteTest, DrawsInOneCallAndMissingPicturesGiveEmptyNodes) {
    LogCapture log;
    Scale9Sprite* missing = Scale9Sprite::create("no_such_panel.png");
    // A missing picture still gives a usable node, only without a size.
    EXPECT_EQ(missing->getContentSize(), Size());
    EXPECT_TRUE(log.contains("no_such_panel.png"));
    scene()->addChild(missing);
    Scale9Sprite* panel = Scale9Sprite::createWithSpriteFrameName("panel.png", Rect(6, 6, 12, 12));
    panel->setContentSize(Size(100, 50));
    scene()->addChild(panel);
    // The one call belongs to the panel; the empty node in the same scene adds neither a call nor
    // a quad.
    EXPECT_EQ(drawFrame(), 1u);
    EXPECT_EQ(renderer()->getDrawnQuads(), 9u);
}

} // namespace
