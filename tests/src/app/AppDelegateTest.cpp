/*
 * Launches the app against a recording host and temporary folders, then checks what the launch,
 * the host's lifecycle calls and its touches leave behind. Most tests prepare files or state
 * first, start through AppStart::startWithSurface, step frames by hand with AppRunner and read the
 * result from the director, the session state, the settings store or the recorded calls. The
 * engine objects and stores are process-wide, so they are dropped around each test and again
 * wherever a test plays a second process. Work the launch leaves for a frame shows only after
 * stepFrame.
 */
#include "app/AppDelegate.h"
#include "app/AppStart.h"
#include "stats/DataClond.h"
#include "stats/DataClondFiles.h"

#include "AppStateFixture.h"
#include "engine/app/AppRunner.h"
#include "engine/app/Application.h"
#include "engine/base/RefPtr.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/events/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/scene/Scene.h"
#include "resources/ArmatureDataDeal.h"
#include "resources/DBCCFactoryAsync.h"
#include "scenes/KWLoadingModuleData.h"
#include "scenes/KWLoadingScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Written with slashes, as JNI names classes. The prepared answer and the expected calls both use
// this name, so it has to equal the one the launch asks for.
const char* const kApplicationClass = "com/pelorin/main/BaseApplication";

/// The process state a launch starts from: no application, no director, no display profile; a fresh writable and
/// package folder, session state, settings store and recording host (from AppStateFixture).
class AppDelegateTest : public statetest::AppStateFixture {
protected:
    // The base goes first because it creates the folders and points the file utilities at them.
    // The getSdcardPath answer has to be in place before any launch, since asking for it is the
    // launch's first call to the host.
    void SetUp() override {
        AppStateFixture::SetUp();
        resetEngine();
        host_.answer(kApplicationClass, "getSdcardPath", "()Ljava/lang/String;", host::Value("/sdcard/pelorin"));
    }

    // The collector and the engine go while the file utilities, the settings store and the host
    // bridge still exist; the base fixture drops those last. The statistics settings are
    // process-wide and some tests replace them, so the defaults are put back for the next test.
    void TearDown() override {
        DataClond::destroyDataClond();
        setDataClondSettings(DataClondSettings());
        resetEngine();
        AppStateFixture::TearDown();
    }

    // These objects outlive a test body, and a leftover application or director would make the
    // next start look like a second one. One test also calls this midway, to start over without a
    // view.
    void resetEngine() {
        engine::AppRunner::reset();
        engine::Application::destroyInstance();
        engine::Director::destroyInstance();
        DBCCFactoryAsync::destroyInstance();
        KWLoadingModuleData::reset();
        ArmatureDataDeal::destroyShareDataDeal();
    }

    /// A new process: the engine and the singletons start over, files stay.
    void relaunch() {
        // Files a test writes before this call are what the new launch finds. A failed ASSERT_TRUE
        // leaves only this helper; the calling test goes on to its own checks.
        resetEngine();
        resetSingletons();
        ASSERT_TRUE(AppStart::startWithSurface(1280, 720));
    }

    // Binary mode keeps line ends and UTF-8 bytes exactly as the case gives them. The temporary
    // stream closes at the end of the statement, so the file is complete on return.
    void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    // Copies the cache into an ordered map, which makes one equality check cover missing entries,
    // extra entries and wrong flags.
    std::map<std::string, bool> directoryCache() {
        const auto& cache = engine::FileUtils::getInstance()->directoryCache();
        return {cache.begin(), cache.end()};
    }

