// The loading scene's legacy lists: the legacy-engine armature files of the module being opened load after the
// skeletal data and count in the progress; files kept for a module are dropped from the legacy data manager by the
// rules that drop the skeletal ones.
#include "LoadingTestSupport.h"

#include "armature/ArmatureDataManager.h"
#include "engine/label/Label.h"
#include "scenes/KWLoadingScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using loadingtest::kAssets;
namespace fs = std::filesystem;

// Relative to a resource root: the tests put kAssets or package() in front to copy or write the
// file, and pass it bare to the data manager.
const std::string kCatXml = "armAnimations/anichifan/oldAnimation/chifan_mao.xml";

class KWLoadingSceneLegacyTest : public loadingtest::LoadingFixture {
protected:
    void SetUp() override {
        LoadingFixture::SetUp();
        // The legacy data manager is a singleton, so armatures loaded by an earlier test would
        // otherwise make the "not loaded yet" checks fail.
        armature::ArmatureDataManager::destroyInstance();
        // The host lists a folder's files as they are on disk, in name order.
        host_.on(loadingtest::kBaseApplication, "getFileList", "(Ljava/lang/String;)[Ljava/lang/String;",
                 [](const std::vector<host::Value>& args) {
                     std::vector<std::string> files;
                     std::error_code error;
                     // The overload with an error code makes a folder that does not exist yield an
                     // empty list instead of throwing inside the host call.
                     for (const auto& entry : fs::directory_iterator(args.at(0).asString(), error)) {
                         if (entry.is_regular_file()) {
                             files.push_back(entry.path().string());
                         }
                     }
                     // Directory iteration has no defined order; sorting makes the load lists the
                     // same on each machine.
                     std::sort(files.begin(), files.end());
                     return host::Value(files);
                 });
    }
    void TearDown() override {
        armature::ArmatureDataManager::destroyInstance();
        LoadingFixture::TearDown();
    }

    KWLoadingScene* open(int cur, int target, const std::string& name) {
        KWLoadingScene* scene = KWLoadingScene::create(false, INTERFACE_TYPE_568);
        // The module data is set before the scene runs, since the load lists are made from the two
        // module types and the name.
        scene->setModuleData(cur, target, name, 0, false);
        director_->runScene(scene);
        return scene;
    }
    static armature::ArmatureDataManager* legacy() { return armature::ArmatureDataManager::getInstance(); }
};

TEST_F(KWLoadingSceneLegacyTest, AModuleWithLegacyArmaturesLoadsThemAfterTheSkeletalData) {
    KWLoadingScene* scene = open(1, 2, "chifan");
    const KWLoadingModuleData& d = KWLoadingModuleData::shared();
    ASSERT_EQ(d.loadLegacy.size(), 1u);
    EXPECT_NE(d.loadLegacy[0].find("chifan_mao.xml"), std::string::npos);
    // The sheet belonging to the legacy armature goes into the ordinary sheet list, so it is not
    // part of loadLegacy.
    EXPECT_TRUE(std::any_of(d.loadSheets.begin(), d.loadSheets.end(),
                            [](const std::string& s) { return s.find("chifan_mao.plist") != std::string::npos; }));
    // Listing the file does not load it; the armature is absent until the scene has been stepped.
    EXPECT_EQ(legacy()->getArmatureData("chifan_mao"), nullptr);
    ASSERT_TRUE(stepUntil([&] { return scene->isLoadDone(); }, 30.0f)) << log_.text();
    EXPECT_NE(legacy()->getArmatureData("chifan_mao"), nullptr);
    EXPECT_EQ(scene->getLoadedCount(), scene->getTotalCount());
    EXPECT_EQ(scene->getProgressLabel()->getString(), "100%");
    EXPECT_NE(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("chifan_mao_head.png"), nullptr);
}

TEST_F(KWLoadingSceneLegacyTest, LegacyFilesAloneStillLoadWhenTheFactoryHasNothingToDo) {
    startProcess(package());
    // Empty path lists leave the factory without skeletons or sheets from them, so the copied
    // legacy file is what remains to load.
    writeFile(package() + "common/pathList/anipel.txt",
              R"({"type": 0, "xml": {"new": [], "old": []}, "plist": {"hd": [], "low": []}})");
    copyFile(kAssets + kCatXml, package() + kCatXml);
    KWLoadingScene* scene = open(1, 2, "chifan");
    ASSERT_TRUE(stepUntil([&] { return scene->isLoadDone(); }, 30.0f)) << log_.text();
    // A total of 1 does not prove that the file was loaded, because a loading with nothing to do
    // also reports 1. The armature lookup below does.
    EXPECT_EQ(scene->getTotalCount(), 1);
    EXPECT_NE(legacy()->getArmatureData("chifan_mao"), nullptr);
}

TEST_F(KWLoadingSceneLegacyTest, AFailedLegacyFileStillEndsTheLoading) {
    startProcess(package());
    writeFile(package() + "common/pathList/anipel.txt",
              R"({"type": 0, "xml": {"new": [], "old": []}, "plist": {"hd": [], "low": []}})");
    // The root element is left open, so parsing fails. The file must still count as dealt with, or
    // the scene would wait for it until the 30 s limit.
    writeFile(package() + kCatXml, "<legacyArmatures version=\"1\">");
    KWLoadingScene* scene = open(1, 2, "chifan");
    ASSERT_TRUE(stepUntil([&] { return scene->isLoadDone(); }, 30.0f));
    EXPECT_EQ(legacy()->getArmatureData("chifan_mao"), nullptr);
    // Exactly one warning shows that the broken file is tried once and not again on later frames.
    EXPECT_EQ(log_.count(engine::LogLevel::Warning, "chifan_mao.xml line"), 1u) << log_.text();
}

TEST_F(KWLoadingSceneLegacyTest, KeptLegacyFilesAreDroppedByTheRulesOfTheKeptResources) {
    struct Case {
        int cur, target;
        bool dropped;
    };
    // 5 → 5 drops what the module kept; 5 → 1 releases the kept files on entering the main view; 1 → 5 keeps them.
    const Case cases[] = {{5, 5, true}, {5, 1, true}, {1, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cur) + " -> " + std::to_string(c.target));
        // Each case starts from a file that is really loaded and listed as kept, so a drop shows
        // both in the data manager and in the list.
        ASSERT_TRUE(legacy()->addArmatureFileInfo(kCatXml));
        KWLoadingModuleData::shared().keepLegacy = {kCatXml};
        open(c.cur, c.target, "m");
        frames(1);
        // The data manager and the keep list must agree: a file that leaves the list is unloaded,
        // and one that stays is still loaded.
        EXPECT_EQ(legacy()->isArmatureFileLoaded(kCatXml), !c.dropped);
        EXPECT_EQ(KWLoadingModuleData::shared().keepLegacy.empty(), c.dropped);
        EXPECT_TRUE(KWLoadingModuleData::shared().dropLegacy.empty());
        // The case that keeps the file leaves it loaded, so it is removed by hand to give each
        // case the same start.
        legacy()->removeArmatureFileInfo(kCatXml);
    }
}

} // namespace
