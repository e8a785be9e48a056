/*
 * Checks how armatures are built and changed at run time, and how the data manager loads and drops
 * the files behind them. The first fixture mostly takes the small armature from show() and reads
 * back bones, displays and world transforms after adding, swapping or removing parts. The second
 * writes XML files into a temporary folder and loads them through the shared manager, directly or
 * queued. Expected positions go back to one setup pose: body at (10, 0), arm at (10, 20), eye at
 * (15, 20).
 */
#include "ArmatureTestSupport.h"

#include "engine/files/FileUtils.h"
#include "engine/particles/ParticleSystem.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using armature_test::kSmallFile;
using armature_test::read;

class ArmatureTest : public armature_test::ArmatureTestBase {};

TEST_F(ArmatureTest, BuildsBonesInTheSetupPoseWithTheirDisplays) {
    auto armature = show();
    ASSERT_EQ(armature->getBones().size(), 3u);
    armature::Bone* eye = armature->getBone("eye");
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->getParentBone(), armature->getBone("arm"));
    EXPECT_EQ(armature->getBone("body")->getParentBone(), nullptr);
    EXPECT_EQ(eye->getDisplayCount(), 2u);
    EXPECT_EQ(eye->getCurrentDisplayIndex(), 0);
    // Offsets add up along the chain: the body's 10 and the eye's 5 give x 15, and the arm brings
    // y 20.
    EXPECT_FLOAT_EQ(eye->getWorldTransform().tx, 15.0f);
    EXPECT_FLOAT_EQ(eye->getWorldTransform().ty, 20.0f);
    EXPECT_EQ(armature->getBone("nose"), nullptr);
    // An empty id means that no movement has been started.
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "");
}

TEST_F(ArmatureTest, TheBoundingBoxCoversTheShownPicturesAndIgnoresMissingOnes) {
    auto armature = show();
    // body 16×16 centred on (10, 0); arm 8×16 on (10, 20); eye 4×4 on (15, 20).
    const engine::Rect box = armature->getArmatureBoundingBox();
    // The body gives the left edge, 10 - 8 = 2, the right one, 10 + 8 = 18, and the bottom, 0 - 8
    // = -8; the arm gives the top, 20 + 8 = 28. The eye spans x 13 to 17 and y 18 to 22, so it
    // adds nothing.
    EXPECT_FLOAT_EQ(box.getMinX(), 2.0f);
    EXPECT_FLOAT_EQ(box.getMinY(), -8.0f);
    EXPECT_FLOAT_EQ(box.getMaxX(), 18.0f);
    EXPECT_FLOAT_EQ(box.getMaxY(), 28.0f);
    armature->setPosition(100, 50);
    // This box is in the parent's space, so the position counts: 2 + 100 = 102.
    EXPECT_FLOAT_EQ(armature->getBoundingBox().getMinX(), 102.0f);

    engine::SpriteFrameCache::destroyInstance(); // no pictures at all now
    // Built after the cache is gone, so its displays find no frames; the box must come out empty.
    auto bare = show();
    EXPECT_FLOAT_EQ(bare->getArmatureBoundingBox().size.width, 0.0f);
    EXPECT_FLOAT_EQ(bare->getArmatureBoundingBox().size.height, 0.0f);
}

TEST_F(ArmatureTest, DisplaysAreAddedReplacedAndSwitched) {
    auto armature = show();
    armature::Bone* body = armature->getBone("body");
    armature::DisplayData picture;
    picture.name = "t_eye.png";
    // The body starts with one display. addDisplay() returns the index really used: 1 equals the
    // count and appends, 7 is pulled back to 2, and 0 overwrites, so three remain.
    EXPECT_EQ(body->addDisplay(picture, 1), 1); // appended
    EXPECT_EQ(body->addDisplay(picture, 7), 2); // past the end: appended
    // The same struct is reused under a new name. Display 1 still reads t_eye.png below, so the
    // bone must keep its own copy.
    picture.name = "t_arm.png";
    EXPECT_EQ(body->addDisplay(picture, 0), 0); // replaced
    EXPECT_EQ(body->getDisplayCount(), 3u);
    EXPECT_EQ(body->getDisplayData(0)->name, "t_arm.png");
    EXPECT_TRUE(body->changeDisplayWithIndex(1, false));
    EXPECT_EQ(body->getCurrentDisplayData()->name, "t_eye.png");
    // Three displays end at index 2, so 3 is refused, while -1 is a valid choice that shows
    // nothing.
    EXPECT_FALSE(body->changeDisplayWithIndex(3, false));
    EXPECT_TRUE(body->changeDisplayWithIndex(-1, false));
    EXPECT_EQ(body->getDisplayRenderNode(), nullptr);
}

