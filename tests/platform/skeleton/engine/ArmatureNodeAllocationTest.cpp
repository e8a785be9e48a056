// Playing armature nodes allocate nothing per frame once they play: advancing, posing and turning slots into
// quads reuse what earlier frames reserved. Its own test program, since it replaces the global operator new.

#include "platform/skeleton/ArmatureNodeTestSupport.h"

#include "engine/base/RefPtr.h"
#include "engine/render/Renderer.h"
#include "support/HeadlessDirector.h"
#include "support/HeapAllocationCounter.h"

#include <gtest/gtest.h>

namespace {

TEST(ArmatureNodeAllocationTest, PlayingNodesAllocateNothingPerFrame) {
    testing_support::HeadlessDirector headless;
    engine::RefPtr<engine::Renderer> renderer(new engine::Renderer());
    renderer->release();
    auto factory = armnode_test::makeHeroFactory(2);
    // Loops of every kind of key: bone keys, display and colour keys (speak), a spinning child armature.
    const char* movements[] = {"idle", "speak", "touched", "fly_in", "fly_out"};
    for (int i = 0; i < 10; ++i) {
        skeleton::ArmatureNode* node = factory->buildArmatureNode("hero");
        node->setPosition(50.0f * i, 100.0f);
        node->getArmature()->getAnimation().gotoAndPlay(movements[i % 5], -1.0f, -1.0f, 0);
        node->getArmature()->getSlot("propeller")->getChildArmature()->getAnimation().gotoAndPlay("spin");
        headless.scene()->addChild(node);
    }
    const auto frame = [&](float dt) {
        for (engine::Node* child : headless.scene()->getChildren()) {
            child->update(dt);
        }
        renderer->beginFrame(engine::Mat4::IDENTITY);
        headless.scene()->visit(renderer.get(), engine::Mat4::IDENTITY, 0);
        renderer->endFrame();
    };
    for (int i = 0; i < 120; ++i) {
        frame(1.0f / 60.0f);
    }
    ASSERT_GT(renderer->getDrawnQuads(), 0u);
    testing_support::HeapAllocationWindow window;
    for (int i = 0; i < 600; ++i) {
        frame(1.0f / 60.0f);
    }
    EXPECT_EQ(window.count(), 0);
}

} // namespace
