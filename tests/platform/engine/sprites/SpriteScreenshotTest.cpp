// Golden-image tests of the sprite nodes, drawn headless (EGL, Mesa's software rasterizer). Pictures use nearest
// filtering, axis-aligned placement on whole pixels and scales whose pixel centres never fall on a texel edge, so
// that nothing depends on how a rasterizer rounds its interpolation.

#include "SpritesTestSupport.h"

#include "engine/files/FileUtils.h"
#include "engine/label/Label.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/sprites/ClippingNode.h"
#include "engine/sprites/ProgressTimer.h"
#include "engine/sprites/RenderTexture.h"
#include "engine/sprites/Scale9Sprite.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "support/PackedPicture.h"
#include "support/Screenshot.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using engine::Sprite;
using engine::Vec2;

// Each test starts and ends with empty caches, so the nearest filtering that one test sets on a
// texture can't reach the next, and each picture is loaded anew from the fixtures.
class SpriteScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset also forgets the search paths, so it has to come before the fixtures folder is
        // added; the other way round no fixture would be found.
        spritestest::resetCaches();
        engine::FileUtils::getInstance()->addSearchPath(spritestest::fixtures(), true);
    }
    void TearDown() override { spritestest::resetCaches(); }

    /// Loads the sheet with crisp (nearest) sampling.
    static void loadSheet() {
        // A failing ASSERT returns from the function it stands in, which is why this helper
        // returns void.
        ASSERT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet_format3.plist"));
        // Filtering belongs to the texture and not to a frame, so this one call covers every frame
        // cut from the sheet.
        engine::Director::getInstance()->getTextureCache()->addImage("sheet.png")->setAliasTexParameters();
    }
    // Nearest filtering for a picture with a file of its own. A sprite without a texture is handed
    // back as it is; the sprite pointer itself is used unchecked and must not be null.
    static Sprite* crisp(const std::string& file) {
        Sprite* sprite = Sprite::create(file);
        if (sprite->getTexture() != nullptr) {
            sprite->getTexture()->setAliasTexParameters();
        }
        return sprite;
    }
};

TEST_F(SpriteScreenshotTest, SpritesFromASheet) {
    testing_support::Screenshot shot(160, 96);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    loadSheet();
    struct Placed {
        const char* frame;
        float x, y, scale;
        bool flipX, flipY;
        uint8_t opacity;
    };
    // The upper row shows a frame plain, mirrored either way and at about half opacity (128 of
    // 255). The lower row has a wide frame plain and mirrored both ways, then a trimmed one at its
    // own size.
    const Placed placed[] = {
        {"red.png", 20, 76, 2, false, false, 255},      {"green.png", 60, 76, 2, true, false, 255},
        {"blue.png", 100, 76, 2, false, true, 255},     {"first.png", 140, 76, 2, false, false, 128},
        {"wide.png", 30, 30, 2, false, false, 255},     {"wide.png", 90, 30, 2, true, true, 255},
        {"trimmed.png", 140, 30, 1, false, false, 255},
    };
    for (const Placed& p : placed) {
        Sprite* sprite = Sprite::createWithSpriteFrameName(p.frame);
        sprite->setPosition(p.x, p.y);
        sprite->setScale(p.scale);
        sprite->setFlippedX(p.flipX);
        sprite->setFlippedY(p.flipY);
        sprite->setOpacity(p.opacity);
        shot.scene()->addChild(sprite);
    }
    EXPECT_TRUE(shot.matchesGolden("sprites_sheet"));
    // Read after the golden check, which draws the frame. The seven sprites share one texture, so
    // differing flips, scales and opacities must not split the batch.
    EXPECT_EQ(shot.renderer()->getDrawCalls(), 1u);
}

