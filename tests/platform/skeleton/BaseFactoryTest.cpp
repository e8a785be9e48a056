/*
 * Checks how a factory turns parsed skeleton data into armatures and how it keeps data and atlases
 * by name. Tests add data directly or load it from a file, build an armature by name, and inspect
 * its slots, displays and movements. Failures are observed through a LogCapture, which has to
 * exist before the call whose message it should catch.
 */
#include "SkeletonTestSupport.h"

#include "engine/files/FileUtils.h"
#include "skeleton/TextureAtlasParser.h"

#include <gtest/gtest.h>

namespace {

using namespace skeleton;
using namespace skeleton_test;

// The slot list is in draw order, back to front. A slot may list several displays; the selected
// one is what getDisplay returns, while getDisplayEntry also reaches the others.
TEST(BaseFactoryTest, BuildsSlotsWithDisplaysFromTheChosenSkin) {
    HeroFixture hero;
    Armature* armature = hero.build();
    ASSERT_TRUE(armature);
    EXPECT_EQ(armature->getName(), "hero");
    std::vector<std::string> order;
    for (const auto& slot : armature->getSlots()) {
        order.push_back(slot->getName());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"body", "arm", "head", "mouth", "propeller"}));
    Slot* mouth = armature->getSlot("mouth");
    ASSERT_EQ(mouth->getDisplayCount(), 2u);
    EXPECT_EQ(mouth->getDisplay()->getName(), "mouth_closed");
    EXPECT_EQ(mouth->getDisplayEntry(1)->node->getName(), "mouth_open");
    EXPECT_EQ(mouth->getDisplayEntry(1)->data->name, "mouth_open");
    Slot* propeller = armature->getSlot("propeller");
    ASSERT_TRUE(propeller->getChildArmature());
    EXPECT_EQ(propeller->getChildArmature()->getName(), "propeller");
    // A child armature is reached through getChildArmature and not as a display node, so
    // getDisplay is null although the slot is in use.
    EXPECT_EQ(propeller->getDisplay(), nullptr);
    EXPECT_FALSE(propeller->getDisplayEntry(1)->node) << "engine-node entries are filled at run time";

    Armature* party = hero.build("hero", "party");
    EXPECT_EQ(party->getSlot("head")->getDisplay()->getName(), "head_party");
    EXPECT_EQ(party->getSlot("body")->getDisplay()->getName(), "body") << "unlisted slots keep the default skin";
}

TEST(BaseFactoryTest, MissingArmatureSkinOrDataIsLogged) {
    HeroFixture hero;
    LogCapture logs;
    EXPECT_EQ(hero.factory.buildArmature("villain"), nullptr);
    EXPECT_TRUE(logs.contains("no armature 'villain'"));
    // The armature name exists but the data name does not, which yields null. A missing skin is
    // milder: the armature is still built, with the default skin's pictures, and the problem is
    // logged.
    EXPECT_EQ(hero.factory.buildArmature("hero", "other"), nullptr);
    Armature* armature = hero.factory.buildArmature("hero", "hero", "winter");
    ASSERT_TRUE(armature);
    EXPECT_TRUE(logs.contains("no skin 'winter'"));
    EXPECT_EQ(armature->getSlot("head")->getDisplay()->getName(), "head");
}

TEST(BaseFactoryTest, MovementsOfAnotherArmatureDriveBonesOfTheSameName) {
    HeroFixture hero;
    // The bones come from the propeller and the movements from the hero armature named last, hence
    // the count of five. Movement tracks find their bones by name, so fly_in lifts the propeller's
    // own root to 200.
    engine::RefPtr<Armature> armature = hero.factory.buildArmature("propeller", "hero", "", "hero");
    ASSERT_TRUE(armature);
    EXPECT_EQ(armature->getAnimation().getAnimationCount(), 5u);
    armature->getAnimation().gotoAndPlay("fly_in", 0.0f);
    armature->advanceTime(0.0f);
    EXPECT_FLOAT_EQ(armature->getBone("root")->getLocalTransform().y, 200.0f);
}

// The slot displays the armature that contains it, so building would recurse without end. The
// factory stops at a depth limit and logs it, and the outer armature must still be usable and able
// to advance.
TEST(BaseFactoryTest, ArmatureThatShowsItselfStopsNesting) {
    const char* xml = R"(<skeleton><armature name="loop"><bone name="r"/><slot name="s" bone="r"/>
        <skin><slot name="s"><display type="armature" name="loop"/></slot></skin></armature></skeleton>)";
    engine::PoolManager::ScopedPool pool;
    TestFactory factory;
    factory.addSkeletonData(parse(xml), "s");
    LogCapture logs;
    engine::RefPtr<Armature> armature = factory.buildArmature("loop");
    ASSERT_TRUE(armature);
    EXPECT_TRUE(logs.contains("nests too deep"));
    armature->advanceTime(0.1f);
}

TEST(BaseFactoryTest, KeepsDataAndAtlasesByNameAndArmaturesOutliveRemoval) {
    engine::PoolManager::ScopedPool pool;
    TestFactory factory;
    LogCapture logs;
    auto data = parse(readFixture("hero.xml"));
    EXPECT_TRUE(factory.addSkeletonData(data));
    EXPECT_EQ(factory.getSkeletonData("hero"), data) << "named after the data";
    EXPECT_FALSE(factory.addSkeletonData(data)) << "name in use";
    EXPECT_FALSE(factory.addSkeletonData(nullptr, "x"));
    EXPECT_TRUE(logs.contains("already loaded"));

    const std::string atlasXml = readFixture("hero_atlas.xml");
    EXPECT_TRUE(factory.addTextureAtlas(parseTextureAtlas(atlasXml.data(), atlasXml.size(), "a.xml")));
    std::shared_ptr<const TextureAtlasData> found;
    // The third argument receives shared ownership of the atlas in which the region was found.
    // Giving an atlas name restricts the search to that atlas, so "other" finds nothing.
    ASSERT_TRUE(factory.findTextureRegion("mouth_open", "", &found));
    EXPECT_EQ(found->name, "hero");
    EXPECT_EQ(factory.findTextureRegion("mouth_open", "other"), nullptr);

    engine::RefPtr<Armature> armature = factory.buildArmature("hero");
    EXPECT_TRUE(factory.removeSkeletonData("hero"));
    EXPECT_FALSE(factory.removeSkeletonData("hero"));
    EXPECT_TRUE(factory.removeTextureAtlas("hero"));
    // The factory has dropped the data and this releases the test's own reference, so playing on
    // works only if the armature holds one too.
    data.reset();
    armature->getAnimation().gotoAndPlay("idle");
    armature->advanceTime(0.5f); // its data is still alive through the armature
    EXPECT_EQ(armature->getSkeletonData()->name, "hero");
}

TEST(BaseFactoryTest, LoadsFilesThroughFileUtils) {
    engine::PoolManager::ScopedPool pool;
    TestFactory factory;
    auto data = factory.loadSkeletonData(fixturePath("hero.xml"), "hero");
    ASSERT_TRUE(data);
    // Returning the very same pointer shows that a name already loaded is answered from the
    // factory's store and not parsed into a second copy.
    EXPECT_EQ(factory.loadSkeletonData(fixturePath("hero.xml"), "hero"), data) << "loaded once";
    EXPECT_TRUE(factory.loadTextureAtlas(fixturePath("hero_atlas.xml")));
    LogCapture logs;
    EXPECT_EQ(factory.loadSkeletonData(fixturePath("missing.xml")), nullptr);
    EXPECT_TRUE(logs.contains("cannot read skeleton file"));
}

} // namespace
