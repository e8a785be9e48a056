/*
 * Checks how ArmatureDataDeal turns a folder or a path list into resource paths, and how loading
 * spreads those paths over the skeletal factory and the legacy module. The tests write path lists
 * as JSON into a temporary package or fill the table from which the host answers folder listings,
 * then compare the returned paths, the folders the host was asked for and the log. The screen
 * resolution is switched through changeCurHDType and decides which sheets and which resource root
 * are used. The managers involved are process-wide singletons, so each test starts with new ones
 * after the file roots and host answers are set, and destroys them at its end.
 */
#include "resources/ArmatureDataDeal.h"

#include "armature/ArmatureDataManager.h"
#include "engine/base/Log.h"
#include "engine/base/RefArray.h"
#include "engine/base/RefString.h"
#include "engine/files/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "host/InProcessHost.h"
#include "resources/DBCCFactoryAsync.h"
#include "support/HeadlessDirector.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

namespace {

namespace fs = std::filesystem;

const char* const kBaseApplication = "com/pelorin/main/BaseApplication";
// The signature means one string in and an array of strings out. The host finds an operation by
// class, name and signature together, so the test that removes getFileList has to pass this same
// text.
const char* const kListSignature = "(Ljava/lang/String;)[Ljava/lang/String;";
using Paths = std::vector<std::string>;

// A temp package and sandbox, a host whose file listing answers from a table (folder -> paths) and records what
// it was asked, and a fresh resource manager and factory.
class ResourceListTest : public ::testing::Test {
protected:
    // The order matters: the old file utilities go first, then the roots and the host answers are
    // set, and only then is the shared manager created. Whatever it looks up from its creation on
    // thus comes from the temporary folders and not from a previous test.
    void SetUp() override {
        harness_ = std::make_unique<testing_support::HeadlessDirector>();
        fs::create_directories(root_.path() / "package");
        fs::create_directories(root_.path() / "sandbox");
        engine::FileUtils::destroyInstance();
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(package());
        engine::FileUtils::getInstance()->setWritablePath((root_.path() / "writable").string() + "/");
        host_.answer(kBaseApplication, "getSdcardPath", "()Ljava/lang/String;", host::Value(sandbox()));
        // Records the folder exactly as it was asked for, then answers from the table. A folder
        // without an entry gives an empty list, not a failure, so a test needs entries only for
        // the folders that hold something. The lock keeps calls from different threads apart.
        host_.on(kBaseApplication, "getFileList", kListSignature, [this](const std::vector<host::Value>& args) {
            std::lock_guard<std::mutex> lock(mutex_);
            asked_.push_back(args.at(0).asString());
            auto it = listings_.find(args.at(0).asString());
            return host::Value(it == listings_.end() ? Paths() : it->second);
        });
        ArmatureDataDeal::destroyShareDataDeal();
        DBCCFactoryAsync::destroyInstance();
        deal_ = ArmatureDataDeal::sharedDataDeal();
    }

    // The singletons are destroyed while the director still exists, and the harness goes last
    // because the scale reset above it still uses the director. The temporary folder is a member,
    // so it outlives all of this.
    void TearDown() override {
        DBCCFactoryAsync::destroyInstance();
        engine::SpriteFrameCache::destroyInstance();
        ArmatureDataDeal::destroyShareDataDeal();
        engine::FileUtils::destroyInstance();
        // The low-resolution profile sets a process-wide content scale; later tests expect the default.
        engine::Director::getInstance()->setContentScaleFactor(1.0f);
        harness_.reset();
    }

    // Both roots end in a slash because the tests append relative folders to them directly.
    std::string package() const { return (root_.path() / "package").string() + "/"; }
    std::string sandbox() const { return (root_.path() / "sandbox").string() + "/"; }

