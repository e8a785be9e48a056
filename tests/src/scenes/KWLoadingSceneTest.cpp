/*
 * Follows the loading scene from one module to another with a simulated host and clock. A first
 * launch plays a greeting while it loads, and a later one plays a fly-in, loads, then plays a
 * fly-out or shows a cloud instead. Reaching the main view ends with setAllReady, so counting
 * those calls is how most tests see that a loading has finished. Many tests take away a resource
 * and check that the loading still gets there. Two plain tests cover the rules for module pairs
 * and campaigns without any scene.
 */
#include "scenes/KWLoadingScene.h"

#include "LoadingTestSupport.h"
#include "app/HostEntryPoints.h"
#include "characters/TouchArmature.h"
#include "engine/label/Label.h"
#include "engine/sprites/ProgressTimer.h"
#include "scenes/KWLoadingLayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using loadingtest::kAssets;
using loadingtest::kTestData;
namespace fs = std::filesystem;

class KWLoadingSceneTest : public loadingtest::LoadingFixture {
protected:
    /// A loading scene from `cur` to `target`, running.
    KWLoadingScene* open(bool firstLoading, int cur, int target, const std::string& name = "mainView") {
        // The module pair decides the lists, the layout and the transition, so it is set before
        // the director runs the scene.
        KWLoadingScene* scene = KWLoadingScene::create(firstLoading, INTERFACE_TYPE_568);
        scene->setModuleData(cur, target, name, 0, false);
        director_->runScene(scene);
        return scene;
    }
    /// The process's first loading until it tells the host the main view is ready.
    bool firstLaunch() {
        KWLoadingScene* scene = open(true, 0, 1);
        // The ready call alone is not enough: the scene opened here must also still be the current
        // one.
        return stepUntil([&] { return setAllReadyCalls() > 0; }, 30.0f) && scene == KWLoadingScene::curInstance();
    }
    // Campaign 77 lies in the sandbox rather than the package, so it outlives a restart of the
    // process. The picture is written with it, since the info file alone would name an image that
    // is not there.
    void writeCampaign(int sc, int64_t begin, int64_t end) {
        writeFile(sandbox() + "loading/loading.info", "{\"haveimg\": 1, \"info\": {\"bt\": " + std::to_string(begin) +
                                                          ", \"et\": " + std::to_string(end) +
                                                          ", \"sc\": " + std::to_string(sc) + ", \"mid\": 77}}");
        copyFile(kAssets + "HDRes/armAnimations/aniloading/img/loading_bg.jpg", sandbox() + "loading/loading.jpg");
    }
    /// A package of its own: the main view's path lists name `sheets` sprite sheets and `skeletons` skeletal data
    /// files (all present).
    void writeMainViewPackage(int sheets, int skeletons) {
        // Sheets are stored below HDRes/ but listed without that prefix, while skeletons are
        // stored under the listed name. All copies share the same content, so just the file names
        // differ.
        std::string plists;
        std::string xmls;
        for (int i = 0; i < sheets; ++i) {
            const std::string name = "armAnimations/anipel/s" + std::to_string(i);
            copyFile(kTestData + "sprites/sheet_format0.plist", package() + "HDRes/" + name + ".plist");
            copyFile(kTestData + "sprites/sheet.png", package() + "HDRes/" + name + ".png");
            // The first name opens with a quote and later ones with a comma and a quote, so two
            // sheets give "…s0.plist", "…s1.plist" and zero sheets leave a valid empty list.
            plists += (i ? ", \"" : "\"") + name + ".plist\"";
        }
        for (int i = 0; i < skeletons; ++i) {
            const std::string name = "armAnimations/anipel/k" + std::to_string(i) + ".xml";
            copyFile(kTestData + "kwnode/kid.xml", package() + name);
            xmls += (i ? ", \"" : "\"") + name + "\"";
        }
        writeFile(package() + "common/pathList/anipel.txt", "{\"type\": 0, \"xml\": {\"new\": [" + xmls +
                                                                "], \"old\": []}, \"plist\": {\"hd\": [" + plists +
                                                                "], \"low\": []}}");
        // The second list is written empty, so that the totals expected by the tests come from the
        // first list alone.
        writeFile(package() + "common/pathList/animianmian.txt",
                  "{\"type\": 0, \"xml\": {\"new\": [], \"old\": []}, \"plist\": {\"hd\": [], \"low\": []}}");
    }
};

