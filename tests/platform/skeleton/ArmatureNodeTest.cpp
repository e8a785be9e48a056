// The armature node: batching by atlas page, visibility, colour cascade, bounding box and what slots may show
// (engine nodes, child armatures). Drawn through a renderer without GL, which orders, batches and counts.

#include "ArmatureNodeTestSupport.h"

#include "engine/base/RefPtr.h"
#include "engine/render/Renderer.h"
#include "engine/sprites/Sprite.h"
#include "skeleton/NodeSlot.h"
#include "support/HeadlessDirector.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using skeleton::ArmatureNode;

/// Remembers the transform it was last drawn with.
class ProbeNode : public engine::Node {
public:
    static ProbeNode* create() {
        auto* node = new ProbeNode();
        node->init();
        node->autorelease();
        return node;
    }
    void draw(engine::Renderer*, const engine::Mat4& transform, uint32_t) override {
        drawn = transform;
        ++draws;
    }
    engine::Mat4 drawn;
    int draws = 0;
};

class ArmatureNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless_.emplace();
        auto* renderer = new engine::Renderer();
        headless_->director()->setRenderer(renderer);
        renderer->release();
        renderer_ = renderer;
    }
    void TearDown() override { headless_.reset(); }

    /// A hero node in the running scene at (200, 100).
    ArmatureNode* addHero(skeleton::EngineFactory& factory, const std::string& skin = std::string()) {
        ArmatureNode* node = factory.buildArmatureNode("hero", "hero", skin);
        node->setPosition(200, 100);
        headless_->scene()->addChild(node);
        return node;
    }
    void drawFrame(float dt = 0.0f) { headless_->step(dt); }

    std::optional<testing_support::HeadlessDirector> headless_;
    engine::Renderer* renderer_ = nullptr;
};

TEST_F(ArmatureNodeTest, AWholeCharacterDrawsInOneCallPerAtlasPage) {
    // Slots in draw order: body, arm (page 1), head, mouth, the propeller's blade (page 2).
    for (int pages : {1, 2}) {
        SCOPED_TRACE(pages);
        auto factory = armnode_test::makeHeroFactory(pages);
        ArmatureNode* node = addHero(*factory);
        node->getArmature()->getAnimation().gotoAndPlay("speak");
        drawFrame(0.1f);
        EXPECT_EQ(renderer_->getDrawnQuads(), 5u);
        EXPECT_EQ(renderer_->getDrawCalls(), static_cast<unsigned>(pages));
        node->removeFromParent();
    }
}

TEST_F(ArmatureNodeTest, ASlotShowsOnlyWhileItAndItsBoneAreVisible) {
    auto factory = armnode_test::makeHeroFactory();
    ArmatureNode* node = addHero(*factory);
    skeleton::Armature* armature = node->getArmature();
    struct Case {
        const char* hiddenBone;
        const char* hiddenSlot;
        unsigned quads;
    };
    const Case cases[] = {
        {nullptr, nullptr, 5u}, {"head", nullptr, 3u}, // head and mouth; the hat bone's propeller stays
        {"hat", nullptr, 4u},   {"root", nullptr, 5u}, // a bone hides its own slots only, and root has none
        {nullptr, "body", 4u},  {"head", "body", 2u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hiddenBone ? c.hiddenBone : "-") + "/" + (c.hiddenSlot ? c.hiddenSlot : "-"));
        if (c.hiddenBone) {
            armature->getBone(c.hiddenBone)->setVisible(false);
        }
        if (c.hiddenSlot) {
            armature->getSlot(c.hiddenSlot)->setVisible(false);
        }
        drawFrame();
        EXPECT_EQ(renderer_->getDrawnQuads(), c.quads);
        for (const auto& bone : armature->getBones()) {
            bone->setVisible(true);
        }
        for (const auto& slot : armature->getSlots()) {
            slot->setVisible(true);
        }
    }
    // No display selected, or the display node itself hidden: nothing drawn for that slot either.
    armature->getSlot("mouth")->setDisplayIndex(-1);
    armature->getSlot("body")->getDisplay()->setVisible(false);
    drawFrame();
    EXPECT_EQ(renderer_->getDrawnQuads(), 3u);
}