    // The path must be relative: joining an absolute one with the package path would drop the
    // package. The stream is a temporary, so the file is closed and complete when the statement
    // ends.
    void writeFile(const std::string& relToPackage, const std::string& text) {
        const fs::path path = fs::path(package()) / relToPackage;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // A list called "anipel" is the package file common/pathList/anipel.txt.
    void writeList(const std::string& name, const std::string& json) {
        writeFile("common/pathList/" + name + ".txt", json);
    }
    bool logged(const std::string& piece) const { return log_.contains(piece); }

    std::unique_ptr<testing_support::HeadlessDirector> harness_;
    host::InProcessHost host_;
    // Declared after the host it refers to, so it is destroyed before it.
    host::ScopedBridge bridge_{host_};
    testing_support::TempDir root_{"lists"};
    std::mutex mutex_;
    // The keys are compared as plain text, so a missing final slash or a doubled one makes a
    // different folder.
    std::map<std::string, Paths> listings_;
    // The folders the host was asked for, in the order of the calls.
    Paths asked_;
    testing_support::LogCapture log_;
    // Not owned: it points at the shared manager, which TearDown destroys.
    ArmatureDataDeal* deal_ = nullptr;
};

// In a type 0 list the skeletons are split by engine and the sheets by resolution. The doubled
// slash in the second new path is deliberate input: the results are expected with a single one.
const char* const kType0List = R"({"type": 0,
  "xml": {"old": ["armAnimations/anipel/oldAnimation/o.xml"],
          "new": ["armAnimations/anipel/a.xml", "armAnimations//anipel/b.xml"]},
  "plist": {"low": ["armAnimations/anipel/l.plist"],
            "hd": ["armAnimations/anipel/h1.plist", "armAnimations/anipel/h2.plist"]}})";

TEST_F(ResourceListTest, PathListOfType0GivesTheEnginesXmlThenEachSheetWithItsPicture) {
    writeList("anipel", kType0List);
    struct Case {
        bool newEngine;
        // 1 forces the HD sheets and 0 the low ones, whatever the screen is; -1 follows the
        // screen. In the first case 1 on a low screen still gives h1 and h2, and in the last -1 on
        // an HD screen gives the same two.
        int hdOverride;
        bool hdScreen;
        Paths expected;
    };
    const Case cases[] = {
        {true,
         1,
         false,
         {"armAnimations/anipel/a.xml", "armAnimations/anipel/b.xml", "armAnimations/anipel/h1.plist",
          "armAnimations/anipel/h1.png", "armAnimations/anipel/h2.plist", "armAnimations/anipel/h2.png"}},
        {false,
         0,
         true,
         {"armAnimations/anipel/oldAnimation/o.xml", "armAnimations/anipel/l.plist", "armAnimations/anipel/l.png"}},
        {true,
         -1,
         false,
         {"armAnimations/anipel/a.xml", "armAnimations/anipel/b.xml", "armAnimations/anipel/l.plist",
          "armAnimations/anipel/l.png"}},
        {false,
         -1,
         true,
         {"armAnimations/anipel/oldAnimation/o.xml", "armAnimations/anipel/h1.plist", "armAnimations/anipel/h1.png",
          "armAnimations/anipel/h2.plist", "armAnimations/anipel/h2.png"}},
    };
    for (const Case& c : cases) {
        deal_->changeCurHDType(c.hdScreen);
        EXPECT_EQ(deal_->getFolderFileListByPathListFile("armAnimations/anipel/", "anipel", c.newEngine, c.hdOverride),
                  c.expected)
            << c.newEngine << " " << c.hdOverride << " " << c.hdScreen;
    }
    EXPECT_TRUE(asked_.empty()) << "a path list replaces the folder listing";
}

TEST_F(ResourceListTest, OtherPathListTypesListByResolutionExceptInTheSandbox) {
    // This type has no split by engine, and its entries come back as written: no picture is added
    // after w_hd.plist, and the entries need not lie under the folder passed in.
    writeList("worldmap", R"({"type": 1, "low": ["worldmap/w.xml"], "hd": ["worldmap/w.xml", "worldmap/w_hd.plist"]})");
    deal_->changeCurHDType(true);
    EXPECT_EQ(deal_->getFolderFileListByPathListFile("armAnimations/worldmap/", "worldmap", true, -1),
              (Paths{"worldmap/w.xml", "worldmap/w_hd.plist"}));
    EXPECT_EQ(deal_->getFolderFileListByPathListFile("armAnimations/worldmap/", "worldmap", true, 0),
              (Paths{"worldmap/w.xml"}));

    // Downloaded content is listed as it is.
    const std::string downloaded = sandbox() + "armAnimations/worldmap/";
    // The "worldmap" list is still in the package, but the folder starts with the path the host
    // gives as the SD card, so the host's listing wins over the list.
    listings_[downloaded] = {downloaded + "fresh.xml"};
    EXPECT_EQ(deal_->getFolderFileListByPathListFile(downloaded, "worldmap", true, -1),
              (Paths{downloaded + "fresh.xml"}));
}