// --- module data rules -------------------------------------------------------------------------------------------

TEST(KWLoadingModuleDataTest, TransitionKindAndLayoutByModules) {
    // The three answers do not follow from one another: 13 → 5 is a cloud with LoadingB.cfg, 14 →
    // 9 has LoadingA.cfg but no cloud. Direction matters as well, as 1 → 7 and 5 → 7 use different
    // layouts. Among the pairs here without module 1, 13 → 5 and 5 → 7 keep the resources while 5
    // → 5, 14 → 9, 5 → 14, 15 → 3 and 3 → 15 drop them; 1 → 1 keeps them although the module stays
    // the same.
    struct Case {
        int cur, target;
        bool cloud;
        const char* layout;
        bool drop;
    };
    const Case cases[] = {
        {0, 1, false, "LoadingB.cfg", false},  {1, 14, true, "LoadingA.cfg", false},
        {14, 1, true, "LoadingA.cfg", false},  {13, 1, true, "LoadingA.cfg", false},
        {13, 5, true, "LoadingB.cfg", false},  {1, 7, false, "LoadingA.cfg", false},
        {1, 5, false, "LoadingB.cfg", false},  {5, 7, false, "LoadingB.cfg", false},
        {5, 5, false, "LoadingB.cfg", true},   {1, 1, false, "LoadingB.cfg", false},
        {14, 9, false, "LoadingA.cfg", true},  {5, 14, false, "LoadingB.cfg", true},
        {15, 1, false, "LoadingB.cfg", false}, {15, 3, false, "LoadingB.cfg", true},
        {3, 15, false, "LoadingB.cfg", true},  {1, 15, false, "LoadingA.cfg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cur) + " -> " + std::to_string(c.target));
        KWLoadingModuleData data;
        data.curModuleType = c.cur;
        data.targetModuleType = c.target;
        EXPECT_EQ(data.isCloudMode(), c.cloud);
        EXPECT_EQ(data.transitionLayoutName(), c.layout);
        EXPECT_EQ(isDropKeptResources(c.cur, c.target), c.drop);
    }
}

TEST(KWLoadingModuleDataTest, CampaignIsReadOnlyWhileItRuns) {
    struct Case {
        const char* text;
        int64_t now;
        bool shown;
    };
    // Both ends of the time span belong to it: with 100 to 200, the times 100 and 200 show the
    // campaign and 99 and 201 do not. The remaining cases hold the time at 150 and change the
    // text: haveimg may be any of the non-zero values tried, "sc" and "mid" are also found beside
    // "info", but a number written as a string, an absent "mid" or a text that does not parse
    // hides the campaign.
    const char* valid = R"({"haveimg": 1, "info": {"bt": 100, "et": 200, "sc": 2, "mid": 9}})";
    const Case cases[] = {
        {valid, 100, true},
        {valid, 200, true},
        {valid, 99, false},
        {valid, 201, false},
        {R"({"haveimg": 0, "info": {"bt": 100, "et": 200, "sc": 2, "mid": 9}})", 150, false},
        {R"({"haveimg": 2, "info": {"bt": 100, "et": 200}, "sc": 2, "mid": 9})", 150, true},
        {R"({"haveimg": 1, "info": [100, 200]})", 150, false},
        {R"({"haveimg": 1, "info": {"bt": "100", "et": 200, "sc": 2, "mid": 9}})", 150, false},
        {R"({"haveimg": 1, "info": {"bt": 100, "et": 200, "sc": 2}})", 150, false},
        {"not json", 150, false},
        {"", 150, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<LoadingCampaign> campaign = parseLoadingInfo(c.text, c.now);
        // Asserted rather than expected, because the block below reads the campaign's fields.
        ASSERT_EQ(campaign.has_value(), c.shown);
        if (campaign) {
            EXPECT_EQ(campaign->id, 9);
            EXPECT_EQ(campaign->showTimes, 2);
        }
    }
}

// --- loading --------------------------------------------------------------------------------------------------

TEST_F(KWLoadingSceneTest, ThreeOfFourItemsLoadedShowSeventyFivePercent) {
    // The sheet is listed for both animation engines (the path list has one sheet list), so it counts twice.
    startProcess(package());
    // One sheet counted twice plus two skeletons makes a total of 4.
    writeMainViewPackage(1, 2);
    KWLoadingScene* scene = open(true, 0, 1);
    // The label does not exist until the loading itself has begun, so its appearance marks the
    // moment when the lists are counted and nothing has arrived.
    ASSERT_TRUE(stepUntil([&] { return scene->getProgressLabel() != nullptr; }, 1.0f));
    EXPECT_EQ(scene->getTotalCount(), 4);
    EXPECT_EQ(scene->getProgressLabel()->getString(), "0%");
    EXPECT_TRUE(scene->getProgressPanel()->isVisible()) << "the first loading shows its progress";

    // The factory delivers from the next frame on; one skeleton file is withdrawn before it can arrive.
    ASSERT_TRUE(DBCCFactoryAsync::getInstance()->cancelOneAsyncFileLoading("armAnimations/anipel/k1.xml"));
    frames(10);
    // The withdrawn file is not counted as loaded, so the count stops at 3 and 3 / 4 gives 75%. An
    // empty queue must not be mistaken for a complete loading.
    EXPECT_EQ(scene->getLoadedCount(), 3);
    EXPECT_EQ(scene->getProgressLabel()->getString(), "75%");
    EXPECT_FLOAT_EQ(scene->getProgressBar()->getPercentage(), 75.0f);
    EXPECT_FALSE(scene->isLoadDone()) << "the queue ran empty with an item missing";
    EXPECT_EQ(setAllReadyCalls(), 0);
}

TEST_F(KWLoadingSceneTest, NothingToLoadIsCompleteAtOnce) {
    startProcess(package());
    writeMainViewPackage(0, 0);
    KWLoadingScene* scene = open(true, 0, 1);
    ASSERT_TRUE(stepUntil([&] { return scene->getProgressLabel() != nullptr; }, 1.0f));
    EXPECT_TRUE(scene->isLoadDone());
    // With empty lists the total is 1 rather than 0, and the progress reads 100% from the start.
    EXPECT_EQ(scene->getTotalCount(), 1);
    EXPECT_EQ(scene->getProgressLabel()->getString(), "100%");
}

// --- the first launch -------------------------------------------------------------------------------------------

TEST_F(KWLoadingSceneTest, FirstLaunchEndsAfterTheGreetingAndTheLoading) {
    // Answered before the scene opens, because the layer makes its version label while it is being
    // built.
    host_.answer("com/pelorin/main/Pelorin", "versionName", "()Ljava/lang/String;", host::Value("7.1.0"));
    KWLoadingScene* scene = open(true, 0, 1);
    ASSERT_NE(scene->getLayer(), nullptr);
    KWLoadingLayer* layer = scene->getLayer();
    TouchArmature* greeting = layer->getGreetingCharacter();
    ASSERT_NE(greeting, nullptr);
    EXPECT_NE(greeting->getArmature(), nullptr) << "wjkx_a1 comes from the sample pack";
    EXPECT_EQ(greeting->getNowIndexInt(), 1);
    EXPECT_FALSE(layer->isFirstLoadingEnd());
    EXPECT_EQ(host_.callsTo("playSound").size(), 1u) << "the greeting is spoken";
    // The label is searched for among the layer's children by its text. One line is required as
    // well, so a version wrapped by too narrow a label fails the test.
    bool versionShown = false;
    for (engine::Node* child : layer->getChildren()) {
        if (auto* label = dynamic_cast<engine::Label*>(child)) {
            versionShown = label->getString() == "v7.1.0" && label->getStringNumLines() == 1;
        }
    }
    EXPECT_TRUE(versionShown);

    // The ready call needs both the greeting and the loading to have ended; the two lines after it
    // check each on its own.
    ASSERT_TRUE(stepUntil([&] { return setAllReadyCalls() > 0; }, 30.0f));
    EXPECT_TRUE(layer->isFirstLoadingEnd());
    EXPECT_TRUE(scene->isLoadDone());
    EXPECT_EQ(scene->getProgressLabel()->getString(), "100%");
    EXPECT_EQ(setAllReadyCalls(), 1);
    EXPECT_EQ(pelStaticData::shareData()->getNowModule(), 1);
    EXPECT_EQ(pelStaticData::shareData()->preMouduleType, 0);
    EXPECT_TRUE(Utils::GetInstance()->getSimCardInfoHadUpload());
    EXPECT_NE(DataClond::getExistingMgr(), nullptr) << "the first loading starts the statistics";
    // Two more seconds of frames would reveal a second ready call made by a later update.
    frames(120);
    EXPECT_EQ(setAllReadyCalls(), 1) << "told once";
}

TEST_F(KWLoadingSceneTest, CampaignWithTwoShowsAppearsOnTwoFirstLaunchesAndNotTheThird) {
    // The span reaches from 10 before to 10 after the test's clock, so time does not hide the
    // campaign and the number of shows decides.
    writeCampaign(2, loadingtest::kNow - 10, loadingtest::kNow + 10);
    std::vector<bool> shown;
    for (int launch = 0; launch < 3; ++launch) {
        // Each round is a new process on the same sandbox. The number of shows has to be stored
        // outside the process for the third launch to know that both are used up.
        startProcess(kAssets);
        KWLoadingScene* scene = open(true, 0, 1);
        const std::string background = scene->getLayer()->getWelcomeBackgroundPath();
        // The path is searched rather than compared, since it starts with the sandbox folder of
        // this run.
        shown.push_back(background.find("loading/loading.jpg") != std::string::npos);
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, true, false}));
}