TEST_F(ArmatureNodeTest, NodeColourTimesSlotColourReachesTheVertices) {
    auto factory = armnode_test::makeHeroFactory();
    ArmatureNode* node = addHero(*factory);
    node->setColor(engine::Color3B(255, 128, 0));
    node->setOpacity(128);
    skeleton::Slot* head = node->getArmature()->getSlot("head");
    skeleton::ColorTransform colour;
    colour.alphaMultiplier = 0.5f;
    colour.greenMultiplier = 0.5f;
    colour.redOffset = 40.0f; // kept, not shown
    head->setColor(colour);

    auto* headSprite = static_cast<engine::Sprite*>(head->getDisplay());
    // alpha 128 × 0.5 = 64; colour (255, 128 × 0.5, 0), premultiplied by 64/255.
    EXPECT_EQ(headSprite->getQuad().tl.color, engine::Color4B(64, 16, 0, 64));
    auto* bodySprite = static_cast<engine::Sprite*>(node->getArmature()->getSlot("body")->getDisplay());
    EXPECT_EQ(bodySprite->getQuad().br.color, engine::Color4B(128, 64, 0, 128));

    // The colour follows the display shown: switching entries carries it over; a child armature takes it too.
    head->setDisplayIndex(1);
    EXPECT_EQ(static_cast<engine::Sprite*>(head->getDisplay())->getQuad().tl.color, engine::Color4B(64, 16, 0, 64));
    skeleton::Armature* propeller = node->getArmature()->getSlot("propeller")->getChildArmature();
    auto* blade = static_cast<engine::Sprite*>(propeller->getSlot("blade")->getDisplay());
    EXPECT_EQ(blade->getQuad().tl.color, engine::Color4B(128, 64, 0, 128));
}

TEST_F(ArmatureNodeTest, ColourKeysOfAMovementShowOnTheDisplay) {
    auto factory = armnode_test::makeHeroFactory();
    ArmatureNode* node = addHero(*factory);
    node->getArmature()->getAnimation().gotoAndPlay("speak", 0.0f);
    drawFrame(0.25f); // frame 5 at 20 fps: green 0.8
    auto* head = static_cast<engine::Sprite*>(node->getArmature()->getSlot("head")->getDisplay());
    EXPECT_EQ(head->getDisplayedColor(), engine::Color3B(255, 204, 204));
}

TEST_F(ArmatureNodeTest, BoundingBoxCoversTheShownSlots) {
    auto factory = armnode_test::makeHeroFactory();
    ArmatureNode* node = addHero(*factory);
    node->getArmature()->getSlot("arm")->setVisible(false);
    // Setup pose: body 60×80 centred on (0, 50); head 50×50 standing on (0, 90); mouth and blade inside them.
    const engine::Rect box = node->getArmatureBoundingBox();
    EXPECT_NEAR(box.origin.x, -30.0f, 1e-3f);
    EXPECT_NEAR(box.origin.y, 10.0f, 1e-3f);
    EXPECT_NEAR(box.size.width, 60.0f, 1e-3f);
    EXPECT_NEAR(box.size.height, 130.0f, 1e-3f);

    node->setScale(2.0f);
    const engine::Rect inParent = node->getBoundingBox();
    EXPECT_NEAR(inParent.origin.x, 140.0f, 1e-3f);
    EXPECT_NEAR(inParent.origin.y, 120.0f, 1e-3f);
    EXPECT_NEAR(inParent.size.width, 120.0f, 1e-3f);
    EXPECT_NEAR(inParent.size.height, 260.0f, 1e-3f);

    // The box follows the pose: fly_in starts 200 points up.
    node->getArmature()->getAnimation().gotoAndPlay("fly_in", 0.0f);
    node->getArmature()->advanceTime(0.0f);
    EXPECT_NEAR(node->getArmatureBoundingBox().origin.y, 210.0f, 1e-3f);

    for (const auto& slot : node->getArmature()->getSlots()) {
        slot->setVisible(false);
    }
    EXPECT_EQ(node->getBoundingBox().size, engine::Size());
}

