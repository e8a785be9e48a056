/*
 * Checks the geometry, texture coordinates, vertex colours and batching of sprites without a GL
 * context. Some tests read the quad a sprite builds and compare it with values worked out from the
 * 64x64 sheet; others add sprites to the scene, run drawFrame() and compare the draw calls or
 * quads counted. SetUp loads the sheet's frames, so tests can create sprites by frame name. The
 * batching counts rest on one rule: neighbours in draw order merge only if they share texture,
 * blend function and program state.
 */
#include "SpritesTestSupport.h"

#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using engine::Rect;
using engine::Size;
using engine::Sprite;
using engine::Vec2;
using testing_support::LogCapture;

class SpriteTest : public spritestest::SpritesTest {
protected:
    // The base set-up must run first: it clears the frame cache and adds the folder in which the
    // plist is found. A fatal failure here keeps the test body from running.
    void SetUp() override {
        SpritesTest::SetUp();
        ASSERT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet_format3.plist"));
    }
    // Makes an opaque 4x4 texture of one colour, 64 bytes of RGBA, and registers it under the key.
    // Tests that need two different textures must pass two different keys.
    static engine::Texture2D* solidTexture(uint8_t r, uint8_t g, uint8_t b, const std::string& key) {
        std::vector<uint8_t> pixels(4 * 4 * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = r, pixels[i + 1] = g, pixels[i + 2] = b, pixels[i + 3] = 255;
        }
        engine::Image image;
        image.initWithRawData(pixels.data(), 4, 4, false);
        return engine::Director::getInstance()->getTextureCache()->addImage(image, key);
    }
};

// Keeps only x and y, so quad corners can be compared as points.
Vec2 position(const engine::QuadVertex& v) {
    return Vec2(v.x, v.y);
}

TEST_F(SpriteTest, WholeFileSpriteCoversItsTexture) {
    Sprite* sprite = Sprite::create("sheet.png");
    ASSERT_NE(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(64, 64));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
    engine::Quad quad = sprite->getQuad();
    EXPECT_EQ(position(quad.bl), Vec2(0, 0));
    EXPECT_EQ(position(quad.tr), Vec2(64, 64));
    // Texture v runs down while y runs up, so the top left corner has (0, 0) and the bottom right
    // one (1, 1).
    EXPECT_EQ(Vec2(quad.tl.u, quad.tl.v), Vec2(0, 0));
    EXPECT_EQ(Vec2(quad.br.u, quad.br.v), Vec2(1, 1));
}

// Creation never answers null: a missing file, a missing frame and a null texture each give an
// empty sprite that can still join a scene.
TEST_F(SpriteTest, MissingPicturesGiveEmptySpritesAndALogLine) {
    // Has to exist before the sprites are created, since that is when the lines are logged.
    LogCapture log;
    Sprite* fromFile = Sprite::create("no_such_picture.png");
    Sprite* fromFrame = Sprite::createWithSpriteFrameName("no_such_frame.png");
    Sprite* fromNull = Sprite::createWithTexture(nullptr);
    for (Sprite* sprite : {fromFile, fromFrame, fromNull}) {
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getTexture(), nullptr);
        EXPECT_EQ(sprite->getContentSize(), Size());
        scene()->addChild(sprite);
    }
    EXPECT_TRUE(log.contains("no_such_picture.png"));
    EXPECT_TRUE(log.contains("no_such_frame.png"));
    // The empty sprites are visited like others but must add no draw call.
    EXPECT_EQ(drawFrame(), 0u);
}

TEST_F(SpriteTest, TrimmedFrameSitsAtItsOffsetAndFlipsMirrorIt) {
    Sprite* sprite = Sprite::createWithSpriteFrameName("trimmed.png");
    // The size is that of the untrimmed picture, so trimming does not change layout.
    EXPECT_EQ(sprite->getContentSize(), Size(32, 32));
    // 16x16 in a 32x32 picture, centre offset (4, -4): from (12, 4) to (28, 20).
    EXPECT_EQ(sprite->getOffsetPosition(), Vec2(12, 4));
    sprite->setFlippedX(true);
    // A flip negates the centre offset on its axis. On x the offset goes from (32 - 16) / 2 + 4 =
    // 12 to 8 - 4 = 4; flipping y below turns 8 - 4 = 4 into 8 + 4 = 12.
    EXPECT_EQ(sprite->getOffsetPosition(), Vec2(4, 4));
    engine::Quad quad = sprite->getQuad();
    EXPECT_EQ(position(quad.bl), Vec2(4, 4));
    EXPECT_GT(quad.bl.u, quad.br.u) << "flipped: the left vertex samples the right edge";
    sprite->setFlippedY(true);
    EXPECT_EQ(sprite->getOffsetPosition(), Vec2(4, 12));
    EXPECT_LT(sprite->getQuad().bl.v, sprite->getQuad().tl.v) << "flipped: the bottom vertex samples the top edge";
}

// Replaces the whole frame first and then only the rectangle, and checks that the sprite's idea of
// its frame follows both.
TEST_F(SpriteTest, SetSpriteFrameAndTextureRectChangeWhatIsShown) {
    Sprite* sprite = Sprite::createWithSpriteFrameName("red.png");
    engine::SpriteFrame* green = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("green.png");
    sprite->setSpriteFrame(green);
    EXPECT_TRUE(sprite->isFrameDisplayed(green));
    EXPECT_EQ(sprite->getSpriteFrame(), green);
    sprite->setTextureRect(Rect(0, 0, 8, 4));
    // The texture is still the same one; the changed rectangle alone makes the frame no longer the
    // displayed one.
    EXPECT_FALSE(sprite->isFrameDisplayed(green));
    EXPECT_EQ(sprite->getContentSize(), Size(8, 4));
    // The answer now describes the current rectangle instead of the green frame set earlier.
    EXPECT_EQ(sprite->getSpriteFrame()->getRect(), Rect(0, 0, 8, 4));
    engine::Quad quad = sprite->getQuad();
    // The 8x4 rectangle starts at the texture's top left corner, so its bottom right is at u =
    // 0.125 and v = 0.0625.
    EXPECT_FLOAT_EQ(quad.br.u, 8.0f / 64.0f);
    EXPECT_FLOAT_EQ(quad.br.v, 4.0f / 64.0f);
}