TEST_F(SpriteScreenshotTest, PackingToolSheetsDrawTurnedAndTrimmedFramesUpright) {
    namespace packed = testing_support::packed;
    // The flag `trimmed` picks both the expected content size and how far the flag sits inside it.
    struct Shown {
        const char* frame;
        bool trimmed;
    };
    // Every way the sheet stores the flag, and names that are aliases of them.
    const Shown shown[] = {
        {"flag.png", false},         {"flag_turned.png", false},
        {"flag_trimmed.png", true},  {"flag_turned_trimmed.png", true},
        {"flag_upright.png", false}, {"wave_0002.png", true},
    };
    // Each sprite gets a cell 16 pixels wide, so six of them fill the 96-pixel shot.
    const int step = 16;
    // All four sheets cut their frames from packed.png and go through the same checks, so how a
    // sheet's text is stored must make no difference to what is drawn.
    for (const char* sheet : {"packed_format3.plist", "packed_format3_crlf.plist", "packed_format3_bom.plist",
                              "packed_format3_utf16.plist"}) {
        SCOPED_TRACE(sheet);
        // Each sheet into empty caches: the frame names are the same.
        spritestest::resetCaches();
        // The reset above dropped the path that SetUp added.
        engine::FileUtils::getInstance()->addSearchPath(spritestest::fixtures(), true);
        testing_support::Screenshot shot(step * 6, 14);
        PELORIN_REQUIRE_SCREENSHOT(shot);
        ASSERT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet));
        engine::Director::getInstance()->getTextureCache()->addImage("packed.png")->setAliasTexParameters();
        for (int i = 0; i < 6; ++i) {
            Sprite* sprite = Sprite::createWithSpriteFrameName(shown[i].frame);
            // A trimmed frame reports the size of its untrimmed source, and a turned one its
            // upright width and height, so layout doesn't depend on how a frame was packed.
            EXPECT_EQ(sprite->getContentSize(), shown[i].trimmed
                                                    ? engine::Size(packed::kSourceWidth, packed::kSourceHeight)
                                                    : engine::Size(packed::kFlagWidth, packed::kFlagHeight))
                << shown[i].frame;
            // With the anchor in the bottom-left corner, the position is the corner of the content
            // box, and the trim margins can simply be added to it.
            sprite->setAnchorPoint(Vec2());
            sprite->setPosition(float(step * i + 1), 2.0f);
            shot.scene()->addChild(sprite);
        }
        engine::Image image = shot.capture();
        ASSERT_FALSE(image.isEmpty());
        for (int i = 0; i < 6; ++i) {
            // The flag's corner in the shot. For i = 2, a trimmed frame, the content starts at x =
            // 33 and the flag kTrimLeft further right; for i = 1 it starts at x = 17 with no
            // margin.
            const int left = step * i + 1 + (shown[i].trimmed ? packed::kTrimLeft : 0);
            const int bottom = 2 + (shown[i].trimmed ? packed::kTrimBottom : 0);
            EXPECT_TRUE(packed::showsFlagAt(image, left, bottom)) << shown[i].frame;
            // The box is the sprite's whole 16 × 14 cell, so a texel drawn from a neighbouring
            // frame, or a flag shifted by one pixel, fails here.
            EXPECT_TRUE(packed::onlyFlagInBox(image, step * i, 0, step, 14, left, bottom, 0x000000FFu))
                << shown[i].frame;
        }
    }
}