TEST_F(ArmatureTest, BonesAddedAtRunTimeAndRemovedWithTheirChildren) {
    auto armature = show();
    // The RefPtr keeps the hat alive after the armature lets go of it, so it can still be
    // questioned below.
    engine::RefPtr<armature::Bone> hat(armature::Bone::create("hat"));
    armature::BoneTransform up;
    up.y = 10.0f;
    hat->setSetupTransform(up);
    EXPECT_FALSE(armature->addBone(hat.get(), "tail")); // no such parent
    ASSERT_TRUE(armature->addBone(hat.get(), "arm"));
    EXPECT_FALSE(armature->addBone(hat.get(), "arm")); // already in an armature
    // A second, unattached bone is needed: the hat itself would be refused for already having an
    // armature, whatever its name.
    engine::RefPtr<armature::Bone> other(armature::Bone::create("hat"));
    EXPECT_FALSE(armature->addBone(other.get(), "")); // the name is taken
    EXPECT_EQ(hat->getArmature(), armature.get());
    // The step places the new bone: the arm's y 20 plus its own 10 gives 30.
    frames(1);
    EXPECT_FLOAT_EQ(hat->getWorldTransform().ty, 30.0f);

    // Movements still reach the authored bones after the bone list changed.
    ASSERT_TRUE(armature->removeBone(armature->getBone("arm"), true));
    // Passing true took the children along, so the eye and the hat left with the arm.
    EXPECT_EQ(armature->getBone("eye"), nullptr);
    EXPECT_EQ(armature->getBone("hat"), nullptr);
    EXPECT_EQ(hat->getArmature(), nullptr);
    ASSERT_TRUE(armature->getAnimation()->play("walk", 0, 1));
    frames(10);
    EXPECT_NEAR(armature->getBone("body")->getWorldTransform().tx, 30.0f, 1e-3f);
    EXPECT_FALSE(armature->removeBone(hat.get(), true));
}

TEST_F(ArmatureTest, RemovingABoneAloneHangsItsChildrenFromItsParent) {
    auto armature = show();
    // Passing false hands the eye to the arm's parent. It keeps its own offset, so x is 10 + 5 =
    // 15, while y drops to 0 because the arm's 20 is gone.
    ASSERT_TRUE(armature->removeBone(armature->getBone("arm"), false));
    armature::Bone* eye = armature->getBone("eye");
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->getParentBone(), armature->getBone("body"));
    EXPECT_FLOAT_EQ(eye->getWorldTransform().tx, 15.0f);
    EXPECT_FLOAT_EQ(eye->getWorldTransform().ty, 0.0f);
}

TEST_F(ArmatureTest, ArmaturesNamingThemselvesStopNestingAtALimit) {
    testing_support::TempDir folder("armature");
    {
        // The inner scope closes the stream, so the text is written out before the manager reads
        // it.
        std::ofstream out(folder.path() / "loop.xml");
        out << "<legacyArmatures version=\"1\"><armature name=\"loop\"><bone name=\"b\">"
               "<display type=\"armature\" name=\"loop\"/></bone></armature></legacyArmatures>";
    }
    testing_support::LogCapture log;
    armature::ArmatureDataManager* manager = armature::ArmatureDataManager::getInstance();
    ASSERT_TRUE(manager->addArmatureFileInfo((folder.path() / "loop.xml").string()));
    engine::RefPtr<armature::Armature> outer(armature::Armature::create("loop"));
    ASSERT_TRUE(outer);
    int depth = 0;
    // Follows the display nodes inwards. dynamic_cast gives null for a null or different node,
    // which ends the walk, so the static_cast in the step meets a node already known to be an
    // armature.
    for (engine::Node* node = outer->getBone("b")->getDisplayRenderNode(); dynamic_cast<armature::Armature*>(node);
         node = static_cast<armature::Armature*>(node)->getBone("b")->getDisplayRenderNode()) {
        ++depth;
    }
    // outer itself is not counted: four armatures are nested inside it.
    EXPECT_EQ(depth, 4);
    EXPECT_TRUE(log.contains("nested more than 4 deep")) << log.text();
}