TEST_F(ResourceListTest, BadPathListsFallBackToTheFolderListingOrDropTheirBadEntries) {
    const std::string folder = "/data/modules/anigushi/";
    listings_[folder] = {folder + "listed.xml"};
    struct Case {
        const char* json;
        Paths expected;
        const char* logPiece;
    };
    // An unusable file, which includes one whose type is the text "0", gives the folder listing. A
    // readable file with a bad part loses only that part, even if nothing remains. In the fourth
    // case "new" is no list and gives no skeleton, the 7 is dropped, and ok.plist stays and brings
    // ok.png with it.
    const Case cases[] = {
        {"this is not json", {folder + "listed.xml"}, "is not a JSON object"},
        {R"({"type": "0", "low": []})", {folder + "listed.xml"}, "is not a JSON object"},
        {R"([1, 2, 3])", {folder + "listed.xml"}, "is not a JSON object"},
        {R"({"type": 0, "xml": {"new": "a.xml"}, "plist": {"low": [7, "ok.plist"]}})",
         {"ok.plist", "ok.png"},
         "entry (not a text) left out"},
        {R"({"type": 0, "xml": {"new": "a.xml"}})", {}, "\"new\" is not a list"},
        {R"({"type": 0, "xml": {"new": ["../../etc/passwd", "/abs/a.xml", "fine.xml"]}, "plist": 5})",
         {"fine.xml"},
         "entry ../../etc/passwd left out"},
        {R"({"type": 2, "low": {"a": 1}})", {}, "\"low\" is not a list"},
    };
    for (const Case& c : cases) {
        // Without this, a message logged by an earlier case could satisfy the check of a later
        // one.
        log_.clear();
        // Each case overwrites the same file, so the list has to be read again on every call.
        writeList("anigushi", c.json);
        EXPECT_EQ(deal_->getFolderFileListByPathListFile(folder, "anigushi", true, 0), c.expected) << c.json;
        EXPECT_TRUE(logged(c.logPiece)) << c.json;
    }
    // A missing list or a list name that leaves the list folder: the folder listing.
    EXPECT_EQ(deal_->getFolderFileListByPathListFile(folder, "nosuchlist", true, 0), (Paths{folder + "listed.xml"}));
    // Joined to the list folder, this name would lead to a file one level above it.
    EXPECT_EQ(deal_->getFolderFileListByPathListFile(folder, "../anigushi", true, 0), (Paths{folder + "listed.xml"}));
    EXPECT_TRUE(logged("path list name '../anigushi' refused"));
}

TEST_F(ResourceListTest, AFolderUnderHdAndLowResolutionPathsListsEachFileOnce) {
    const std::string folder = "armAnimations/anipel/";
    const std::string hd = package() + "assets/HDRes/";
    const std::string low = package() + "assets/LOWRes/";
    // x.xml lies under all three roots. The root of the current resolution is listed before the
    // package itself and the first find wins, so on HD the x.xml of the package is dropped and
    // only its w.xml is added.
    listings_[hd + folder] = {hd + folder + "x.xml", hd + folder + "y.plist"};
    listings_[low + folder] = {low + folder + "x.xml", low + folder + "z.xml"};
    listings_[package() + folder] = {package() + folder + "x.xml", package() + folder + "w.xml"};

    deal_->changeCurHDType(true);
    EXPECT_EQ(deal_->getPelArmatureFileList(folder),
              (Paths{hd + folder + "x.xml", hd + folder + "y.plist", package() + folder + "w.xml"}));
    for (const std::string& asked : asked_) {
        EXPECT_EQ(asked.find("assets/LOWRes/"), std::string::npos) << "low resolution is never listed on HD";
    }

    asked_.clear();
    // The same folder is asked for again, so the result must follow the new resolution and not
    // repeat the earlier listing. y.plist exists only under the HD root and disappears.
    deal_->changeCurHDType(false);
    EXPECT_EQ(deal_->getPelArmatureFileList(folder),
              (Paths{low + folder + "x.xml", low + folder + "z.xml", package() + folder + "w.xml"}));
}

TEST_F(ResourceListTest, AbsoluteFoldersAreListedAsTheHostAnswersInsideTheFolder) {
    // The second path begins with the folder's text but climbs out of it, so comparing the
    // beginnings alone would let it through.
    listings_["/sd/anim/"] = {"/sd/anim/a.xml", "/sd/anim/../../secret.xml", "/sd/anim/b.plist"};
    EXPECT_EQ(deal_->getPelArmatureFileList("/sd/anim/"), (Paths{"/sd/anim/a.xml", "/sd/anim/b.plist"}));
    EXPECT_TRUE(logged("left out (outside the folder)"));
    // The Lua variant wraps the same filtered paths in string objects. With the middle entry gone,
    // b.plist stands at index 1.
    engine::RefArray* lua = deal_->getPelArmatureFileListLua("/sd/anim/");
    ASSERT_EQ(lua->count(), 2u);
    EXPECT_EQ(static_cast<engine::RefString*>(lua->getObjectAtIndex(1))->getString(), "/sd/anim/b.plist");

    host_.remove(kBaseApplication, "getFileList", kListSignature);
    EXPECT_TRUE(deal_->getPelArmatureFileList("/sd/anim/").empty()) << "no host operation: empty";
}