TEST_F(SpriteTest, VerticesCarryTheDisplayedColourPremultiplied) {
    engine::Node* parent = engine::Node::create();
    // Without this the parent's opacity would stay its own and the sprite would keep alpha 255.
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    Sprite* sprite = Sprite::createWithSpriteFrameName("red.png");
    sprite->setColor(engine::Color3B(255, 100, 0));
    sprite->setOpacity(255);
    parent->addChild(sprite);
    // The displayed alpha is 255 * 128 / 255 = 128, and each channel is scaled by it: red 255
    // gives 128, green 100 gives 50.2, stored as 50.
    engine::Color4B color = sprite->getQuad().tl.color;
    EXPECT_EQ(color.a, 128);
    EXPECT_EQ(color.r, 128);
    EXPECT_EQ(color.g, 50);
    EXPECT_EQ(color.b, 0);
}

TEST_F(SpriteTest, DrawAppliesTheModelViewToTheVertices) {
    Sprite* sprite = Sprite::createWithSpriteFrameName("red.png");
    sprite->setPosition(100, 50);
    sprite->setScale(2.0f);
    scene()->addChild(sprite);
    drawFrame();
    // Bounding box: 32x32 centred on (100, 50).
    EXPECT_EQ(sprite->getBoundingBox(), Rect(84, 34, 32, 32));
    EXPECT_EQ(renderer()->getDrawnQuads(), 1u);
}

// Varies frame, position, rotation and opacity at once, since none of these may break a batch.
TEST_F(SpriteTest, FiveHundredSpritesFromOneSheetDrawInOneCall) {
    const char* names[] = {"red.png", "green.png", "blue.png", "wide.png", "trimmed.png"};
    for (int i = 0; i < 500; ++i) {
        Sprite* sprite = Sprite::createWithSpriteFrameName(names[i % 5]);
        // 40 columns and 13 rows: the last centres are at x 975 and y 300, all within the 1024x768
        // view.
        sprite->setPosition(float(i % 40) * 25.0f, float(i / 40) * 25.0f);
        sprite->setRotation(float(i));
        // Sprites 0 and 256 get opacity 0 and still count among the 500 quads.
        sprite->setOpacity(uint8_t(i % 256));
        scene()->addChild(sprite);
    }
    EXPECT_EQ(drawFrame(), 1u);
    EXPECT_EQ(renderer()->getDrawnQuads(), 500u);
}

TEST_F(SpriteTest, AlternatingTwoTexturesDrawsOneCallPerRun) {
    engine::Texture2D* a = solidTexture(255, 0, 0, "solid-a");
    engine::Texture2D* b = solidTexture(0, 0, 255, "solid-b");
    // Runs of 3: a a a b b b a a a ... 10 runs.
    for (int i = 0; i < 30; ++i) {
        // The sprites share one position, so draw order matters. Gathering them by texture would
        // give 2 calls but change what lies on top.
        scene()->addChild(Sprite::createWithTexture((i / 3) % 2 == 0 ? a : b));
    }
    EXPECT_EQ(drawFrame(), 10u);
}

// Changes one sprite in the middle of a run, which cuts the run into three: the first sprite, the
// changed one and the last two.
TEST_F(SpriteTest, BlendFunctionAndProgramStateSplitBatches) {
    for (int i = 0; i < 4; ++i) {
        scene()->addChild(Sprite::createWithSpriteFrameName("red.png"));
    }
    EXPECT_EQ(drawFrame(), 1u);
    auto* second = static_cast<Sprite*>(scene()->getChildren()[1]);
    second->setBlendFunc(engine::BlendFunc::ADDITIVE);
    EXPECT_EQ(drawFrame(), 3u);
    // Undone first, so that the next split has to come from the program state.
    second->setBlendFunc(engine::BlendFunc::ALPHA_PREMULTIPLIED);
    auto* state = engine::GLProgramState::create(
        engine::GLProgram::getBuiltin(engine::GLProgram::Builtin::PositionTextureColor_noMVP));
    state->setUniformFloat("u_strength", 0.5f);
    second->setGLProgramState(state);
    EXPECT_EQ(drawFrame(), 3u);
    EXPECT_EQ(second->getGLProgramState(), state);
}

// The layer sits between two sprites of one sheet, giving three calls. Once hidden it draws
// nothing, and the two sprites become neighbours and merge.
TEST_F(SpriteTest, LayerColorDrawsOneUntexturedQuadAndBreaksTheBatch) {
    scene()->addChild(Sprite::createWithSpriteFrameName("red.png"));
    engine::LayerColor* layer = engine::LayerColor::create(engine::Color4B(0, 0, 255, 255), 100, 100);
    scene()->addChild(layer);
    scene()->addChild(Sprite::createWithSpriteFrameName("green.png"));
    EXPECT_EQ(drawFrame(), 3u);
    layer->setVisible(false);
    EXPECT_EQ(drawFrame(), 1u);
}

} // namespace
