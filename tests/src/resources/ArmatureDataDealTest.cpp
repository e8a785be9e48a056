/*
 * Checks the screen and path side of ArmatureDataDeal: the design resolution for each interface
 * type, the conversion of configured coordinates, and the lookup of files in the sandbox and the
 * package. The interface type is set through static calls and acts on the current director, so
 * start() builds a new director, file utility and manager for every frame size. The path cases lay
 * out small file trees under one temp folder, switch the HD mode and compare both the result code
 * and the path. The interface type outlives a case, so cases that change it put it back.
 */
#include "resources/ArmatureDataDeal.h"

#include "engine/files/FileUtils.h"
#include "engine/scene/Director.h"
#include "host/InProcessHost.h"
#include "support/HeadlessDirector.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// Class name in the slash form that JNI uses; the host is asked for the sandbox folder under it.
const char* const kBaseApplication = "com/pelorin/main/BaseApplication";

// Each case gets a fresh director of the given frame, a fresh file utility rooted in a temp package and a
// fresh resource manager whose sandbox the in-process host names.
class ArmatureDataDealTest : public ::testing::Test {
protected:
    void SetUp() override { start(engine::Size(1920, 1080)); }

    // Can be called again within a case to change the frame size. The host's answer for the
    // sandbox is in place before the old manager is dropped, so the next sharedDataDeal() already
    // finds it.
    void start(const engine::Size& frame) {
        // make_unique builds the new object before the old one is released, so without this reset
        // two directors would exist for a moment.
        harness_.reset();
        harness_ = std::make_unique<testing_support::HeadlessDirector>(frame, frame);
        fs::create_directories(root_.path() / "package");
        fs::create_directories(root_.path() / "sandbox");
        engine::FileUtils::destroyInstance();
        engine::FileUtils::getInstance()->setDefaultResourceRootPath((root_.path() / "package").string() + "/");
        engine::FileUtils::getInstance()->setWritablePath((root_.path() / "writable").string() + "/");
        host_.answer(kBaseApplication, "getSdcardPath", "()Ljava/lang/String;", host::Value(sandbox()));
        ArmatureDataDeal::destroyShareDataDeal();
    }

    void TearDown() override {
        ArmatureDataDeal::destroyShareDataDeal();
        engine::FileUtils::destroyInstance();
        harness_.reset();
    }

    // The closing slash matters: the expected paths are made by appending the file name directly.
    std::string sandbox() const { return (root_.path() / "sandbox").string() + "/"; }

    // Creates missing parent folders first, because a stream does not. The default content serves
    // cases where only the file's existence counts, and the file is closed when the call returns.
    void writeFile(const fs::path& path, const std::string& content = "x") {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << content;
    }

    host::InProcessHost host_;
    host::ScopedBridge bridge_{host_};
    std::unique_ptr<testing_support::HeadlessDirector> harness_;
    // One temp tree holds the package, the sandbox and the writable folder, plus whatever a case
    // adds next to them.
    testing_support::TempDir root_{"add"};
};

// The width is 1280 and the height follows the frame, up to 960: 1280x1024 would need 1024 and
// gets 960. Wide frames keep a height of 720 and widen instead, up to 1600: 2560x1080 would need
// about 1707 and gets 1600, while 2400x1080 lands on 1600 exactly.
TEST_F(ArmatureDataDealTest, InterfaceType4DesignResolutionFollowsFrameAspect) {
    struct Case {
        engine::Size frame;
        engine::Size design;
    };
    const Case cases[] = {
        {{2048, 1536}, {1280, 960}}, // 4:3 is capped at 960 high
        {{2560, 1080}, {1600, 720}}, // 21:9 is capped at 1600 wide
        {{1920, 1080}, {1280, 720}}, // 16:9
        {{1280, 1024}, {1280, 960}}, {{2400, 1080}, {1600, 720}},
    };
    for (const Case& c : cases) {
        // The design resolution belongs to the director, so each frame size needs a new one.
        start(c.frame);
        ArmatureDataDeal::setInterfaceType(INTERFACE_TYPE_1280);
        engine::Size design = engine::Director::getInstance()->getWinSize();
        EXPECT_FLOAT_EQ(design.width, c.design.width) << c.frame.width << "x" << c.frame.height;
        EXPECT_FLOAT_EQ(design.height, c.design.height) << c.frame.width << "x" << c.frame.height;
        EXPECT_TRUE(ArmatureDataDeal::getIsNewInterface());
    }
}

