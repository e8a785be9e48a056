// Drawing without GL: the renderer still orders, batches and counts, so batching and the frame's heap use are
// measured headless.
#include "ArmatureTestSupport.h"

#include "engine/render/Renderer.h"
#include "support/HeapAllocationCounter.h"

#include <gtest/gtest.h>

namespace {

class ArmatureDrawTest : public armature_test::ArmatureTestBase {
protected:
    /// A frame of the scene: advance every armature, then visit into our renderer. The director's own frame is
    /// left out, so that only the armatures' work is counted.
    void drawFrame() {
        for (engine::Node* child : director_.scene()->getChildren()) {
            child->update(1.0f / 60.0f);
        }
        renderer_->beginFrame(engine::Mat4::IDENTITY);
        director_.scene()->visit(renderer_.get(), engine::Mat4::IDENTITY, 0);
        renderer_->endFrame();
    }
    engine::RefPtr<engine::Renderer> renderer_ = [] {
        engine::RefPtr<engine::Renderer> renderer(new engine::Renderer());
        renderer->release();
        return renderer;
    }();
};

TEST_F(ArmatureDrawTest, CharactersOnOneTextureDrawInOneCall) {
    std::vector<engine::RefPtr<armature::Armature>> crowd;
    for (int i = 0; i < 20; ++i) {
        crowd.push_back(show());
        crowd.back()->setPosition(static_cast<float>(i * 40), 100);
        crowd.back()->getAnimation()->playWithIndex(i % 3, 0, 1);
    }
    drawFrame();
    EXPECT_EQ(renderer_->getDrawCalls(), 1u);
    EXPECT_EQ(renderer_->getDrawnQuads(), 20u * 3u);
}

TEST_F(ArmatureDrawTest, HiddenAndTransparentPicturesAreNotDrawn) {
    auto armature = show();
    armature->getBone("eye")->changeDisplayWithIndex(-1, true);
    drawFrame();
    EXPECT_EQ(renderer_->getDrawnQuads(), 2u);
    armature->setVisible(false);
    drawFrame();
    EXPECT_EQ(renderer_->getDrawnQuads(), 0u);
}

TEST_F(ArmatureDrawTest, APlayingCrowdAllocatesNothingPerFrame) {
    std::vector<engine::RefPtr<armature::Armature>> crowd;
    for (int i = 0; i < 50; ++i) {
        crowd.push_back(show());
        crowd.back()->getAnimation()->playWithIndex(i % 3, 2, 1);
    }
    for (int i = 0; i < 30; ++i) {
        drawFrame(); // every display shown once, every buffer grown
    }
    testing_support::HeapAllocationWindow window;
    for (int i = 0; i < 60; ++i) {
        drawFrame();
    }
    EXPECT_EQ(window.count(), 0);
}

} // namespace