TEST_F(ArmatureNodeTest, AnEngineNodeShownInASlotFollowsItsBone) {
    auto factory = armnode_test::makeHeroFactory();
    ArmatureNode* node = addHero(*factory);
    skeleton::Slot* slot = node->getArmature()->getSlot("propeller");
    engine::RefPtr<ProbeNode> probe(ProbeNode::create());
    slot->setDisplay(1, probe.get()); // the entry authored as type="node"
    slot->setDisplayIndex(1);
    EXPECT_EQ(probe->getParent(), node->getDisplayContainer());
    EXPECT_TRUE(probe->isRunning());

    node->getArmature()->getAnimation().gotoAndPlay("fly_in", 0.0f);
    drawFrame(0.5f); // frame 10 of 20, eased out from 200 up
    ASSERT_EQ(probe->draws, 1);
    const engine::AffineTransform hat = node->getArmature()->getBone("hat")->getWorldTransform();
    const engine::Vec2 expected = node->convertToWorldSpace(hat.apply(engine::Vec2()));
    EXPECT_GT(hat.ty, 120.0f + 1.0f);
    EXPECT_NEAR(probe->drawn.m[12], expected.x, 1e-3f);
    EXPECT_NEAR(probe->drawn.m[13], expected.y, 1e-3f);
    // The picture before it no longer draws; quads: body, arm, head, mouth.
    EXPECT_EQ(renderer_->getDrawnQuads(), 4u);

    // Replacing the node takes the old one out of the container.
    slot->setDisplay(1, nullptr);
    EXPECT_EQ(probe->getParent(), nullptr);
}

TEST_F(ArmatureNodeTest, AChildArmatureIsDrawnByItsOwnNodeAndAdvancedByItsParent) {
    auto factory = armnode_test::makeHeroFactory();
    ArmatureNode* node = addHero(*factory);
    skeleton::Slot* slot = node->getArmature()->getSlot("propeller");
    skeleton::Armature* propeller = slot->getChildArmature();
    ASSERT_NE(propeller, nullptr);
    auto* childNode = dynamic_cast<ArmatureNode*>(slot->getDisplay());
    ASSERT_NE(childNode, nullptr);
    EXPECT_EQ(childNode->getArmature(), propeller);
    EXPECT_TRUE(childNode->isAdvancedByParent());
    EXPECT_EQ(childNode->getParent(), node->getDisplayContainer());

    propeller->getAnimation().gotoAndPlay("spin", 0.0f);
    drawFrame(0.25f); // 5 of 10 frames: half a turn, once (not twice through its own node as well)
    EXPECT_NEAR(propeller->getBone("blade")->getLocalTransform().rotation, 180.0f, 1e-3f);
    EXPECT_EQ(renderer_->getDrawnQuads(), 5u);

    // Another child armature replaces it, with a node of its own; the old node leaves the container.
    engine::RefPtr<ArmatureNode> oldNode(childNode);
    engine::RefPtr<skeleton::Armature> other(factory->buildArmature("propeller", "hero"));
    slot->setChildArmature(0, other.get());
    EXPECT_EQ(oldNode->getParent(), nullptr);
    auto* newNode = dynamic_cast<ArmatureNode*>(slot->getDisplay());
    ASSERT_NE(newNode, nullptr);
    EXPECT_EQ(newNode->getArmature(), other.get());
}

TEST_F(ArmatureNodeTest, RemovingABoneTakesItsDisplaysOutOfTheContainer) {
    auto factory = armnode_test::makeHeroFactory();
    ArmatureNode* node = addHero(*factory);
    const size_t before = node->getDisplayContainer()->getChildrenCount();
    ASSERT_TRUE(node->getArmature()->removeBone("head")); // head (2 pictures), mouth (2), propeller (child + node)
    EXPECT_EQ(node->getDisplayContainer()->getChildrenCount(), before - 5);
    drawFrame();
    EXPECT_EQ(renderer_->getDrawnQuads(), 2u);
}

TEST_F(ArmatureNodeTest, ThePlayingNodeAdvancesItsArmatureEachFrameOnlyWhileRunning) {
    auto factory = armnode_test::makeHeroFactory();
    ArmatureNode* node = addHero(*factory);
    skeleton::AnimationState* state = node->getArmature()->getAnimation().gotoAndPlay("idle", 0.0f);
    drawFrame(0.1f);
    drawFrame(0.1f);
    EXPECT_NEAR(state->getCurrentTime(), 0.2, 1e-6);
    engine::RefPtr<ArmatureNode> keep(node);
    node->removeFromParent();
    drawFrame(0.1f);
    EXPECT_NEAR(state->getCurrentTime(), 0.2, 1e-6);
}

