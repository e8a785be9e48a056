/*
 * Checks clipping by a stencil, and the render texture, by counting batches and quads and by
 * reading node state, without looking at pixels. Nodes go into the fixture's scene, drawFrame()
 * returns the number of draw calls, and headless_ moves time on for actions.
 */
#include "SpritesTestSupport.h"

#include "engine/actions/Actions.h"
#include "engine/sprites/ClippingNode.h"
#include "engine/sprites/RenderTexture.h"
#include "engine/sprites/Sprite.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using engine::ClippingNode;
using engine::Sprite;

class ClippingNodeTest : public spritestest::SpritesTest {};

TEST_F(ClippingNodeTest, StencilAndContentDrawSeparately) {
    ClippingNode* clip = ClippingNode::create(Sprite::create("mask.png"));
    // A negative threshold is clamped to 0.
    clip->setAlphaThreshold(-3.0f);
    EXPECT_EQ(clip->getAlphaThreshold(), 0.0f);
    clip->addChild(Sprite::create("photo.png"));
    clip->addChild(Sprite::create("photo.png"));
    scene()->addChild(clip);
    // The stencil shape and the content are separate batches.
    EXPECT_EQ(drawFrame(), 2u);
    // One quad for the mask and two for the photos, which share a texture and so a batch.
    EXPECT_EQ(renderer()->getDrawnQuads(), 3u);
}

TEST_F(ClippingNodeTest, WithoutAStencilChildrenDrawUnclipped) {
    ClippingNode* clip = ClippingNode::create();
    clip->addChild(Sprite::create("photo.png"));
    scene()->addChild(clip);
    EXPECT_EQ(drawFrame(), 1u);
}

TEST_F(ClippingNodeTest, StencilRunsItsActionsWhileTheNodeRuns) {
    Sprite* stencil = Sprite::create("mask.png");
    // The clip stays outside the scene while time passes and is used again after its removal, so
    // the test holds its own reference.
    engine::RefPtr<ClippingNode> clip(ClippingNode::create(stencil));
    stencil->runAction(engine::MoveBy::create(1.0f, engine::Vec2(10, 0)));
    headless_->advance(0.5f);
    EXPECT_EQ(stencil->getPositionX(), 0.0f) << "not in a running scene yet";
    scene()->addChild(clip.get());
    EXPECT_TRUE(stencil->isRunning());
    headless_->advance(1.0f);
    // The half second spent outside the scene did not count, so the move needs this full second.
    EXPECT_FLOAT_EQ(stencil->getPositionX(), 10.0f);
    clip->removeFromParent();
    EXPECT_FALSE(stencil->isRunning());
}

TEST_F(ClippingNodeTest, RenderTextureWithoutGLCountsButReadsNothing) {
    engine::RenderTexture* rt = engine::RenderTexture::create(32, 16);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->getSprite()->getContentSize(), engine::Size(32, 16));
    EXPECT_TRUE(rt->getSprite()->isFlippedY());
    // A size of zero gives null instead of an empty texture.
    EXPECT_EQ(engine::RenderTexture::create(0, 16), nullptr);
    scene()->addChild(rt);
    EXPECT_EQ(drawFrame(), 1u);
    testing_support::LogCapture log;
    rt->beginWithClear(1, 0, 0, 1);
    rt->end();
    // Without GL there are no pixels to read back, so the image is empty and saving reports
    // failure.
    EXPECT_TRUE(rt->newImage().isEmpty());
    EXPECT_FALSE(rt->saveToFile("shot.png"));
}

} // namespace