    bool warned(const std::string& part) {
        const std::vector<std::string> lines = warnings();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    // Has to name the file the settings store reads, or the tests would prepare a file the launch
    // ignores.
    std::string settingsPath() { return writablePath() + "UserDefault.xml"; }
};

TEST_F(AppDelegateTest, DirectoryCacheHoldsEachTrimmedLineUnderThePackageRoot) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // Spaces go from inside a line too ("c d" gives "cd"), as does the three-byte ideographic
    // space, while a carriage return stays. Lines left empty give no entry, repeated lines give
    // one, and a last line without a line end still counts.
    const std::vector<Case> cases = {
        {"a/b\r\nc d\n\n", {"a/b\r", "cd"}},     {"", {}}, {"\n\n \n\xE3\x80\x80\n", {}}, {"x\nx\n", {"x"}},
        {"dir/ sub\nlast", {"dir/sub", "last"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        writeFile(packagePath() + AppDelegate::kDirCacheFile, c.text);
        // Relaunching replaces the file utilities, so entries of the previous case cannot carry
        // over into this one.
        relaunch();
        std::map<std::string, bool> expected;
        for (const std::string& line : c.lines) {
            // The package path already ends in a slash, so a line is appended to it as it is:
            // "dir/sub" becomes the package folder plus "dir/sub".
            expected[packagePath() + line] = true;
        }
        EXPECT_EQ(directoryCache(), expected);
    }
}

TEST_F(AppDelegateTest, MissingDirectoryListEmptiesTheCache) {
    // The stale entry sits in the live file utilities, so this test launches without relaunch():
    // that would drop the whole object, and the cache would be empty whatever the launch did.
    engine::FileUtils::getInstance()->directoryCache()["/stale/"] = true;
    ASSERT_TRUE(AppStart::startWithSurface(1280, 720));
    EXPECT_TRUE(directoryCache().empty());
}

TEST_F(AppDelegateTest, SettingsFileIsDeletedUnlessItParsesWithARootElement) {
    struct Case {
        const char* text;
        bool kept;
    };
    // An XML declaration alone has no root element, so that file goes just like the empty, cut-off
    // and plain-text ones. A root without entries is enough for a file to stay.
    const std::vector<Case> cases = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", false},
        {"", false},
        {"<userDefaultRoot><entry key=\"k\" value=", false},
        {"not xml at all", false},
        {"<?xml version=\"1.0\"?>\n<userDefaultRoot></userDefaultRoot>\n", true},
        {"<userDefaultRoot><entry key=\"k\" value=\"v\"/></userDefaultRoot>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        writeFile(settingsPath(), c.text);
        relaunch();
        // For a deleted file this also shows that the launch itself does not write a new one.
        EXPECT_EQ(std::filesystem::exists(settingsPath()), c.kept);
    }
    // The store of the last case was kept and still reads its entry.
    EXPECT_EQ(store()->getStringForKey("k", "default"), "v");
}

TEST_F(AppDelegateTest, DeletedSettingsFileLeavesAnEmptyStoreThatWritesAFreshFile) {
    // The entry is complete but the root is never closed, so the document does not parse and the
    // value "v" is lost with the file.
    writeFile(settingsPath(), "<userDefaultRoot><entry key=\"k\" value=\"v\"/>");
    relaunch();
    EXPECT_FALSE(std::filesystem::exists(settingsPath()));
    EXPECT_EQ(store()->getStringForKey("k", "default"), "default");
    store()->setStringForKey("k", "fresh");
    // Destroying the store makes the next store() call load from disk, so reading "fresh" proves
    // the value reached the new file and not just memory.
    engine::UserDefault::destroyInstance();
    EXPECT_EQ(store()->getStringForKey("k", "default"), "fresh");
}

TEST_F(AppDelegateTest, LaunchRemovesWritesKilledBeforeTheirRename) {
    // What a settings write and a course store write killed before their renames leave beside their targets.
    const std::string folder = engine::FileUtils::getInstance()->getWritablePath();
    // One temporary holds half a settings document and the other a plain word, so the removal
    // cannot depend on readable content. The file keep.data lies in the same folder to show that
    // the launch does not empty it.
    writeFile(folder + ".tmp.4242.0", "<userDefaultRoot><entry key=\"k\" value=\"half");
    writeFile(folder + ".tmp.4242.1", "store");
    writeFile(folder + "keep.data", "kept");
    relaunch();
    EXPECT_FALSE(std::filesystem::exists(folder + ".tmp.4242.0"));
    EXPECT_FALSE(std::filesystem::exists(folder + ".tmp.4242.1"));
    EXPECT_TRUE(std::filesystem::exists(folder + "keep.data")) << "only temporaries go";
}

TEST_F(AppDelegateTest, LaunchKeepsAViewTheHostAlreadyMade) {
    engine::Director* director = engine::Director::getInstance();
    // The RefPtr keeps the view alive for the whole test, so the pointer comparison below is made
    // with a live object.
    engine::RefPtr<engine::GLView> hostView(engine::GLView::create(engine::Size(800, 600)));
    director->setOpenGLView(hostView.get());
    // The surface differs from the view's 800x600 on purpose: the size check then shows that the
    // launch neither replaced the view nor resized it.
    ASSERT_TRUE(AppStart::startWithSurface(1280, 720));
    EXPECT_EQ(director->getOpenGLView(), hostView.get());
    EXPECT_EQ(director->getOpenGLView()->getFrameSize(), engine::Size(800, 600));
}

TEST_F(AppDelegateTest, ViewIsMadeOfTheSurfaceSizeOrTheDefaultFrame) {
    ASSERT_TRUE(AppStart::startWithSurface(1920, 1080));
    EXPECT_EQ(engine::Director::getInstance()->getOpenGLView()->getFrameSize(), engine::Size(1920, 1080));

    // Drops the director with its view, so the second half starts without one. Calling the
    // delegate directly goes round AppRunner::start, which means no surface size was given and the
    // default frame is used.
    resetEngine();
    AppDelegate delegate;
    EXPECT_TRUE(delegate.applicationDidFinishLaunching());
    EXPECT_EQ(engine::Director::getInstance()->getOpenGLView()->getFrameSize(),
              engine::Size(AppDelegate::kDefaultFrameWidth, AppDelegate::kDefaultFrameHeight));
}

TEST_F(AppDelegateTest, LaunchPreparesEngineProfileAndSession) {
    // Each value set here differs from what the launch should leave, so a step that is skipped
    // shows up as a failed check instead of passing on a default.
    pelStaticData* state = pelStaticData::shareData();
    state->setSettingTouch(true);
    state->setHomeRet(false);
    state->setNowModule(5);
    state->isForeground = false;
    // Goes into the settings store, not into Utils: the launch has to carry it over to
    // serverTimeOffset, which the fixture set to 0.
    store()->setIntegerForKey(Utils::kServerTimeDelta, 321);
    engine::Director::getInstance()->setAnimationInterval(0.5f);

    ASSERT_TRUE(AppStart::startWithSurface(1280, 720));

    engine::GLContextAttrs rgba8;
    rgba8.redBits = rgba8.greenBits = rgba8.blueBits = rgba8.alphaBits = 8;
    rgba8.depthBits = 24;
    rgba8.stencilBits = 8;
    EXPECT_EQ(engine::Application::getGLContextAttrs(), rgba8);
    engine::Director* director = engine::Director::getInstance();
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 60.0f);
    EXPECT_EQ(ArmatureDataDeal::getInterfaceType(), INTERFACE_TYPE_1280);
    EXPECT_EQ(director->getWinSize(), engine::Size(1280, 720));
    EXPECT_EQ(ArmatureDataDeal::sharedDataDeal()->getPelAnimVer(), 1);
    EXPECT_EQ(ArmatureDataDeal::sharedDataDeal()->getSandboxPath(), "/sdcard/pelorin");

    EXPECT_FALSE(state->getSettingTouch());
    EXPECT_TRUE(state->getHomeRet());
    // Equal to the fixed wall clock, so the launch took the current time, without adding the
    // stored server offset of 321.
    EXPECT_EQ(state->getLastRestTime(), statetest::kWednesdayMidnight);
    // The launch sets module 0; the first loading scene then makes the main view the module now opening.
    EXPECT_EQ(state->getNowModule(), 1);
    EXPECT_TRUE(state->isForeground);
    EXPECT_EQ(Utils::GetInstance()->serverTimeOffset, 321);

    // The first scene, from the next frame on, is the process's first loading scene, opening the main view.
    engine::AppRunner::stepFrame(1.0f / 60.0f);
    ASSERT_NE(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getRunningScene(), KWLoadingScene::curInstance());
    EXPECT_EQ(KWLoadingModuleData::shared().targetModuleName, "mainView");
    EXPECT_TRUE(KWLoadingModuleData::shared().isFirstLoading);
}

TEST_F(AppDelegateTest, FirstSceneRunsTheLoadingToTheMainViewAndTellsTheHost) {
    DataClondSettings offline;
    offline.serverBaseUrl.clear(); // no upload leaves the machine
    setDataClondSettings(offline);
    ASSERT_TRUE(AppStart::startWithSurface(1280, 720));
    // An empty package: no greeting, nothing to load; the welcome is skipped with a log line.
    for (int frame = 0; frame < 60 && host_.callsTo("setAllReady").empty(); ++frame) {
        // At most 60 frames run, one second of engine time, and the loop stops at the first
        // setAllReady. A loading that never finishes therefore fails the comparison below instead
        // of hanging the test.
        engine::AppRunner::stepFrame(1.0f / 60.0f);
    }
    // Comparing the whole list also checks that the host is told exactly once.
    const std::vector<host::Call> expected = {
        {"com/pelorin/main/Pelorin", "setAllReady", "()V", {}, host::Accessor{"help", "()Ljava/lang/Object;"}},
    };
    EXPECT_EQ(host_.callsTo("setAllReady"), expected);
    EXPECT_TRUE(warned("[loading] neither the greeting"));
}

TEST_F(AppDelegateTest, LaunchAsksTheHostForTheSandboxFolderThenTheMainViewsFileLists) {
    ASSERT_TRUE(AppStart::startWithSurface(1280, 720));
    // Taken before any frame is stepped, so the list holds what the launch itself asked for.
    const std::vector<host::Call> calls = host_.calls();
    ASSERT_FALSE(calls.empty());
    const host::Call sandbox = {kApplicationClass, "getSdcardPath", "()Ljava/lang/String;", {}, std::nullopt};
    EXPECT_EQ(calls[0], sandbox);
    // Without path lists, the first loading scene asks the host to list the mascot's folders.
    for (size_t i = 1; i < calls.size(); ++i) {
        // The loop only restricts which further calls may appear; it passes as well when there are
        // none.
        EXPECT_EQ(calls[i].method, "getFileList") << calls[i].describe();
    }
}

TEST_F(AppDelegateTest, SecondSurfaceStartLaunchesNothingAgain) {
    ASSERT_TRUE(AppStart::startWithSurface(1280, 720));
    engine::Application* application = engine::Application::getInstance();
    // Module 7 is a marker: a launch ends with module 1, so a second launch would overwrite it.
    pelStaticData::shareData()->setNowModule(7);
    // Forgets the calls of the first start, so that a repeated sandbox query would be the only
    // thing in the list.
    host_.clearCalls();

    ASSERT_TRUE(AppStart::startWithSurface(1024, 768));
    EXPECT_EQ(engine::Application::getInstance(), application);
    EXPECT_EQ(pelStaticData::shareData()->getNowModule(), 7);
    // The view stays and takes the new surface's size.
    EXPECT_EQ(engine::Director::getInstance()->getOpenGLView()->getFrameSize(), engine::Size(1024, 768));
    EXPECT_TRUE(host_.calls().empty());
}

TEST_F(AppDelegateTest, BadSurfaceOrNoApplicationStartsNothing) {
    // Called by hand because this test uses AppRunner::start directly. The first start has an
    // application but a zero width; the second has a good size but no application, so each refusal
    // has a single cause.
    AppStart::initHook();
    EXPECT_FALSE(engine::AppRunner::start(0, 720));
    EXPECT_FALSE(engine::AppRunner::isStarted());
    engine::Application::destroyInstance();
    EXPECT_FALSE(engine::AppRunner::start(1280, 720));
    EXPECT_FALSE(engine::AppRunner::isStarted());
    EXPECT_TRUE(host_.calls().empty());
}

TEST_F(AppDelegateTest, BackgroundThenForegroundLeavesTheSessionInTheForeground) {
    ASSERT_TRUE(AppStart::startWithSurface(1280, 720));
    pelStaticData* state = pelStaticData::shareData();
    engine::Director* director = engine::Director::getInstance();

    engine::AppRunner::pause();
    EXPECT_FALSE(state->isForeground);
    EXPECT_TRUE(director->isPaused());
    // A repeated pause must leave the state as it is; one resume then ends the pause, however many
    // came before.
    engine::AppRunner::pause();
    EXPECT_FALSE(state->isForeground);

    engine::AppRunner::resume();
    EXPECT_TRUE(state->isForeground);
    EXPECT_FALSE(director->isPaused());

    // A resume the host sends without a pause changes nothing.
    state->isForeground = false;
    engine::AppRunner::resume();
    EXPECT_FALSE(state->isForeground);
}

TEST_F(AppDelegateTest, BackgroundAndForegroundReachTheStatisticsCollectorOnceItExists) {
    // Replaces the sandbox path from SetUp with a folder that exists under the temporary root.
    // Both this and the offline settings have to be in place before the launch.
    std::filesystem::create_directories(tempPath() + "sd");
    host_.answer(kApplicationClass, "getSdcardPath", "()Ljava/lang/String;", host::Value(tempPath() + "sd"));
    DataClondSettings offline;
    offline.serverBaseUrl.clear(); // no upload leaves the machine
    setDataClondSettings(offline);
    ASSERT_TRUE(AppStart::startWithSurface(1280, 720));

    // Before anything records, a pause and a resume leave the collector uncreated.
    engine::AppRunner::pause();
    engine::AppRunner::resume();
    // getExistingMgr only looks, whereas shareMgr would create the collector and spoil the check.
    EXPECT_EQ(DataClond::getExistingMgr(), nullptr);

    DataClond* stats = DataClond::shareMgr();
    stats->startRecode();
    const int64_t start = stats->getSessionLastAlive();
    engine::WallClock::advance(10);
    engine::AppRunner::pause();
    EXPECT_EQ(stats->getSessionLastAlive(), start + 10) << "the background saves the session as alive until now";
    engine::WallClock::advance(100);
    // The clock has moved 100 seconds on and the step is a full 30, yet the last-alive time stays
    // at start + 10.
    stats->dataClondLoop(30.0f);
    EXPECT_EQ(stats->getSessionLastAlive(), start + 10) << "no loop step counts while in the background";

    engine::AppRunner::resume();
    engine::WallClock::advance(30);
    // 61 frames of 0.5 seconds make 30.5, just past one 30-second loop. The clock stands at 10 +
    // 100 + 30 = 140 seconds after the start, which is the time the loop then saves.
    for (int frame = 0; frame < 61; ++frame) {
        engine::AppRunner::stepFrame(0.5f);
    }
    EXPECT_EQ(stats->getSessionLastAlive(), start + 140) << "the foreground restarts the 30-second loop";
}

TEST_F(AppDelegateTest, LifecycleAndInputBeforeTheSurfaceAreIgnored) {
    AppStart::initHook();
    // Set to true so that a pause wrongly passed on to the application would show by turning it
    // false.
    pelStaticData::shareData()->isForeground = true;
    engine::AppRunner::pause();
    engine::AppRunner::touchBegin(1, 10, 10);
    engine::AppRunner::stepFrame(0.1f);
    EXPECT_TRUE(pelStaticData::shareData()->isForeground);
    EXPECT_FALSE(engine::AppRunner::isPaused());
    EXPECT_EQ(engine::Director::getInstance()->getTotalFrames(), 0u);
    EXPECT_TRUE(warned("[app] pause before the surface started"));
}

TEST_F(AppDelegateTest, TouchesReachTheSceneInDesignPoints) {
    ASSERT_TRUE(AppStart::startWithSurface(640, 360));
    engine::AppRunner::stepFrame(0.0f);
    std::vector<std::string> seen;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    auto note = [&seen](const char* phase, engine::Touch* touch) {
        seen.push_back(std::string(phase) + " " + std::to_string(touch->getId()) + " " +
                       std::to_string(static_cast<int>(touch->getLocation().x)) + "," +
                       std::to_string(static_cast<int>(touch->getLocation().y)));
    };
    listener->onTouchBegan = [&](engine::Touch* t, engine::Event*) {
        // Returning true claims the touch, so the later phases of the same id come to this
        // listener.
        note("began", t);
        return true;
    };
    listener->onTouchMoved = [&](engine::Touch* t, engine::Event*) { note("moved", t); };
    listener->onTouchEnded = [&](engine::Touch* t, engine::Event*) { note("ended", t); };
    listener->onTouchCancelled = [&](engine::Touch* t, engine::Event*) { note("cancelled", t); };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    // Frame pixels (top-left origin) of a 640x360 frame on the 1280x720 design area.
    engine::AppRunner::touchBegin(3, 320, 90);
    const int ids[] = {3};
    const float xs[] = {160};
    const float ys[] = {180};
    engine::AppRunner::touchesMove(1, ids, xs, ys);
    engine::AppRunner::touchEnd(3, 160, 180);
    engine::AppRunner::touchBegin(4, 0, 360);
    const int cancelIds[] = {4};
    const float cancelXs[] = {0};
    const float cancelYs[] = {360};
    engine::AppRunner::touchesCancel(1, cancelIds, cancelXs, cancelYs);
    engine::AppRunner::stepFrame(1.0f / 60.0f);

    // The design area is twice the frame and counts y from the bottom: (320, 90) becomes x = 320 *
    // 2 = 640 and y = (360 - 90) * 2 = 540. The bottom-left pixel corner (0, 360) becomes (0, 0).
    const std::vector<std::string> expected = {"began 3 640,540", "moved 3 320,360", "ended 3 320,360", "began 4 0,0",
                                               "cancelled 4 0,0"};
    EXPECT_EQ(seen, expected);
    // The callbacks refer to local variables of this test, while the dispatcher lives on until
    // TearDown.
    engine::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

} // namespace