TEST_F(SpriteScreenshotTest, NineSliceDialogWithALabel) {
    testing_support::Screenshot shot(240, 140);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    loadSheet();
    shot.scene()->addChild(engine::LayerColor::create(engine::Color4B(70, 90, 110, 255), 240, 140));
    // The rectangle marks the middle part that stretches; the border around it keeps its size when
    // the panel grows.
    engine::Scale9Sprite* dialog =
        engine::Scale9Sprite::createWithSpriteFrameName("panel.png", engine::Rect(6, 6, 12, 12));
    // Half of 200 × 100 around (120, 70) puts the edges at 20 and 220 across and 20 and 120 up,
    // all on whole pixels.
    dialog->setPreferredSize(engine::Size(200, 100));
    dialog->setPosition(120, 70);
    shot.scene()->addChild(dialog);
    engine::Label* label = engine::Label::createWithSystemFont("你好, hello", "", 20);
    label->setTextColor(engine::Color4B(30, 40, 120, 255));
    // Children are placed from the dialog's bottom-left corner, so (100, 50) is the middle of its
    // 200 × 100 area.
    label->setPosition(100, 50);
    dialog->addChild(label);
    // Glyph edges are the only soft pixels in this picture; allow a few more of them to differ.
    testing_support::GoldenTolerance tolerance;
    // That is about 0.7 % of the picture's 33,600 pixels.
    tolerance.maxDifferingPixels = 240;
    EXPECT_TRUE(shot.matchesGolden("nine_slice_dialog", tolerance));
}

TEST_F(SpriteScreenshotTest, ClippedCircularPicture) {
    testing_support::Screenshot shot(200, 100);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    // Two clips side by side, centred at x = 50 and x = 150. The first shows the photo inside the
    // mask, the second, inverted, only what lies outside it.
    for (int i = 0; i < 2; ++i) {
        engine::ClippingNode* clip = engine::ClippingNode::create(crisp("mask.png"));
        clip->setAlphaThreshold(0.0f);
        clip->setInverted(i == 1);
        clip->setPosition(50.0f + 100.0f * float(i), 50.0f);
        // This scales the stencil alone. The photo is a child of the clip and not of the stencil,
        // so it needs the same factor of its own.
        clip->getStencil()->setScale(3.0f);
        Sprite* photo = crisp("photo.png");
        photo->setScale(3.0f);
        photo->setPosition(1, 1);
        clip->addChild(photo);
        shot.scene()->addChild(clip);
    }
    EXPECT_TRUE(shot.matchesGolden("clipped_circle"));
}

TEST_F(SpriteScreenshotTest, NestedClipsShowOnlyTheOverlap) {
    testing_support::Screenshot shot(100, 100);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    engine::LayerColor* outerShape = engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), 60, 60);
    engine::ClippingNode* outer = engine::ClippingNode::create(outerShape);
    engine::LayerColor* innerShape = engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), 60, 60);
    // The inner shape now spans 30 to 90 and the outer one 0 to 60, which leaves 30 to 60 on both
    // axes as the overlap.
    innerShape->setPosition(30, 30);
    engine::ClippingNode* inner = engine::ClippingNode::create(innerShape);
    // The fill is as large as the shot, so any edge seen in the picture comes from a clip and not
    // from the layer.
    inner->addChild(engine::LayerColor::create(engine::Color4B(250, 200, 0, 255), 100, 100));
    outer->addChild(inner);
    shot.scene()->addChild(outer);
    engine::Image image = shot.capture();
    ASSERT_FALSE(image.isEmpty());
    // Yellow only in (30..60)²; image rows run top first.
    auto at = [&](int x, int y) { return image.getPixel(x, 99 - y); };
    // The point (31, 59) lies just inside the overlap's top-left corner, so a clip that is off by
    // two pixels there is noticed.
    EXPECT_EQ(at(45, 45), at(31, 59));
    EXPECT_NE(at(45, 45), at(20, 20));
    EXPECT_NE(at(45, 45), at(70, 70));
    // (20, 20) is inside the outer shape only and (70, 70) inside the inner one only. Equal
    // colours mean that neither shape is drawn itself and that one clip alone lets nothing
    // through.
    EXPECT_EQ(at(20, 20), at(70, 70));
}

