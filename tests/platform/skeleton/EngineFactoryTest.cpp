// The engine factory: atlas pictures through the texture cache, sprites of trimmed and rotated regions anchored at
// their pivots, skins, sprite-frame fallback, blend modes, empty displays for missing pictures, and frames shared
// by the displays of one region.

#include "ArmatureNodeTestSupport.h"
#include "SkeletonTestSupport.h"

#include "engine/render/TextureCache.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "skeleton/NodeSlot.h"
#include "skeleton/SkeletonParser.h"
#include "support/HeadlessDirector.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using skeleton::ArmatureNode;

// Checks what sprites the engine factory hands out, by building real armature nodes and reading
// back each sprite's texture, rectangle, size, anchor and blend function. Each test starts with a
// new headless director, which has to exist before the hero factory is made, since that helper
// puts a generated picture into the director's texture cache. Most tests then build a node and
// reach its sprites by slot name; the content scale test asks the factory for a display directly.
// Expected numbers come from the regions and pivots of the fixtures or of small skeletons written
// inline.
class EngineFactoryTest : public ::testing::Test {
protected:
    void SetUp() override { headless_.emplace(); }
    void TearDown() override {
        // The sprite frame cache is a singleton, so frames added by one test would otherwise be
        // found by name in the next. They are dropped while the director still exists.
        engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
        headless_.reset();
    }

    // The slot must exist, because its pointer is used unchecked. A slot that shows nothing, or
    // something other than a sprite, gives null.
    static engine::Sprite* spriteOf(ArmatureNode* node, const std::string& slot) {
        return dynamic_cast<engine::Sprite*>(node->getArmature()->getSlot(slot)->getDisplay());
    }

    // Optional, so that the director's lifetime runs from SetUp to a chosen point in TearDown
    // rather than with the fixture object.
    std::optional<testing_support::HeadlessDirector> headless_;
};

TEST_F(EngineFactoryTest, AtlasPicturesResolveNextToTheAtlasFileAndComeFromTheTextureCache) {
    auto factory = armnode_test::makeHeroFactory();
    EXPECT_EQ(factory->getTextureAtlasImagePath("hero"), armnode_test::heroFixture("hero.png"));
    engine::Texture2D* texture = factory->getTextureAtlasTexture("hero");
    ASSERT_NE(texture, nullptr);
    // Comparing pointers shows that the factory returns the cached texture itself, not a second
    // one made from the same picture.
    EXPECT_EQ(texture, engine::Director::getInstance()->getTextureCache()->getTextureForKey(
                           armnode_test::heroFixture("hero.png")));
    EXPECT_EQ(factory->getTextureAtlasImagePath("none"), "");

    skeleton_test::LogCapture log;
    EXPECT_EQ(factory->getTextureAtlasTexture("none"), nullptr);
    EXPECT_TRUE(log.contains("no picture for texture atlas 'none'")) << log.all();
}