TEST_F(ArmatureTest, ABoneIgnoringMovementsKeepsItsSetupPose) {
    auto armature = show();
    armature->getBone("body")->setColor(engine::Color3B(255, 0, 0));
    EXPECT_EQ(armature->getBone("body")->getColor(), engine::Color3B(255, 0, 0));
    armature::Bone* hidden = armature->getBone("arm");
    hidden->setIgnoreMovementBoneData(true);
    ASSERT_TRUE(armature->getAnimation()->play("wave", 0, 0));
    // By now wave would have turned the arm a quarter, bringing a, the cosine of the angle, to 0.
    // Despite the variable's name the arm is not hidden.
    frames(10);
    // A bone that ignores movements keeps its setup pose.
    EXPECT_FLOAT_EQ(hidden->getWorldTransform().a, 1.0f);
}

// --- the data manager ---------------------------------------------------------------------------------------------

class ArmatureDataManagerTest : public armature_test::ArmatureTestBase {
protected:
    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // when the path is returned.
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = (folder_.path() / name).string();
        std::ofstream(path) << text;
        return path;
    }
    armature::ArmatureDataManager* manager() { return armature::ArmatureDataManager::getInstance(); }
    testing_support::TempDir folder_{"armature"};
};

TEST_F(ArmatureDataManagerTest, LoadsFilesAndForgetsThemByFile) {
    const std::string small = write("small.xml", kSmallFile);
    // The name must be unknown before loading, or the later success would prove nothing.
    EXPECT_EQ(armature::Armature::create("small"), nullptr);
    ASSERT_TRUE(manager()->addArmatureFileInfo(small));
    EXPECT_TRUE(manager()->addArmatureFileInfo(small)); // already there
    EXPECT_TRUE(manager()->isArmatureFileLoaded(small));
    EXPECT_NE(manager()->getArmatureData("small"), nullptr);
    EXPECT_NE(manager()->getAnimationData("small"), nullptr);
    // The second argument is the index of a movement to start at once; 1 is walk.
    engine::RefPtr<armature::Armature> built(armature::Armature::create("small", 1));
    ASSERT_TRUE(built);
    EXPECT_EQ(built->getAnimation()->getCurrentMovementID(), "walk");

    manager()->removeArmatureFileInfo(small);
    EXPECT_FALSE(manager()->isArmatureFileLoaded(small));
    EXPECT_EQ(manager()->getArmatureData("small"), nullptr);
    // What was built keeps its data.
    frames(3);
    // Removing a file ends the lookup by name, but an armature already built holds on to its data.
    EXPECT_EQ(built->getArmatureData()->name, "small");
}

TEST_F(ArmatureDataManagerTest, AStartIndexOutsideTheMovementsLeavesTheSetupPose) {
    ASSERT_TRUE(manager()->addArmatureFileInfo(write("small.xml", kSmallFile)));
    testing_support::LogCapture log;
    // Valid indexes are 0 to 2. With 3 the armature is still created, but no movement starts and
    // one warning is logged.
    engine::RefPtr<armature::Armature> built(armature::Armature::create("small", 3));
    ASSERT_TRUE(built);
    EXPECT_EQ(built->getAnimation()->getCurrentMovementID(), "");
    EXPECT_EQ(log.count(engine::LogLevel::Warning), 1u) << log.text();
}

TEST_F(ArmatureDataManagerTest, MissingAndMalformedFilesLoadNothingWithOneLine) {
    // The first file exists but is cut off; the second is never written. Both must fail alike,
    // with a warning that gives the full path.
    for (const std::string& file :
         {write("broken.xml", "<legacyArmatures version=\"1\"><armature"), (folder_.path() / "absent.xml").string()}) {
        SCOPED_TRACE(file);
        testing_support::LogCapture log;
        EXPECT_FALSE(manager()->addArmatureFileInfo(file));
        EXPECT_FALSE(manager()->isArmatureFileLoaded(file));
        const auto lines = log.lines(engine::LogLevel::Warning);
        ASSERT_EQ(lines.size(), 1u) << log.text();
        EXPECT_NE(lines[0].find(file), std::string::npos) << lines[0];
    }
    EXPECT_TRUE(manager()->getLoadedFiles().empty());
}