TEST_F(SpriteScreenshotTest, ProgressBarAtSeventyFivePercent) {
    testing_support::Screenshot shot(200, 120);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    // A dark, full-length copy at the same place and scale as the bar, so the quarter that isn't
    // filled shows up as dark. The tint is on this sprite and leaves the bar's own sprite alone.
    Sprite* back = crisp("bar.png");
    back->setColor(engine::Color3B(60, 60, 60));
    back->setScale(4.0f);
    back->setPosition(100, 90);
    shot.scene()->addChild(back);
    engine::ProgressTimer* bar = engine::ProgressTimer::create(crisp("bar.png"));
    bar->setType(engine::ProgressTimer::Type::Bar);
    // The bar grows from its left end, and the change rate lets only the width follow the
    // percentage; at 75 the left three quarters are drawn at full height.
    bar->setMidpoint(Vec2(0, 0));
    bar->setBarChangeRate(Vec2(1, 0));
    bar->setPercentage(75.0f);
    bar->setScale(4.0f);
    bar->setPosition(100, 90);
    shot.scene()->addChild(bar);
    engine::ProgressTimer* radial = engine::ProgressTimer::create(crisp("photo.png"));
    // No type is set here, so this one is drawn as a new timer's default type.
    radial->setPercentage(75.0f);
    radial->setPosition(100, 36);
    radial->setScale(2.0f);
    shot.scene()->addChild(radial);
    EXPECT_TRUE(shot.matchesGolden("progress_bar_75"));
}

TEST_F(SpriteScreenshotTest, RenderTextureReadBack) {
    testing_support::Screenshot shot(128, 64);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    loadSheet();
    engine::RenderTexture* rt = engine::RenderTexture::create(64, 64);
    ASSERT_NE(rt, nullptr);
    engine::RefPtr<engine::RenderTexture> keep(rt);
    // The content never gets a parent, so this reference is what keeps it alive until the test
    // ends.
    engine::RefPtr<engine::Node> content(engine::Node::create());
    const char* frames[] = {"red.png", "green.png", "blue.png", "panel.png"};
    for (int i = 0; i < 4; ++i) {
        Sprite* sprite = Sprite::createWithSpriteFrameName(frames[i]);
        // A 2 × 2 grid of 32-pixel cells: i = 0 lands at (16, 48), 1 at (48, 48), 2 at (16, 16)
        // and 3 at (48, 16).
        sprite->setPosition(16.0f + 32.0f * float(i % 2), 48.0f - 32.0f * float(i / 2));
        content->addChild(sprite);
    }
    rt->beginWithClear(0.2f, 0.2f, 0.2f, 1.0f);
    // Outside the scene nobody visits the content, so it is done by hand between begin and end,
    // with the texture's own renderer. The identity parent makes node positions count from the
    // texture's corner.
    content->visit(rt->getRenderer(), engine::Mat4::IDENTITY, engine::Node::FlagsTransformDirty);
    rt->end();
    engine::Image picture = rt->newImage();
    EXPECT_TRUE(testing_support::matchesGolden(picture, "render_texture"));

    // The sprite shows the picture upright, the same as the read-back.
    rt->setPosition(32, 32);
    shot.scene()->addChild(rt);
    engine::Image screen = shot.capture();
    ASSERT_FALSE(screen.isEmpty());
    // Samples 0, 7, … 63 on each axis, 100 pixels in all, both outer edges included.
    for (int y = 0; y < 64; y += 7) {
        for (int x = 0; x < 64; x += 7) {
            ASSERT_EQ(screen.getPixel(x, y), picture.getPixel(x, y)) << x << "," << y;
        }
    }
    const testing_support::TempDir writable("sprites");
    // Relative names given to saveToFile are resolved against this folder, so the file goes into
    // the temporary directory. Nothing here creates "shots", so saving has to.
    engine::FileUtils::getInstance()->setWritablePath(writable.slashed());
    EXPECT_TRUE(rt->saveToFile("shots/render_texture.png"));
    engine::Image saved;
    EXPECT_TRUE(saved.initWithImageFile((writable.path() / "shots/render_texture.png").string()));
    // PNG is lossless, so the bytes must come back exactly.
    EXPECT_EQ(saved.getData(), picture.getData());
    // A name that climbs out of the writable folder is refused.
    EXPECT_FALSE(rt->saveToFile("../outside.png"));
}

} // namespace