TEST_F(ResourceListTest, SubFoldersComeFromTheHostForAbsolutePathsElseFromThePackage) {
    // Sub-folders are answered by another host class than file listings, though with the same
    // signature, and come back as bare names without the parent path.
    host_.answer("com/pelorin/main/Pelorin", "getPathDirs", kListSignature, host::Value(Paths{"one", "two"}));
    engine::RefArray* fromHost = deal_->getPathDirLists("/sd/anim/");
    ASSERT_EQ(fromHost->count(), 2u);
    EXPECT_EQ(static_cast<engine::RefString*>(fromHost->getObjectAtIndex(0))->getString(), "one");

    // "b" is written before "a", while the result is expected in name order.
    writeFile("mods/b/f.txt", "x");
    writeFile("mods/a/f.txt", "x");
    engine::RefArray* packaged = deal_->getPathDirLists("mods/");
    ASSERT_EQ(packaged->count(), 2u);
    EXPECT_EQ(static_cast<engine::RefString*>(packaged->getObjectAtIndex(0))->getString(), "a");
    EXPECT_EQ(static_cast<engine::RefString*>(packaged->getObjectAtIndex(1))->getString(), "b");
}

TEST_F(ResourceListTest, ModuleFilesAreTheMascotsThenTheModulesSplitIntoXmlAndPlist) {
    writeList("anipel", kType0List);
    writeList("anishuijiao", R"({"type": 1, "low": ["armAnimations/anishuijiao/s.xml", "x.plist", "x.png"]})");
    deal_->changeCurHDType(false);
    Paths plists, xmls;
    // Module 5 reads the "anipel" list and then "anishuijiao", which fixes the order within both
    // results. Pictures land in neither: l.png, which accompanies l.plist, and x.png are left out.
    deal_->getModulePlistAndXml(5, plists, xmls, true);
    EXPECT_EQ(xmls,
              (Paths{"armAnimations/anipel/a.xml", "armAnimations/anipel/b.xml", "armAnimations/anishuijiao/s.xml"}));
    EXPECT_EQ(plists, (Paths{"armAnimations/anipel/l.plist", "x.plist"}));

    // A module without a path list is listed by the host, from the legacy engine's sub-folder when asked.
    plists.clear();
    // Cleared so that the second call's results are not mixed with those of the first.
    xmls.clear();
    deal_->getModulePlistAndXml(2, plists, xmls, false);
    EXPECT_EQ(xmls, (Paths{"armAnimations/anipel/oldAnimation/o.xml"}));
    // Module 2 has no list here, so the host is asked under the low resolution root and then under
    // the package. The doubled slash is part of the text the host receives. These two are the only
    // requests of the whole test, so the lists used in the first half caused none.
    EXPECT_EQ(asked_, (Paths{package() + "assets/LOWRes/armAnimations/anichifan//oldAnimation/",
                             package() + "armAnimations/anichifan//oldAnimation/"}));
}