TEST_F(ArmatureDataManagerTest, TheFirstFileOfANameWinsAndTheOtherComesBackWhenItGoes) {
    const std::string first = write("first.xml", kSmallFile);
    std::string text = kSmallFile;
    // Swaps the first match, the body's setup x, for a text of the same six characters. If
    // kSmallFile ever loses it, find() returns npos and replace() throws, so the test cannot pass
    // unnoticed.
    text.replace(text.find("x=\"10\""), 6, "x=\"77\"");
    const std::string second = write("second.xml", text);
    ASSERT_TRUE(manager()->addArmatureFileInfo(first));
    ASSERT_TRUE(manager()->addArmatureFileInfo(second));
    EXPECT_FLOAT_EQ(manager()->getArmatureData("small")->bones[0].pose.x, 10.0f);
    manager()->removeArmatureFileInfo(first);
    ASSERT_NE(manager()->getArmatureData("small"), nullptr);
    // The second file was kept behind the first, so its data answers without another load.
    EXPECT_FLOAT_EQ(manager()->getArmatureData("small")->bones[0].pose.x, 77.0f);
}

TEST_F(ArmatureDataManagerTest, AsynchronousLoadsArriveOnePerFrameInOrder) {
    const std::string small = write("small.xml", kSmallFile);
    const std::string broken = write("broken.xml", "<nope/>");
    std::vector<std::string> heard;
    auto callback = [&](const std::string& file, bool loaded) {
        // Keeps the part after the last slash, so the temporary folder stays out of the
        // comparison.
        heard.push_back(file.substr(file.rfind('/') + 1) + (loaded ? " loaded" : " failed"));
    };
    // Its address alone serves as the tag for cancelling.
    int target = 0;
    manager()->addArmatureFileInfoAsync(broken, callback, &target);
    manager()->addArmatureFileInfoAsync(small, callback, &target);
    manager()->addArmatureFileInfoAsync(small, callback, nullptr);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(manager()->getAsyncLoadCount(), 3u);
    frames(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"broken.xml failed"}));
    // A null target clears the whole queue, the load tagged with &target included, so the next
    // three steps bring no callback.
    manager()->cancelAsyncLoads(nullptr); // everything still queued
    frames(3);
    EXPECT_EQ(heard.size(), 1u);

    manager()->addArmatureFileInfoAsync(small, callback, &target);
    manager()->addArmatureFileInfoAsync(small, callback, nullptr);
    // Drops just the request tagged with target; the untagged one for the same file stays and
    // loads.
    manager()->cancelAsyncLoads(&target);
    frames(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"broken.xml failed", "small.xml loaded"}));
}

TEST_F(ArmatureDataManagerTest, SheetsLoadedForAFileGoWithIt) {
    const std::string small = write("small.xml", kSmallFile);
    ASSERT_TRUE(manager()->addArmatureFileInfo(small));
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(std::string(PELORIN_ASSETS_DIR) + "/");
    const std::string sheet = "HDRes/armAnimations/anichifan/oldAnimation/chifan_mao.plist";
    // The third argument ties the sheet to the armature file, so removing that file drops the
    // frames too.
    ASSERT_TRUE(manager()->addSpriteFrameFromFile(sheet, "", small));
    EXPECT_NE(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("chifan_mao_head.png"), nullptr);
    manager()->removeArmatureFileInfo(small);
    EXPECT_EQ(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("chifan_mao_head.png"), nullptr);
    testing_support::LogCapture log;
    EXPECT_FALSE(manager()->addSpriteFrameFromFile("HDRes/none.plist", ""));
    // Counts the warnings that carry this tag, so other lines in the log do not matter.
    EXPECT_EQ(log.count(engine::LogLevel::Warning, "[armature]"), 1u) << log.text();
    // Drops the resource root set above, which would otherwise carry over into later tests.
    engine::FileUtils::destroyInstance();
}

} // namespace
