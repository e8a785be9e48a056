// Atlases as packing tools write them (regions stored turned and trimmed, a picture packed at twice the size with
// its scale, Windows line ends, a byte-order mark), drawn headless by an armature node: every region shows the
// picture upright, pixel for pixel.

#include "platform/skeleton/SkeletonTestSupport.h"

#include "skeleton/ArmatureNode.h"
#include "skeleton/EngineFactory.h"
#include "support/PackedPicture.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

namespace {

namespace packed = testing_support::packed;

// One slot a region, each anchored at its picture's bottom-left corner (pivots from the top-left, y down).
const char* const kSkeleton = R"(<skeleton name="flags" frameRate="24"><armature name="flags">
    <bone name="root"/>
    <bone name="b0" parent="root" x="1" y="2"/><bone name="b1" parent="root" x="17" y="2"/>
    <bone name="b2" parent="root" x="33" y="2"/><bone name="b3" parent="root" x="49" y="2"/>
    <slot name="s0" bone="b0"/><slot name="s1" bone="b1"/><slot name="s2" bone="b2"/><slot name="s3" bone="b3"/>
    <skin>
      <slot name="s0"><display name="flag" pivotX="0" pivotY="6"/></slot>
      <slot name="s1"><display name="flag_turned" pivotX="0" pivotY="6"/></slot>
      <slot name="s2"><display name="flag_trimmed" pivotX="0" pivotY="10"/></slot>
      <slot name="s3"><display name="flag_turned_trimmed" pivotX="0" pivotY="10"/></slot>
    </skin></armature></skeleton>)";

TEST(AtlasVariantsScreenshotTest, TurnedTrimmedAndScaledRegionsDrawUpright) {
    constexpr int kStep = 16;
    for (const char* file :
         {"packed_atlas.xml", "packed_atlas_crlf.xml", "packed_atlas_bom.xml", "packed_atlas_scale2.xml"}) {
        SCOPED_TRACE(file);
        testing_support::Screenshot shot(kStep * 4, 14);
        PELORIN_REQUIRE_SCREENSHOT(shot);
        skeleton::EngineFactory factory;
        factory.addSkeletonData(skeleton_test::parse(kSkeleton, 1.0f, "flags.xml"), "flags");
        ASSERT_TRUE(factory.loadTextureAtlas(skeleton_test::fixturePath(file), "packed"));
        engine::Texture2D* texture = factory.getTextureAtlasTexture("packed");
        ASSERT_NE(texture, nullptr);
        texture->setAliasTexParameters();
        skeleton::ArmatureNode* node = factory.buildArmatureNode("flags", "flags", "", "", "packed");
        ASSERT_NE(node, nullptr);
        shot.scene()->addChild(node);
        const engine::Image image = shot.capture();
        ASSERT_FALSE(image.isEmpty());
        for (int i = 0; i < 4; ++i) {
            const bool trimmed = i >= 2;
            const int left = kStep * i + 1 + (trimmed ? packed::kTrimLeft : 0);
            const int bottom = 2 + (trimmed ? packed::kTrimBottom : 0);
            EXPECT_TRUE(packed::showsFlagAt(image, left, bottom)) << "slot s" << i;
            EXPECT_TRUE(packed::onlyFlagInBox(image, kStep * i, 0, kStep, 14, left, bottom, 0x000000FFu))
                << "slot s" << i;
        }
        EXPECT_EQ(shot.renderer()->getDrawCalls(), 1u);
    }
}

} // namespace