TEST_F(KWLoadingSceneTest, CampaignOutsideItsTimeShowsTheDefaultBackground) {
    // The campaign starts 10 after the test's clock. Its five shows are still unused, so the time
    // alone keeps it away.
    writeCampaign(5, loadingtest::kNow + 10, loadingtest::kNow + 20);
    KWLoadingScene* scene = open(true, 0, 1);
    EXPECT_EQ(scene->getLayer()->getWelcomeBackgroundPath().find("loading/loading.jpg"), std::string::npos);
    // -1 is what a campaign without any recorded show reads as; the refused campaign must not use
    // up one of its shows.
    EXPECT_EQ(Utils::GetInstance()->getHadShowLoadingBgTimes(77), -1);
}

TEST_F(KWLoadingSceneTest, FirstLoginHandsOverToTheSettingsViewBeforeLoading) {
    // Set before the scene opens, since the scene decides on entering whether the settings view
    // comes first.
    pelStaticData::shareData()->setFirstLoginRet(true, false);
    KWLoadingScene* scene = open(true, 0, 1);
    EXPECT_NE(scene->getChildByName(KWLoadingScene::kSettingBgName), nullptr);
    EXPECT_EQ(scene->getLayer(), nullptr) << "nothing plays behind the settings view";
    EXPECT_EQ(setAllReadyCalls(), 1) << "the host's settings view is asked for through setAllReady";
    // A second of frames shows that the scene really waits for the host and does not go on by
    // itself.
    frames(60);
    EXPECT_EQ(scene->getLayer(), nullptr);
    EXPECT_EQ(setAllReadyCalls(), 1);

    HostEntry::resetPeltoMainView(0); // the host's entry reaches the scene alive now
    EXPECT_EQ(scene->getChildByName(KWLoadingScene::kSettingBgName), nullptr);
    ASSERT_NE(scene->getLayer(), nullptr);
    // The first call asked for the settings view and the second reports the main view, so here 2
    // means finished where other tests wait for 1.
    ASSERT_TRUE(stepUntil([&] { return setAllReadyCalls() == 2; }, 30.0f));
    EXPECT_TRUE(scene->isLoadDone());
}