TEST_F(ResourceListTest, LoadingAListPutsSkeletonsAndSheetsIntoTheFactory) {
    const fs::path fixtures = fs::path(PELORIN_SOURCE_DIR) / "tests/data/resources/module";
    fs::create_directories(fs::path(package()) / "armAnimations/anigewu");
    for (const char* file : {"mod1.xml", "sheet1.plist", "sheet1.png"}) {
        fs::copy_file(fixtures / file, fs::path(package()) / "armAnimations/anigewu" / file);
    }
    // The vanished file stands before mod1.xml, so finding mod1.xml loaded shows that a missing
    // file does not stop the rest. The sheet is named only under "low", which is why the
    // resolution is set to low before loading.
    writeList("anigewu", R"({"type": 0, "xml": {"new": ["armAnimations/anigewu/vanished.xml",
        "armAnimations/anigewu/mod1.xml"],
        "old": ["armAnimations/anigewu/oldAnimation/legacy.xml"]},
        "plist": {"low": ["armAnimations/anigewu/sheet1.plist"], "hd": []}})");
    deal_->changeCurHDType(false);
    deal_->loadArmatureDataByPathList("armAnimations/anigewu/", "anigewu");
    EXPECT_TRUE(deal_->getIsDbDataLoadInAllHDTypes("armAnimations/anigewu/mod1.xml"));
    // mod2.xml was never listed, which shows that the query does not simply answer true for any
    // file in the folder.
    EXPECT_FALSE(deal_->getIsDbDataLoadInAllHDTypes("armAnimations/anigewu/mod2.xml"));
    EXPECT_TRUE(DBCCFactoryAsync::getInstance()->isHadLoadSpriteFile("armAnimations/anigewu/sheet1.plist"));
    EXPECT_NE(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("s1_f0.png"), nullptr);
    EXPECT_TRUE(logged("[armature] armAnimations/anigewu/oldAnimation/legacy.xml: no such file"))
        << "the legacy list goes to the legacy module";
    EXPECT_TRUE(logged("cannot read skeleton file armAnimations/anigewu/vanished.xml")) << "a listed file that is gone";

    deal_->removeAllCaches();
    EXPECT_EQ(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("s1_f0.png"), nullptr);
    EXPECT_TRUE(DBCCFactoryAsync::getInstance()->addSpriteFrameToDefaultCache("armAnimations/anigewu/sheet1.plist"))
        << "the factory's store outlives the shared cache";
}

TEST_F(ResourceListTest, LegacyFilesGoToTheLegacyModuleAndItsSheetsReloadThroughIt) {
    const fs::path assets(PELORIN_ASSETS_DIR);
    const fs::path folder = fs::path(package()) / "armAnimations/anigewu/oldAnimation";
    fs::create_directories(folder);
    // The skeleton is copied under another file name, yet the checks look for "chifan_mao": the
    // armature is known by the name in its data, not by its file.
    fs::copy_file(assets / "armAnimations/anichifan/oldAnimation/chifan_mao.xml", folder / "cat.xml");
    for (const char* file : {"chifan_mao.plist", "chifan_mao.png"}) {
        fs::copy_file(assets / "HDRes/armAnimations/anichifan/oldAnimation" / file, folder / file);
    }
    // Both sheet lists are empty, so this load brings in the skeleton alone. The sheet copied
    // above comes into play only with the reload.
    writeList("anigewu", R"({"type": 0, "xml": {"new": [], "old": ["armAnimations/anigewu/oldAnimation/cat.xml"]},
        "plist": {"low": [], "hd": []}})");
    deal_->loadArmatureDataByPathList("armAnimations/anigewu/", "anigewu");
    armature::ArmatureDataManager* manager = armature::ArmatureDataManager::getInstance();
    EXPECT_NE(manager->getArmatureData("chifan_mao"), nullptr);
    EXPECT_EQ(DBCCFactoryAsync::getInstance()->getArmatureData("chifan_mao"), nullptr);

    deal_->removeAllCaches();
    // Fetched again because the instance behind the earlier pointer was destroyed with the caches.
    manager = armature::ArmatureDataManager::getInstance();
    EXPECT_EQ(manager->getArmatureData("chifan_mao"), nullptr) << "the legacy data manager went with the caches";

    // On an old interface a reload goes to the legacy module, sheets included.
    const int interfaceType = ArmatureDataDeal::getInterfaceType();
    // The interface type is static and shared by all tests, so it is saved before and put back
    // after. The checks in between are EXPECT ones, which do not leave the function on failure, so
    // the restore is still reached.
    ArmatureDataDeal::setInterfaceType(INTERFACE_TYPE_320);
    deal_->doReLoadArmature(
        {"armAnimations/anigewu/oldAnimation/chifan_mao.plist", "armAnimations/anigewu/oldAnimation/cat.xml"});
    EXPECT_NE(manager->getArmatureData("chifan_mao"), nullptr);
    EXPECT_NE(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("chifan_mao_head.png"), nullptr);
    // The frame is in the shared cache while the factory has no record of the sheet, so it was the
    // legacy module that loaded it.
    EXPECT_FALSE(
        DBCCFactoryAsync::getInstance()->isHadLoadSpriteFile("armAnimations/anigewu/oldAnimation/chifan_mao.plist"));
    ArmatureDataDeal::setInterfaceType(interfaceType);
    // The reload has filled the legacy data manager again. Destroying it here keeps the cat
    // armature from showing up in later tests.
    armature::ArmatureDataManager::destroyInstance();
}

} // namespace