TEST_F(EngineFactoryTest, SpritesShowTheirRegionAnchoredAtThePivot) {
    auto factory = armnode_test::makeHeroFactory();
    ArmatureNode* node = factory->buildArmatureNode("hero", "hero");
    ASSERT_NE(node, nullptr);
    EXPECT_NE(dynamic_cast<skeleton::NodeSlot*>(node->getArmature()->getSlot("head")), nullptr);

    engine::Sprite* body = spriteOf(node, "body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getTexture(), factory->getTextureAtlasTexture("hero"));
    EXPECT_EQ(body->getTextureRect(), engine::Rect(0, 0, 60, 80));
    EXPECT_EQ(body->getContentSize(), engine::Size(60, 80));
    EXPECT_EQ(body->getAnchorPoint(), engine::Vec2(0.5f, 0.5f)); // pivot (30, 40)

    // Trimmed: 20×8 stored, cut from a 24×10 picture 2 from the left and 1 from the top.
    engine::Sprite* arm = spriteOf(node, "arm");
    // The rectangle covers the stored 20x8 pixels, while the content size stays that of the
    // untrimmed picture. The offset follows from both: 2 from the left, and 10 - 1 - 8 = 1 from
    // the bottom.
    EXPECT_EQ(arm->getTextureRect(), engine::Rect(60, 0, 20, 8));
    EXPECT_EQ(arm->getContentSize(), engine::Size(24, 10));
    EXPECT_EQ(arm->getOffsetPosition(), engine::Vec2(2, 1)); // bottom-left of the stored part, y up
    // Anchors are fractions of the untrimmed size: 4 of 24 across, where dividing by the stored
    // width would give 4/20. The zero puts the pivot on the bottom edge.
    EXPECT_EQ(arm->getAnchorPoint(), engine::Vec2(4.0f / 24.0f, 0.0f));

    // A child armature's picture comes from the same atlas.
    engine::Sprite* blade = dynamic_cast<engine::Sprite*>(
        node->getArmature()->getSlot("propeller")->getChildArmature()->getSlot("blade")->getDisplay());
    ASSERT_NE(blade, nullptr);
    EXPECT_EQ(blade->getTextureRect(), engine::Rect(32, 80, 40, 6));
}

TEST_F(EngineFactoryTest, EachBuildTakesTheAtlasPictureTheTextureCacheHasNow) {
    // A build looks each atlas picture up once; one replaced in the cache between builds is taken anew.
    auto factory = armnode_test::makeHeroFactory();
    engine::TextureCache* cache = engine::Director::getInstance()->getTextureCache();
    engine::RefPtr<ArmatureNode> first(factory->buildArmatureNode("hero", "hero"));
    // Holding a reference keeps the old texture alive after it leaves the cache. Without it the
    // new texture could be given the same address, and the inequality below would mean nothing.
    engine::RefPtr<engine::Texture2D> before(spriteOf(first.get(), "body")->getTexture());
    EXPECT_EQ(spriteOf(first.get(), "arm")->getTexture(), before.get());
    const std::string path = factory->getTextureAtlasImagePath("hero");
    // The key stays the same across the swap, so a factory that kept the first texture's pointer
    // between builds would still show the old picture.
    cache->removeTextureForKey(path);
    armnode_test::cacheTexture(armnode_test::makeAtlasPicture(*factory->getTextureAtlas("hero")), path);

    ArmatureNode* second = factory->buildArmatureNode("hero", "hero");
    engine::Texture2D* after = spriteOf(second, "body")->getTexture();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before.get());
    EXPECT_EQ(after, cache->getTextureForKey(path));
    EXPECT_EQ(spriteOf(second, "arm")->getTexture(), after);
}

TEST_F(EngineFactoryTest, ASkinChoosesItsPicturesAndRotatedRegionsStandUpright) {
    auto factory = armnode_test::makeHeroFactory();
    ArmatureNode* node = factory->buildArmatureNode("hero", "hero", "party");
    engine::Sprite* head = spriteOf(node, "head");
    ASSERT_NE(head, nullptr);
    // Stored 50 wide and 64 high, turned: the picture is 64 wide and 50 high.
    EXPECT_TRUE(head->isTextureRectRotated());
    EXPECT_EQ(head->getContentSize(), engine::Size(64, 50));
    // Origin as stored, size as upright: the region takes up 50x64 pixels of the sheet from x 180,
    // but the rectangle is given as 64x50.
    EXPECT_EQ(head->getTextureRect(), engine::Rect(180, 0, 64, 50));
    // Slots the skin leaves out keep the default skin's pictures.
    EXPECT_EQ(spriteOf(node, "body")->getTextureRect(), engine::Rect(0, 0, 60, 80));
}

TEST_F(EngineFactoryTest, AnAtlasThatStatesItsScaleGivesPointsWhateverTheContentScaleFactor) {
    // Without a stated scale the size in points is pixels divided by the content scale factor: 14
    // / 0.5 = 28. The scale2 atlas gives 14x10 at both factors.
    struct Case {
        const char* atlas;
        float contentScale;
        engine::Size shown; ///< the turned, trimmed flag (14x10 points at one pixel a point)
    } const cases[] = {
        {"packed_atlas.xml", 1.0f, engine::Size(14, 10)},
        {"packed_atlas.xml", 0.5f, engine::Size(28, 20)},
        {"packed_atlas_scale2.xml", 1.0f, engine::Size(14, 10)},
        {"packed_atlas_scale2.xml", 0.5f, engine::Size(14, 10)},
    };
    // The factor is static and so shared with other tests; its value is kept for the reset after
    // the loop.
    const float before = engine::Texture2D::getContentScaleFactor();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.atlas) + " at " + std::to_string(c.contentScale));
        engine::Texture2D::setContentScaleFactor(c.contentScale);
        // Every case loads its atlas under the name "packed", so each gets a factory that holds no
        // earlier one.
        skeleton::EngineFactory factory;
        ASSERT_TRUE(factory.loadTextureAtlas(skeleton_test::fixturePath(c.atlas), "packed"));
        skeleton::DisplayData display;
        display.name = "flag_turned_trimmed";
        engine::Sprite* sprite = factory.getTextureDisplay("flag_turned_trimmed", display, "packed");
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getContentSize(), c.shown);
        EXPECT_TRUE(sprite->isTextureRectRotated());
        // The stored part's bottom-left inside the picture, y up: 1 from the left and the bottom at 14x10.
        EXPECT_EQ(sprite->getOffsetPosition(), engine::Vec2(c.shown.width / 14.0f, c.shown.height / 10.0f));
        // Its texture coordinates are the stored pixels whatever the points.
        const float k = std::string(c.atlas).find("scale2") != std::string::npos ? 2.0f : 1.0f;
        // The sheet is 40x16 pixels, or 80x32 in the scale2 atlas, so k cancels out and both
        // expect the same coordinates: u 29/40 = 0.725 at the bottom left and 35/40 = 0.875 at the
        // top left. In an unturned quad those two would be equal; here going up the picture moves
        // along u, and going across it moves along v.
        const engine::Quad quad = sprite->getQuad();
        EXPECT_FLOAT_EQ(quad.bl.u * 40.0f * k, 29.0f * k) << "the picture's left edge runs along the stored top";
        EXPECT_FLOAT_EQ(quad.tl.u * 40.0f * k, 35.0f * k);
        EXPECT_FLOAT_EQ(quad.br.v * 16.0f * k, 10.0f * k);
    }
    engine::Texture2D::setContentScaleFactor(before);
}