TEST_F(KWLoadingSceneTest, MissingGreetingSoundStillEndsTheFirstLaunch) {
    // The greeting folder lacks its sound: the host is asked anyway and reports the end at once.
    startProcess(package());
    fs::copy(kAssets, package(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::remove(package() + "vora/audio/zov001/zov001.mp3");
    // The process is started again once the package is complete, so that nothing looked up in the
    // earlier state of the folder is carried into the launch.
    startProcess(package());
    EXPECT_TRUE(firstLaunch());
}

// --- later loadings ---------------------------------------------------------------------------------------------

TEST_F(KWLoadingSceneTest, NormalLaunchFliesInLoadsFliesOutThenTellsTheHost) {
    // Module 5 to module 1 has no cloud, so the mascot plays its movements: index 0 brings it in
    // and index 2 takes it out.
    KWLoadingScene* scene = open(false, 5, 1);
    KWLoadingLayer* layer = scene->getLayer();
    ASSERT_NE(layer, nullptr);
    _ConFigstuct* mascot = layer->dogetPelArmConfig();
    ASSERT_NE(mascot, nullptr);
    ASSERT_NE(mascot->armature->getArmature(), nullptr);
    EXPECT_EQ(mascot->armature->getNowIndexInt(), 0) << "fly-in";
    EXPECT_EQ(layer->getCloud(), nullptr);
    EXPECT_FALSE(scene->isInDone());
    EXPECT_EQ(scene->getProgressPanel(), nullptr) << "loading waits for the fly-in";

    // The order under test is fly-in, loading, fly-out, ready call. The progress panel is made
    // when the loading starts, so it is missing before this point.
    ASSERT_TRUE(stepUntil([&] { return scene->isInDone(); }, 10.0f));
    EXPECT_NE(scene->getProgressPanel(), nullptr);
    // The panel exists on later loadings too but stays hidden; the first loading shows it.
    EXPECT_FALSE(scene->getProgressPanel()->isVisible());
    ASSERT_TRUE(stepUntil([&] { return scene->isLoadDone(); }, 10.0f));
    EXPECT_EQ(setAllReadyCalls(), 0) << "not before the fly-out";
    // The fly-out starts within the frames after the loading is done, not in the same step, so two
    // frames pass before the movement is read.
    frames(2);
    EXPECT_EQ(mascot->armature->getNowIndexInt(), 2) << "fly-out";
    ASSERT_TRUE(stepUntil([&] { return setAllReadyCalls() > 0; }, 10.0f));
    EXPECT_TRUE(scene->isOutDone());
    // The module left behind is remembered once the main view has taken over.
    EXPECT_EQ(pelStaticData::shareData()->preMouduleType, 5);
}

TEST_F(KWLoadingSceneTest, MainViewToWorldMapPlaysTheCloudNotTheMascot) {
    KWLoadingScene* scene = open(false, 1, 14, "w1");
    KWLoadingLayer* layer = scene->getLayer();
    ASSERT_NE(layer, nullptr);
    // For a cloud transition the mascot configuration stays null, so code that asks for it must
    // check before using it.
    EXPECT_EQ(layer->dogetPelArmConfig(), nullptr) << "no mascot layout";
    ASSERT_NE(layer->getCloud(), nullptr);
    EXPECT_EQ(layer->getCloud()->getArmatureName(), "cloudts");
    EXPECT_EQ(layer->getCloud()->getLocalZOrder(), 999);
    EXPECT_FLOAT_EQ(layer->getCloud()->getScale(), 0.56f);
    // The expected x is computed from the current horizontal span instead of being written as a
    // number, so the check holds for another screen shape.
    EXPECT_EQ(layer->getCloud()->getPosition(),
              engine::Vec2(ArmatureDataDeal::sharedDataDeal()->getNodeSpanX() + 160.0f, 284.0f));
    EXPECT_TRUE(scene->isInDone()) << "the cloud needs no fly-in";
    // The ready call cannot serve as the end signal here, as it is not made for module 14; the
    // scene's own out state is awaited.
    ASSERT_TRUE(stepUntil([&] { return scene->isOutDone(); }, 10.0f));
    EXPECT_EQ(setAllReadyCalls(), 0) << "only the main view tells the host";
    EXPECT_EQ(pelStaticData::shareData()->getNowModule(), 14);
}

TEST_F(KWLoadingSceneTest, MissingMascotFolderStillEndsTheLoading) {
    startProcess(package());
    // This package holds the main view's lists and one sheet but no aniloading folder, so the
    // mascot's layout cannot be found. That must be logged, and the loading must run without a
    // fly-in to wait for.
    writeMainViewPackage(1, 0);
    KWLoadingScene* scene = open(false, 5, 1);
    EXPECT_TRUE(log_.contains("[loading]"));
    ASSERT_TRUE(stepUntil([&] { return setAllReadyCalls() > 0; }, 10.0f));
    EXPECT_TRUE(scene->isLoadDone());
}

TEST_F(KWLoadingSceneTest, LayoutWithShortLinesGivesNoMascotAndStillEnds) {
    startProcess(package());
    fs::copy(kAssets, package(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The second line has just three '|' fields. It is rejected as a whole instead of being read
    // with missing values.
    writeFile(package() + "armAnimations/aniloading/LoadingB.cfg", "loading_bg.jpg\nPEL6_loading|1|512,300\n");
    startProcess(package());
    KWLoadingScene* scene = open(false, 5, 1);
    EXPECT_EQ(scene->getLayer()->dogetPelArmConfig(), nullptr);
    // The background named in the first line is not added either, so a broken layout leaves the
    // layer empty.
    EXPECT_EQ(scene->getLayer()->getChildrenCount(), 0u);
    ASSERT_TRUE(stepUntil([&] { return setAllReadyCalls() > 0; }, 10.0f));
}

TEST_F(KWLoadingSceneTest, MascotWhoseArmatureIsMissingStillEndsTheLoading) {
    // The layout names the mascot, but its animation data is gone: the character shows nothing and never ends.
    startProcess(package());
    fs::copy(kAssets, package(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::remove(package() + "armAnimations/aniloading/animation/PEL6_loading.xml");
    startProcess(package());
    KWLoadingScene* scene = open(false, 5, 1);
    // The configuration and its character are made from the layout, so both exist; what is missing
    // is the armature inside the character. Testing the configuration for null is therefore not
    // enough to know that a movement can play.
    _ConFigstuct* mascot = scene->getLayer()->dogetPelArmConfig();
    ASSERT_NE(mascot, nullptr);
    EXPECT_EQ(mascot->armature->getArmature(), nullptr);
    EXPECT_TRUE(log_.contains("[loading] no mascot can play the fly-in"));
    // A character without an armature reports no end of movement, so both the fly-in and the
    // fly-out have to be passed over for this call to come.
    ASSERT_TRUE(stepUntil([&] { return setAllReadyCalls() > 0; }, 10.0f));
}

TEST_F(KWLoadingSceneTest, TheNewestSceneStaysCurrentWhenTheOldOneGoes) {
    // The extra reference keeps the first scene alive after the second has replaced it, so that
    // its destruction comes later than the second one's start.
    engine::RefPtr<KWLoadingScene> first(open(false, 5, 1));
    EXPECT_EQ(KWLoadingScene::curInstance(), first.get());
    KWLoadingScene* second = open(false, 1, 5, "five");
    first.reset();
    // One frame gives the director the chance to let go of the old scene too. Its end must not
    // clear the current instance, which already names the second scene.
    frames(1);
    EXPECT_EQ(KWLoadingScene::curInstance(), second);
    // The shared module data keeps the name given last, so the old scene's end does not bring its
    // own name back.
    EXPECT_EQ(KWLoadingModuleData::shared().prevModuleName, "five");
}

} // namespace