// The height is 568 and the width follows the frame: 1136x640 gives 1136 * 568 / 640 = 1008.2. For
// 4000x1000 that would be 2272, which is capped at 1388.4. The node span is half of what exceeds
// 320, here (1008.2 - 320) / 2 = 344.1.
TEST_F(ArmatureDataDealTest, Type2ShiftsByHalfTheExtraWidth) {
    struct Case {
        engine::Size frame;
        float width;
    };
    const Case cases[] = {{{1136, 640}, 1136.0f * 568.0f / 640.0f}, {{480, 480}, 568.0f}, {{4000, 1000}, 1388.4f}};
    for (const Case& c : cases) {
        start(c.frame);
        ArmatureDataDeal::setInterfaceType(INTERFACE_TYPE_1024);
        ArmatureDataDeal* deal = ArmatureDataDeal::sharedDataDeal();
        EXPECT_FLOAT_EQ(engine::Director::getInstance()->getWinSize().width, c.width);
        EXPECT_FLOAT_EQ(deal->getNodeSpanX(), (c.width - 320.0f) / 2.0f);
        EXPECT_EQ(deal->getIphone5Span(), 44);
        // The position is scaled and then moved left by 534.2 minus the node span. With the span
        // of 344.1 that is 55.47 - 190.1 = -134.63; at the widest design the span is 534.2 and the
        // shift vanishes. The mix of float and double is deliberate, as other rounding could miss
        // the tolerance of EXPECT_FLOAT_EQ.
        float expected = static_cast<float>(static_cast<double>(100.0f * 0.5546875f) -
                                            (static_cast<double>(534.2f) - static_cast<double>(deal->getNodeSpanX())));
        EXPECT_FLOAT_EQ(deal->transConfigPosX(100.0f), expected);
        // A type passed in takes precedence over the current one, and under this type positions
        // are already in design units.
        EXPECT_FLOAT_EQ(deal->transConfigPosX(100.0f, INTERFACE_TYPE_1280), 100.0f);
        ArmatureDataDeal::setInterfaceType(INTERFACE_TYPE_1280); // leave the process-wide type as start-up sets it
    }
}