TEST_F(EngineFactoryTest, PicturesMissingFromTheAtlasesComeFromTheSpriteFrameCacheOrStayEmpty) {
    auto factory = armnode_test::makeHeroFactory();
    engine::Texture2D* texture = factory->getTextureAtlasTexture("hero");
    // This frame's name has an extension and the next one's has none, while the displays are
    // called plain "wing" and "tail". Both forms of the name must therefore be found.
    engine::SpriteFrameCache::getInstance()->addSpriteFrame(
        engine::SpriteFrame::createWithTexture(texture, engine::Rect(0, 80, 16, 8)), "wing.png");
    engine::SpriteFrameCache::getInstance()->addSpriteFrame(
        engine::SpriteFrame::createWithTexture(texture, engine::Rect(16, 80, 16, 12)), "tail");
    const std::string xml = R"(<skeleton name="bird"><armature name="bird">
        <bone name="root"/><slot name="wing" bone="root"/><slot name="tail" bone="root"/>
        <slot name="beak" bone="root"/>
        <skin><slot name="wing"><display name="wing" pivotX="8" pivotY="8"/></slot>
              <slot name="tail"><display name="tail"/></slot>
              <slot name="beak"><display name="beak"/></slot></skin>
        </armature></skeleton>)";
    factory->addSkeletonData(skeleton_test::parse(xml, 1.0f, "bird.xml"));
    skeleton_test::LogCapture log;
    ArmatureNode* node = factory->buildArmatureNode("bird");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(spriteOf(node, "wing")->getTextureRect(), engine::Rect(0, 80, 16, 8));
    // Pivot (8, 8) in a 16x8 picture, measured down from the top: 8/16 = 0.5 across and 1 - 8/8 =
    // 0 up.
    EXPECT_EQ(spriteOf(node, "wing")->getAnchorPoint(), engine::Vec2(0.5f, 0.0f));
    EXPECT_EQ(spriteOf(node, "tail")->getTextureRect(), engine::Rect(16, 80, 16, 12));
    // An empty entry keeps the display index; the slot shows nothing.
    skeleton::Slot* beak = node->getArmature()->getSlot("beak");
    // The missing picture still counts as a display, so the indices of a slot's other displays
    // would not shift.
    EXPECT_EQ(beak->getDisplayCount(), 1u);
    EXPECT_EQ(beak->getDisplay(), nullptr);
    EXPECT_TRUE(log.contains("no atlas region or sprite frame named 'beak'")) << log.all();
}

TEST_F(EngineFactoryTest, SlotBlendModesBecomeBlendFunctionsOfTheirSprites) {
    auto factory = armnode_test::makeHeroFactory();
    // All four slots show the same region, so only the blend attribute can make their results
    // differ.
    const std::string xml = R"(<skeleton name="glow"><armature name="glow"><bone name="root"/>
        <slot name="a" bone="root" blend="add"/><slot name="b" bone="root" blend="multiply"/>
        <slot name="c" bone="root" blend="screen"/><slot name="d" bone="root"/>
        <skin><slot name="a"><display name="blade"/></slot><slot name="b"><display name="blade"/></slot>
              <slot name="c"><display name="blade"/></slot><slot name="d"><display name="blade"/></slot></skin>
        </armature></skeleton>)";
    factory->addSkeletonData(skeleton_test::parse(xml, 1.0f, "glow.xml"));
    ArmatureNode* node = factory->buildArmatureNode("glow");
    // The functions suit premultiplied colours. For an opaque 0.5 over 0.5, add gives 1, multiply
    // 0.5 * 0.5 = 0.25, and screen 0.5 + 0.5 * (1 - 0.5) = 0.75. A slot without the attribute gets
    // plain premultiplied alpha.
    const struct {
        const char* slot;
        engine::BlendFunc blend;
    } cases[] = {{"a", {GL_ONE, GL_ONE}},
                 {"b", {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA}},
                 {"c", {GL_ONE, GL_ONE_MINUS_SRC_COLOR}},
                 {"d", engine::BlendFunc::ALPHA_PREMULTIPLIED}};
    for (const auto& c : cases) {
        EXPECT_EQ(spriteOf(node, c.slot)->getBlendFunc(), c.blend) << c.slot;
    }
}