TEST_F(ArmatureNodeTest, AHiddenNodeKeepsTimeAndEventsButLeavesThePoseUntilShown) {
    auto factory = armnode_test::makeHeroFactory();
    ArmatureNode* node = addHero(*factory);
    skeleton::Armature* armature = node->getArmature();
    int sounds = 0;
    int completes = 0;
    armature->addEventListener(skeleton::EventType::Sound, [&](const skeleton::ArmatureEvent&) { ++sounds; });
    armature->addEventListener(skeleton::EventType::Complete, [&](const skeleton::ArmatureEvent&) { ++completes; });
    skeleton::AnimationState* state = armature->getAnimation().gotoAndPlay("fly_in", 0.0f);
    const auto rootY = [&] { return armature->getBone("root")->getWorldTransform().ty; };
    const float setupY = rootY();
    // Hidden through an ancestor: 11 frames at 20 fps pass the sound at frame 10; the root stays at its setup.
    headless_->scene()->setVisible(false);
    for (int i = 0; i < 11; ++i) {
        drawFrame(0.05f);
    }
    EXPECT_EQ(sounds, 1);
    EXPECT_NEAR(state->getCurrentTime(), 0.55, 1e-5);
    EXPECT_EQ(rootY(), setupY);
    // Shown again, the next frame poses in full (fly_in comes down from 200 towards 0).
    headless_->scene()->setVisible(true);
    drawFrame(0.05f);
    EXPECT_GT(rootY(), setupY + 1.0f);
    // Hidden itself: the movement still completes on time.
    node->setVisible(false);
    for (int i = 0; i < 10; ++i) {
        drawFrame(0.05f);
    }
    EXPECT_EQ(completes, 1);
}

TEST_F(ArmatureNodeTest, BackPlayStepsTowardsTheStartAndStopsJustAfterIt) {
    auto factory = armnode_test::makeHeroFactory();
    ArmatureNode* node = addHero(*factory);
    skeleton::AnimationState* state = node->getArmature()->getAnimation().gotoAndPlay("fly_in", 0.0f);
    state->setCurrentTime(0.5);
    node->setIsBackPlay(true);
    node->update(0.2f);
    EXPECT_NEAR(state->getCurrentTime(), 0.3, 1e-6);
    node->update(0.6f);
    EXPECT_NEAR(state->getCurrentTime(), 0.01, 1e-6);
}

TEST_F(ArmatureNodeTest, PicturesThatKeepChangingTextureStillBatchByTexture) {
    // Every frame every picture moves to a new texture: the node's batches pile up and are started afresh along
    // the way, and each frame must still draw the whole character in one call.
    auto factory = armnode_test::makeHeroFactory(1);
    ArmatureNode* node = addHero(*factory);
    const std::vector<uint8_t> pixel(4, 255);
    engine::Image image;
    image.initWithRawData(pixel.data(), 1, 1, false);
    // The hero's propeller is a child armature, drawn by its own node: its pictures move along.
    const std::function<void(skeleton::Armature*, engine::Texture2D*)> retexture = [&](skeleton::Armature* armature,
                                                                                       engine::Texture2D* texture) {
        for (const auto& slot : armature->getSlots()) {
            if (auto* sprite = dynamic_cast<engine::Sprite*>(slot->getDisplay())) {
                sprite->setTexture(texture);
            }
            if (slot->getChildArmature()) {
                retexture(slot->getChildArmature(), texture);
            }
        }
    };
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE(frame);
        retexture(node->getArmature(), engine::Director::getInstance()->getTextureCache()->addImage(
                                           image, "batch" + std::to_string(frame) + ".png"));
        drawFrame(0.0f);
        EXPECT_EQ(renderer_->getDrawnQuads(), 5u);
        EXPECT_EQ(renderer_->getDrawCalls(), 1u);
    }
}

TEST_F(ArmatureNodeTest, ANullArmatureGivesNoNode) {
    EXPECT_EQ(ArmatureNode::create(nullptr), nullptr);
    EXPECT_EQ(ArmatureNode::createForChild(nullptr), nullptr);
}

} // namespace