// The type is passed to every call, so one interface type serves all rows. For 320 and 568, y
// gains 44, and the GL form flips it within 480: 480 - 10 + 44 = 514. For 1024 and 1080, y is
// scaled first and then flipped within the design height, and the conver factor is twice the
// scale. Type 1280 changes nothing, not even the direction of y.
TEST_F(ArmatureDataDealTest, TransformsByType) {
    start(engine::Size(1136, 640));
    ArmatureDataDeal::setInterfaceType(INTERFACE_TYPE_568);
    ArmatureDataDeal* deal = ArmatureDataDeal::sharedDataDeal();
    // Read after the interface type is set, because that call decides the design height.
    float height = engine::Director::getInstance()->getWinSize().height;
    struct Case {
        int type;
        float posY, glY, scale, conver;
    };
    const Case cases[] = {
        {INTERFACE_TYPE_320, 10.0f + 44.0f, 480.0f - 10.0f + 44.0f, 10.0f, 10.0f},
        {INTERFACE_TYPE_568, 10.0f + 44.0f, 480.0f - 10.0f + 44.0f, 10.0f, 10.0f},
        {INTERFACE_TYPE_1024, 10.0f * 0.5546875f, height - 10.0f * 0.5546875f, 10.0f * 0.5546875f, 10.0f * 1.109375f},
        {INTERFACE_TYPE_1080, 10.0f * 0.5259259f, height - 10.0f * 0.5259259f, 10.0f * 0.5259259f, 10.0f * 1.0518517f},
        {INTERFACE_TYPE_1280, 10.0f, 10.0f, 10.0f, 10.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(deal->transConfigPosY(10.0f, c.type), c.posY) << c.type;
        EXPECT_FLOAT_EQ(deal->transConfigGl_Y(10.0f, c.type), c.glY) << c.type;
        EXPECT_FLOAT_EQ(deal->transConfigScale(10.0f, c.type), c.scale) << c.type;
        EXPECT_FLOAT_EQ(deal->transConfigNotMidPosX(10.0f, c.type), c.scale) << c.type;
        EXPECT_FLOAT_EQ(deal->transConverScale(10.0f, c.type), c.conver) << c.type;
    }
    ArmatureDataDeal::setInterfaceType(INTERFACE_TYPE_1280);
}

// The package root here holds "assets/", so packaged answers name that folder.
TEST_F(ArmatureDataDealTest, PathLookupModes) {
    writeFile(root_.path() / "sandbox" / "both.png");
    writeFile(root_.path() / "package" / "assets" / "HDRes" / "both.png");
    writeFile(root_.path() / "package" / "assets" / "HDRes" / "packaged.png");
    writeFile(root_.path() / "sandbox" / "sandboxed.png");
    ArmatureDataDeal* deal = ArmatureDataDeal::sharedDataDeal();
    // The packaged files lie under HDRes, which is searched only in HD mode.
    deal->changeCurHDType(true);

    struct Case {
        const char* rel;
        PathGetRet mode;
        bool sandboxFirst;
        PathGetRet result;
        std::string path;
    };
    const std::string sb = sandbox();
    // As a mode, PATH_NOT_FOUND tries both places, in the order sandboxFirst gives, and leaves the
    // path empty on a miss. The sandbox modes answer with the sandbox path even when the file is
    // missing, so a caller must check the result code and not the path. PATH_KEEP_RELATIVE hands
    // the name back on a miss. An empty name counts as found, with an empty path.
    const Case cases[] = {
        {"both.png", PATH_NOT_FOUND, true, PATH_IN_SANDBOX, sb + "both.png"},
        {"both.png", PATH_NOT_FOUND, false, PATH_IN_SEARCH_PATHS, "assets/HDRes/both.png"},
        {"packaged.png", PATH_SEARCH_ONLY, true, PATH_IN_SEARCH_PATHS, "assets/HDRes/packaged.png"},
        {"packaged.png", PATH_SANDBOX_ONLY, true, PATH_NOT_FOUND, sb + "packaged.png"},
        {"sandboxed.png", PATH_SANDBOX_ONLY, true, PATH_IN_SANDBOX, sb + "sandboxed.png"},
        {"nowhere.png", PATH_KEEP_RELATIVE, true, PATH_NOT_FOUND, "nowhere.png"},
        {"nowhere.png", PATH_NOT_FOUND, true, PATH_NOT_FOUND, ""},
        {"nowhere.png", PATH_IN_SANDBOX, false, PATH_NOT_FOUND, sb + "nowhere.png"},
        {"", PATH_SEARCH_ONLY, true, PATH_IN_SEARCH_PATHS, ""},
    };
    for (const Case& c : cases) {
        // The old content shows that the path is overwritten on a miss too, not just on a hit.
        std::string out = "stale";
        EXPECT_EQ(deal->getRealPathByRelPath(out, c.rel, c.mode, c.sandboxFirst), c.result) << c.rel << " " << c.mode;
        EXPECT_EQ(out, c.path) << c.rel << " " << c.mode;
    }
    // This form returns the path alone, so a miss has to be told from the path itself.
    EXPECT_EQ(deal->getRealOnlyPathByRelPath("packaged.png", PATH_NOT_FOUND), "assets/HDRes/packaged.png");
}

// Whatever the layout, a found file is named so that the engine's file layer reads that very file: the package
// root either holds "assets/" (as on a build machine) or is the "assets/" folder itself (as on the device and in
// the sample pack).
TEST_F(ArmatureDataDealTest, FoundPathsOpenThroughTheFileLayerInBothLayouts) {
    const fs::path holder = root_.path() / "holder";
    const fs::path assets = root_.path() / "pack" / "assets";
    const fs::path sample = PELORIN_ASSETS_DIR;
    // In the first layout the package root is the parent of "assets", in the second it is "assets"
    // itself, so top.png goes to a different level in each. Every file within a layout has its own
    // content, which tells later which one was opened.
    for (const fs::path& asset : {holder / "assets", assets}) {
        const fs::path top = asset == assets ? assets : holder;
        writeFile(asset / "HDRes" / "a" / "hd.png", "hd");
        writeFile(asset / "HDRes" / "a" / "both.png", "hd both");
        writeFile(asset / "LOWRes" / "a" / "both.png", "low both");
        writeFile(asset / "LOWRes" / "a" / "low.png", "low");
        writeFile(top / "a" / "top.png", "top");
    }
    struct Case {
        fs::path root;
        bool hd;
        const char* rel;
        fs::path file; ///< the file the answer must open; empty: not found
    };
    // HD mode prefers HDRes, then takes LOWRes, then the root itself. Low mode never answers with
    // an HDRes file, so "a/hd.png" is not found there although it exists. The sample atlas exists
    // under HDRes and so is missing in low mode.
    const Case cases[] = {
        {holder, true, "a/hd.png", holder / "assets/HDRes/a/hd.png"},
        {holder, true, "a/both.png", holder / "assets/HDRes/a/both.png"},
        {holder, true, "a/low.png", holder / "assets/LOWRes/a/low.png"},
        {holder, true, "a/top.png", holder / "a/top.png"},
        {holder, false, "a/hd.png", {}},
        {holder, false, "a/both.png", holder / "assets/LOWRes/a/both.png"},
        {holder, false, "a/top.png", holder / "a/top.png"},
        {assets, true, "a/hd.png", assets / "HDRes/a/hd.png"},
        {assets, true, "a/both.png", assets / "HDRes/a/both.png"},
        {assets, true, "a/low.png", assets / "LOWRes/a/low.png"},
        {assets, true, "a/top.png", assets / "a/top.png"},
        {assets, false, "a/hd.png", {}},
        {assets, false, "a/both.png", assets / "LOWRes/a/both.png"},
        {assets, false, "a/top.png", assets / "a/top.png"},
        {sample, true, "armAnimations/anipel/PEL6.atlas", sample / "HDRes/armAnimations/anipel/PEL6.atlas"},
        {sample, true, "armAnimations/anipel/PEL6.xml", sample / "armAnimations/anipel/PEL6.xml"},
        {sample, false, "armAnimations/anipel/PEL6.atlas", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root.string() + (c.hd ? " hd " : " low ") + c.rel);
        // The search paths build up on the file utility and depend on the root, so both singletons
        // are replaced for every row, and the HD mode is set only after the new root.
        ArmatureDataDeal::destroyShareDataDeal();
        engine::FileUtils::destroyInstance();
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setDefaultResourceRootPath(c.root.string() + "/");
        ArmatureDataDeal* deal = ArmatureDataDeal::sharedDataDeal();
        deal->changeCurHDType(c.hd);
        // Nothing is in the sandbox here, so both orders must give the same answer.
        for (bool sandboxFirst : {true, false}) {
            std::string out;
            PathGetRet result = deal->getRealPathByRelPath(out, c.rel, PATH_NOT_FOUND, sandboxFirst);
            if (c.file.empty()) {
                EXPECT_EQ(result, PATH_NOT_FOUND);
                continue;
            }
            ASSERT_EQ(result, PATH_IN_SEARCH_PATHS) << out;
            std::ifstream in(c.file, std::ios::binary);
            const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            // Reading a missing file gives an empty string, which could match an equally empty
            // answer, so an empty expectation stops the case.
            ASSERT_FALSE(expected.empty());
            EXPECT_TRUE(files->isFileExist(out)) << out;
            EXPECT_EQ(files->getStringFromFile(out), expected) << out;
        }
    }
}

// Switching to the mode that is already active must leave the search paths alone, otherwise every
// switch would lengthen the list. The content scale goes with the mode: 1 for HD, 0.5 for low
// resolution.
TEST_F(ArmatureDataDealTest, HdFoldersAddedOnceAndStrippedByLowResolution) {
    ArmatureDataDeal* deal = ArmatureDataDeal::sharedDataDeal();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    deal->changeCurHDType(true);
    deal->changeCurHDType(true);
    std::vector<std::string> hd = files->getSearchPaths();
    size_t hdFolders = 0;
    for (const std::string& p : hd) {
        // The comparison is evaluated first and adds 0 or 1, so this counts the paths that name
        // the HD folder.
        hdFolders += p.find("assets/HDRes/") != std::string::npos;
    }
    EXPECT_EQ(hdFolders, 1u);
    EXPECT_FLOAT_EQ(engine::Director::getInstance()->getContentScaleFactor(), 1.0f);

    deal->changeCurHDType(false);
    std::vector<std::string> low = files->getSearchPaths();
    deal->changeCurHDType(false);
    EXPECT_EQ(files->getSearchPaths(), low);
    for (const std::string& p : low) {
        EXPECT_EQ(p.find("HDRes/"), std::string::npos) << p;
    }
    EXPECT_FLOAT_EQ(engine::Director::getInstance()->getContentScaleFactor(), 0.5f);
    EXPECT_FLOAT_EQ(deal->getUIItemScale(), 0.5f);
}

// The story's own "bgimg/sounds" folder is tried first, then the shared music folder of the
// package. The story folder is passed without a closing slash, which the answer adds. An empty
// story folder leaves just the shared one.
TEST_F(ArmatureDataDealTest, StoryBackgroundMusicFallsBackToSharedFolder) {
    writeFile(root_.path() / "package" / "assets" / "LOWRes" / "allaudios" / "storyMusic" / "song.mp3");
    writeFile(root_.path() / "story" / "bgimg" / "sounds" / "own.mp3");
    ArmatureDataDeal* deal = ArmatureDataDeal::sharedDataDeal();
    std::string dir = (root_.path() / "story").string();
    EXPECT_EQ(deal->getStoryBgMusicPath("own.mp3", dir), dir + "/bgimg/sounds/own.mp3");
    EXPECT_EQ(deal->getStoryBgMusicPath("song.mp3", dir), "assets/LOWRes/allaudios/storyMusic/song.mp3");
    EXPECT_EQ(deal->getStoryBgMusicPath("song.mp3", ""), "assets/LOWRes/allaudios/storyMusic/song.mp3");
}

} // namespace