TEST_F(EngineFactoryTest, BuildingAMissingArmatureGivesNoNode) {
    auto factory = armnode_test::makeHeroFactory();
    skeleton_test::LogCapture log;
    EXPECT_EQ(factory->buildArmatureNode("dragon"), nullptr);
    // Here the armature name is known but the skeleton name is not; the lookup must not fall back
    // to the hero skeleton that is loaded.
    EXPECT_EQ(factory->buildArmatureNode("hero", "elsewhere"), nullptr);
    EXPECT_TRUE(log.contains("no armature 'dragon'")) << log.all();
}

TEST_F(EngineFactoryTest, ANodeIsPosedAtSetupWhenBuilt) {
    auto factory = armnode_test::makeHeroFactory();
    ArmatureNode* node = factory->buildArmatureNode("hero");
    // Read straight after the build, with no update in between, so the pose can only come from the
    // build itself.
    const engine::AffineTransform head = node->getArmature()->getSlot("head")->getWorldTransform();
    EXPECT_NEAR(head.ty, 90.0f, 1e-4f);
}

TEST_F(EngineFactoryTest, DisplaysOfOneRegionInABuildShareItsFrame) {
    auto factory = armnode_test::makeHeroFactory();
    // Slots a and b show one region with different pivots, and c shows another. This separates
    // what is shared per region from what belongs to each display.
    const std::string xml = "<skeleton name=\"twins\"><armature name=\"twins\"><bone name=\"root\"/>"
                            "<slot name=\"a\" bone=\"root\"/><slot name=\"b\" bone=\"root\"/>"
                            "<slot name=\"c\" bone=\"root\"/><skin>"
                            "<slot name=\"a\"><display name=\"body\" pivotX=\"30\" pivotY=\"40\"/></slot>"
                            "<slot name=\"b\"><display name=\"body\" pivotX=\"0\" pivotY=\"0\"/></slot>"
                            "<slot name=\"c\"><display name=\"arm\"/></slot></skin></armature></skeleton>";
    ASSERT_TRUE(factory->addSkeletonData(skeleton::parseSkeletonData(xml.data(), xml.size(), "twins.xml"), "twins"));
    // The first node is retained because its frame is compared with the second build's at the end;
    // a freed frame's address could be reused.
    engine::RefPtr<ArmatureNode> first(factory->buildArmatureNode("twins", "twins"));
    engine::Sprite* a = spriteOf(first.get(), "a");
    engine::Sprite* b = spriteOf(first.get(), "b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getSpriteFrame(), b->getSpriteFrame());
    EXPECT_NE(a->getSpriteFrame(), spriteOf(first.get(), "c")->getSpriteFrame());
    // Each sprite keeps its own anchor and picture.
    EXPECT_EQ(a->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
    // A pivot at the top-left corner becomes (0, 1), as anchors count upwards. It differs from a's
    // although both sprites use one frame, so the anchor cannot be stored in the shared frame.
    EXPECT_EQ(b->getAnchorPoint(), engine::Vec2(0.0f, 1.0f));
    EXPECT_EQ(b->getTextureRect(), engine::Rect(0, 0, 60, 80));
    EXPECT_EQ(spriteOf(first.get(), "c")->getTextureRect(), engine::Rect(60, 0, 20, 8));

    // The next build makes its own frames.
    ArmatureNode* second = factory->buildArmatureNode("twins", "twins");
    // Frames are shared within one build only, which lets a later build pick up a texture replaced
    // in the cache.
    EXPECT_NE(spriteOf(second, "a")->getSpriteFrame(), a->getSpriteFrame());
    EXPECT_EQ(spriteOf(second, "a")->getSpriteFrame(), spriteOf(second, "b")->getSpriteFrame());
}

} // namespace
