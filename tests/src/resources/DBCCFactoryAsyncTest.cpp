/*
 * Drives the asynchronous loading factory over fixture files, with a headless director whose
 * frames are stepped by hand. A request is queued, a worker reads its file, and a callback hears
 * of it only when a later frame runs; one all-done notice follows the last delivery. Callbacks are
 * recorded as (type, name) pairs in calls_ and the list is mostly compared whole, so a wrong
 * order, a repeat or a missing notice fails. The factory, file utilities, frame cache and worker
 * count are global, so the fixture resets them around each test, and tests that loop over worker
 * counts destroy the factory before changing g_nFactoryThreadCnt.
 */
#include "resources/DBCCFactoryAsync.h"

#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "resources/KWArmatureNode.h"
#include "resources/KWSlot.h"
#include "support/HeadlessDirector.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Call = std::pair<int, std::string>; // (type, name relative to the fixture root)

// Must end in a slash: rel() cuts exactly this many characters, and the rest has to match the
// relative names used in the requests.
const std::string kRoot = std::string(PELORIN_SOURCE_DIR) + "/tests/data/resources/";

// rfind with position 0 can match only at the start, so it is a prefix test. kRoot +
// "module/mod1.xml" becomes "module/mod1.xml", while a path in a temporary folder or the empty
// name of the all-done notice comes back unchanged.
std::string rel(const std::string& name) {
    return name.rfind(kRoot, 0) == 0 ? name.substr(kRoot.size()) : name;
}

// Binary mode keeps bytes such as the \r\n in the PNG signature from being translated on platforms
// that do so. The stream closes on return, so the file is complete before a request names it.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The PNG signature and then nothing a decoder can use: every attempt to decode it logs one line.
const std::string kBrokenPng = std::string("\x89PNG\r\n\x1a\n", 8) + "no chunks here";

// Log lines with whether the engine thread wrote them. Takes the sink from the fixture's capture while it lives.
class ThreadedLog {
public:
    ThreadedLog() {
        // The sink runs on whichever thread logs, so the thread is asked about here and stored
        // with the line; asked later in count(), it would describe the reader instead. Workers and
        // the engine thread may log at the same time, hence the lock.
        engine::setLogSink([this](engine::LogLevel, const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.emplace_back(engine::isEngineThread(), line);
        });
    }
    // The installed lambda holds this, so the sink has to be cleared before lines_ and mutex_ are
    // destroyed.
    ~ThreadedLog() { engine::setLogSink(nullptr); }
    // A copy's destructor would clear the sink while the original still depended on it.
    ThreadedLog(const ThreadedLog&) = delete;
    ThreadedLog& operator=(const ThreadedLog&) = delete;

    /// Lines containing `piece`, written on the engine thread (`engineThread`) or on any other.
    size_t count(const std::string& piece, bool engineThread) const {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t found = 0;
        for (const auto& [onEngine, line] : lines_) {
            // Adds 1 or 0: the comparison binds tighter than &&, so a line counts only if both its
            // thread and its text match.
            found += onEngine == engineThread && line.find(piece) != std::string::npos;
        }
        return found;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<bool, std::string>> lines_;
};

// Every case: a fresh director, file utilities rooted at the fixtures, a fresh factory and shared frame cache.
class DBCCFactoryAsyncTest : public ::testing::Test {
protected:
    // The director comes first, since the rest of the engine state is used under it. The factory
    // is destroyed before the worker count is set, so the first factory() call in a test starts a
    // new one; a test wanting another count sets it before that call.
    void SetUp() override {
        harness_ = std::make_unique<testing_support::HeadlessDirector>();
        engine::FileUtils::destroyInstance();
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(kRoot);
        engine::FileUtils::getInstance()->setWritablePath(writable_.slashed());
        engine::SpriteFrameCache::destroyInstance();
        DBCCFactoryAsync::destroyInstance();
        g_nFactoryThreadCnt = 1;
    }

    // The factory goes first, while the file utilities and the director it works with still exist.
    // The worker count is put back because it is global and would carry over into later tests.
    void TearDown() override {
        DBCCFactoryAsync::destroyInstance();
        engine::SpriteFrameCache::destroyInstance();
        engine::FileUtils::destroyInstance();
        harness_.reset();
        g_nFactoryThreadCnt = 1;
    }

    // Fetches the instance on each call instead of keeping a pointer, because several tests
    // destroy the factory halfway and go on with a new one.
    DBCCFactoryAsync* factory() { return DBCCFactoryAsync::getInstance(); }

    // The callback appends to calls_ without a lock, so it relies on deliveries arriving on the
    // thread that steps the frames. It holds this, and so must not outlive the fixture.
    DBAsyncCallBack recorder() {
        return [this](int type, const std::string& name, void*) { calls_.emplace_back(type, rel(name)); };
    }

    bool loopScheduled() const {
        // The scheduler entry is looked up by its key together with the factory's address as
        // target. Tests use this to check that the delivery loop unschedules itself once there is
        // nothing left to deliver.
        return engine::Director::getInstance()->getScheduler()->isScheduled("dbccAsyncAddData_", factory_key());
    }
    const void* factory_key() const { return DBCCFactoryAsync::getInstance(); }

    // Frames until nothing is left to notify; each frame first waits (bounded) for the workers to read.
    void deliverAll(int maxFrames = 200) {
        // At least two frames run even when the task count is already 0, which leaves room for a
        // notice that is still due. Waiting before each frame also covers files asked for by a
        // delivery in the frame before, such as an atlas's picture.
        for (int i = 0; i < maxFrames && (factory()->getAsyncTaskCount() > 0 || i < 2); ++i) {
            // A failed ASSERT leaves only this helper, not the calling test, so the expectations
            // after deliverAll() still run and may fail as well.
            ASSERT_TRUE(factory()->waitForWorkers(30.0)) << "workers did not finish";
            harness_->step();
        }
        // Catches the loop having stopped at maxFrames with requests still outstanding.
        EXPECT_EQ(factory()->getAsyncTaskCount(), 0);
    }

    bool logged(const std::string& piece) const { return log_.contains(piece); }

    testing_support::TempDir writable_{"factory"};
    std::unique_ptr<testing_support::HeadlessDirector> harness_;
    std::vector<Call> calls_;
    testing_support::LogCapture log_;
    // Only its address matters: it is the target under which requests and listeners are registered
    // and cancelled. The value is never read.
    int target_ = 0;
};

// What a module load asks for: skeleton files, an atlas and its picture, sheets and their pictures.
void loadModule(DBCCFactoryAsync* factory, const DBAsyncCallBack& callback, const void* target) {
    // Makes 12 skeleton requests, 1 atlas and 8 sheets. Each sheet brings two deliveries, its
    // picture and its frames, and the atlas later brings its own picture, so a full load gives 12
    // + 2 + 16 = 30 deliveries before the all-done notice.
    for (int i = 0; i < 12; ++i) {
        factory->loadDragonBonesDataAsync("module/mod" + std::to_string(i) + ".xml", 1.0f, callback, target);
    }
    // The empty picture name leaves the picture to be found through the atlas. It is requested
    // only once the atlas is delivered, and therefore lands behind the sheets requested below.
    factory->loadTextureAtlasAsync("module/cells_atlas.xml", "", callback, target);
    for (int s = 0; s < 8; ++s) {
        const std::string base = "module/sheet" + std::to_string(s);
        factory->loadTextureByPlistAsync(base + ".plist", base + ".png", engine::PixelFormat::Default, callback,
                                         target);
    }
}

// Data already in memory needs no worker: the request goes straight to the end list, and a single
// frame delivers both it and the all-done notice. That is why there is no waitForWorkers() before
// the step.
TEST_F(DBCCFactoryAsyncTest, AlreadyLoadedDataCallsBackOnTheNextFrame) {
    ASSERT_TRUE(factory()->loadDragonBonesData("module/mod0.xml"));
    factory()->loadDragonBonesDataAsync("module/mod0.xml", 1.0f, recorder(), &target_);
    EXPECT_TRUE(calls_.empty()) << "never during the request itself";
    EXPECT_TRUE(factory()->IsInAsyncEndListByFileName("module/mod0.xml"));
    harness_->step();
    EXPECT_EQ(calls_, (std::vector<Call>{{DB_ASYNC_SKELETON, "module/mod0.xml"}, {DB_ASYNC_ALL_DONE, ""}}));
    EXPECT_FALSE(loopScheduled());
}

// Registers a listener and per-request callbacks on the same target to show how the two differ.
// The requests carry their own callback, so the three file notices go there and the listener hears
// one entry against the callback's four.
TEST_F(DBCCFactoryAsyncTest, AllDoneFollowsTheLastDeliveryOnceAndReachesListeners) {
    std::vector<Call> heard;
    factory()->addOneAsyncCallBack(
        [&](int type, const std::string& name, void*) { heard.emplace_back(type, rel(name)); }, &target_);
    factory()->addOneAsyncCallBack(DBAsyncCallBack(), &target_); // ignored
    for (const char* file : {"module/mod1.xml", "module/mod2.xml", "module/mod3.xml"}) {
        factory()->loadDragonBonesDataAsync(file, 1.0f, recorder(), &target_);
    }
    EXPECT_EQ(factory()->getAsyncTaskCount(), 3);
    EXPECT_TRUE(factory()->IsInAsyncLoadByFileName("module/mod2.xml"));
    deliverAll();
    EXPECT_EQ(calls_,
              (std::vector<Call>{
                  {0, "module/mod1.xml"}, {0, "module/mod2.xml"}, {0, "module/mod3.xml"}, {DB_ASYNC_ALL_DONE, ""}}));
    // Requests with a callback reach listeners only with the all-done notice.
    EXPECT_EQ(heard, (std::vector<Call>{{DB_ASYNC_ALL_DONE, ""}}));
    EXPECT_FALSE(loopScheduled());
    EXPECT_FALSE(factory()->IsInAsyncLoadByFileName("module/mod2.xml"));
    EXPECT_NE(factory()->getArmatureData("arm2"), nullptr);
}

// Two listeners are registered under different addresses, and the request passes a null callback
// with &target_. The listener of &other hears nothing at all, not even the all-done notice.
TEST_F(DBCCFactoryAsyncTest, RequestsWithoutCallbackGoToTheListenersOfTheirTarget) {
    int other = 0;
    std::vector<Call> mine, theirs;
    factory()->addOneAsyncCallBack([&](int t, const std::string& n, void*) { mine.emplace_back(t, rel(n)); }, &target_);
    factory()->addOneAsyncCallBack([&](int t, const std::string& n, void*) { theirs.emplace_back(t, rel(n)); }, &other);
    factory()->loadDragonBonesDataAsync("module/mod1.xml", 1.0f, nullptr, &target_);
    deliverAll();
    EXPECT_EQ(mine, (std::vector<Call>{{0, "module/mod1.xml"}, {DB_ASYNC_ALL_DONE, ""}}));
    EXPECT_TRUE(theirs.empty());
}

// Runs four ways of cancelling with 1, 2 and 4 workers, twelve combinations, each on a new
// factory. With everything cancelled there is no last delivery, so the all-done notice must stay
// away too.
TEST_F(DBCCFactoryAsyncTest, ACancelledRequestIsNeverNotifiedNorFollowedByAllDone) {
    enum class Cancel { ByName, ByTarget, AllDropping, AllKeeping };
    struct Case {
        Cancel how;
        const char* label;
    };
    const Case cases[] = {{Cancel::ByName, "by name"},
                          {Cancel::ByTarget, "by target"},
                          {Cancel::AllDropping, "all, dropping"},
                          {Cancel::AllKeeping, "all, keeping"}};
    for (int workers : {1, 2, 4}) {
        for (const Case& c : cases) {
            DBCCFactoryAsync::destroyInstance();
            g_nFactoryThreadCnt = workers;
            calls_.clear();
            // Some of these may already be read by a worker when the cancel comes: none may call back.
            for (int i = 4; i < 8; ++i) {
                factory()->loadDragonBonesDataAsync("module/mod" + std::to_string(i) + ".xml", 1.0f, recorder(),
                                                    &target_);
            }
            switch (c.how) {
            case Cancel::ByName:
                for (int i = 4; i < 8; ++i) {
                    // Must succeed whether the file is still waiting or a worker has already read
                    // it; both happen, depending on timing.
                    EXPECT_TRUE(factory()->cancelOneAsyncFileLoading("module/mod" + std::to_string(i) + ".xml"));
                }
                EXPECT_FALSE(factory()->cancelOneAsyncFileLoading("module/mod4.xml")) << "already cancelled";
                break;
            case Cancel::ByTarget:
                factory()->cancelOneAsyncFileLoadingByTarget(&target_);
                break;
            case Cancel::AllDropping:
                factory()->cancelAllAsyncLoading(true);
                break;
            case Cancel::AllKeeping:
                // With false the requests still load but nobody is notified, which is why arm7 is
                // expected below. With true only the silence and the empty task count are checked.
                factory()->cancelAllAsyncLoading(false);
                break;
            }
            // A fixed number of frames instead of deliverAll(), so that a callback arriving late,
            // after the task count has reached 0, would still be caught.
            for (int frame = 0; frame < 5; ++frame) {
                ASSERT_TRUE(factory()->waitForWorkers(30.0));
                harness_->step();
            }
            EXPECT_TRUE(calls_.empty()) << c.label << ", " << workers << " workers";
            EXPECT_EQ(factory()->getAsyncTaskCount(), 0) << c.label;
            EXPECT_FALSE(loopScheduled()) << c.label;
            if (c.how == Cancel::ByName) {
                EXPECT_EQ(factory()->getArmatureData("arm4"), nullptr) << "a cancelled file loads nothing";
            }
            if (c.how == Cancel::AllKeeping) {
                EXPECT_NE(factory()->getArmatureData("arm7"), nullptr) << "kept requests still load";
            }
        }
    }
}

// Destroys the factory straight after 21 requests, without waiting, so workers may be in the
// middle of a file. The frames stepped afterwards would expose a delivery loop left in the
// scheduler.
TEST_F(DBCCFactoryAsyncTest, DestroyingWhileLoadingJoinsTheWorkersWithoutCallbacks) {
    g_nFactoryThreadCnt = 4;
    loadModule(factory(), recorder(), &target_);
    DBCCFactoryAsync::destroyInstance();
    for (int frame = 0; frame < 3; ++frame) {
        harness_->step();
    }
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(factory()->getAllSkeletonData().empty()) << "a new factory starts empty";
}

TEST_F(DBCCFactoryAsyncTest, CancellingOneOfTwoStillEndsWithAllDone) {
    factory()->loadDragonBonesDataAsync("module/mod1.xml", 1.0f, recorder(), &target_);
    factory()->loadDragonBonesDataAsync("module/mod2.xml", 1.0f, recorder(), &target_);
    // The request used a relative name and this cancel the full path; both must lead to the same
    // request. Unlike cancelling everything, one remaining request is enough for the all-done
    // notice.
    EXPECT_TRUE(factory()->cancelOneAsyncFileLoading(kRoot + "module/mod1.xml"));
    deliverAll();
    EXPECT_EQ(calls_, (std::vector<Call>{{0, "module/mod2.xml"}, {DB_ASYNC_ALL_DONE, ""}}));
}

// Changes the request list from inside a delivery. A factory that walks its finished requests
// while calling back must cope with one being removed and another being added during that walk.
TEST_F(DBCCFactoryAsyncTest, ACallbackMayCancelOrRequestMore) {
    g_nFactoryThreadCnt = 2;
    auto callback = [this](int type, const std::string& name, void*) {
        calls_.emplace_back(type, rel(name));
        if (rel(name) == "module/mod1.xml") {
            factory()->cancelOneAsyncFileLoading("module/mod2.xml"); // read already, delivered in this frame
            factory()->loadDragonBonesDataAsync("module/mod9.xml", 1.0f, recorder(), &target_);
        }
    };
    factory()->loadDragonBonesDataAsync("module/mod1.xml", 1.0f, callback, &target_);
    factory()->loadDragonBonesDataAsync("module/mod2.xml", 1.0f, callback, &target_);
    // Makes sure both files are read before the first frame, so mod2 is cancelled while its
    // delivery is already due. mod9 is requested in the same callback and has to hold back the
    // all-done notice until it is delivered itself.
    ASSERT_TRUE(factory()->waitForWorkers(30.0));
    deliverAll();
    EXPECT_EQ(calls_, (std::vector<Call>{{0, "module/mod1.xml"}, {0, "module/mod9.xml"}, {DB_ASYNC_ALL_DONE, ""}}));
}

TEST_F(DBCCFactoryAsyncTest, DeliveriesAreTheSameWithOneTwoOrFourWorkers) {
    std::vector<Call> reference;
    std::vector<std::string> referenceFrames;
    // 1 has to stay first: its run fills reference and referenceFrames, against which the runs
    // with 2 and 4 workers are compared.
    for (int workers : {1, 2, 4}) {
        DBCCFactoryAsync::destroyInstance();
        engine::SpriteFrameCache::destroyInstance();
        // Clears the pictures along with the factory and the frames, so that no run finds textures
        // left by the one before it.
        engine::Director::getInstance()->getTextureCache()->removeAllTextures();
        g_nFactoryThreadCnt = workers;
        calls_.clear();
        loadModule(factory(), recorder(), &target_);
        deliverAll();
        std::vector<std::string> frames;
        for (const auto& entry : engine::SpriteFrameCache::getInstance()->getSpriteFrames()) {
            frames.push_back(entry.first);
        }
        EXPECT_EQ(factory()->getAllSkeletonData().size(), 12u);
        EXPECT_NE(factory()->getTextureAtlas(kRoot + "module/cells_atlas.xml"), nullptr);
        EXPECT_NE(engine::Director::getInstance()->getTextureCache()->getTextureForKey(kRoot + "module/cells.png"),
                  nullptr);
        // 8 sheets with 4 frames each.
        EXPECT_EQ(frames.size(), 32u);
        ASSERT_FALSE(calls_.empty());
        EXPECT_EQ(calls_.back(), Call(DB_ASYNC_ALL_DONE, ""));
        if (workers == 1) {
            reference = calls_;
            referenceFrames = frames;
            // 12 skeletons, the atlas and its picture, a picture and a frame notice for each of 8
            // sheets, and the all-done notice: 31 in total.
            EXPECT_EQ(calls_.size(), 12u + 2u + 16u + 1u);
        } else {
            EXPECT_EQ(calls_, reference) << workers << " workers";
            EXPECT_EQ(frames, referenceFrames) << workers << " workers";
        }
    }
    // The order is the order of the requests: the atlas, then its picture after the sheets asked before it.
    EXPECT_EQ(reference[12], Call(DB_ASYNC_ATLAS, "module/cells_atlas.xml"));
    // Indexes 0 to 11 are the skeletons and 12 is the atlas. The sheets take 13 to 28, each with
    // its picture ahead of its frames, which puts the atlas's picture at 29.
    EXPECT_EQ(reference[13], Call(DB_ASYNC_IMAGE, "module/sheet0.png"));
    EXPECT_EQ(reference[14], Call(DB_ASYNC_SPRITE_FRAMES, "module/sheet0.plist"));
    EXPECT_EQ(reference[29], Call(DB_ASYNC_IMAGE, "module/cells.png"));
}

// A failed file still reaches its callback, so a caller cannot tell failure from the notice
// itself. It shows in the lookups, which return null or false, and in the log.
TEST_F(DBCCFactoryAsyncTest, BrokenFilesAreDeliveredAsFailedAndTheRestLoads) {
    g_nFactoryThreadCnt = 2;
    factory()->loadDragonBonesDataAsync("broken/bad.xml", 1.0f, recorder(), &target_);
    factory()->loadDragonBonesDataAsync("broken/missing.xml", 1.0f, recorder(), &target_);
    factory()->loadDragonBonesDataAsync("module/mod1.xml", 1.0f, recorder(), &target_);
    factory()->loadTextureByPlistAsync("broken/notaplist.plist", "module/sheet0.png", engine::PixelFormat::Default,
                                       recorder(), &target_);
    factory()->loadTextureAtlasAsync("broken/escape_atlas.xml", "", recorder(), &target_);
    deliverAll();
    EXPECT_EQ(calls_.back(), Call(DB_ASYNC_ALL_DONE, ""));
    // Three skeleton requests, two notices for the sheet (its picture is good, only the plist is
    // broken), one for the atlas, whose picture is never requested, and the all-done notice.
    EXPECT_EQ(calls_.size(), 7u) << "every request is delivered, then all-done";
    EXPECT_NE(factory()->getArmatureData("arm1"), nullptr);
    EXPECT_EQ(factory()->getSkeletonData(kRoot + "broken/bad.xml"), nullptr);
    EXPECT_FALSE(factory()->isHadLoadSpriteFile("broken/notaplist.plist"));
    EXPECT_EQ(factory()->getTextureAtlas(kRoot + "broken/escape_atlas.xml"), nullptr);
    EXPECT_TRUE(logged("[factory] skeleton data " + kRoot + "broken/bad.xml could not be loaded"));
    // The file that does not exist is logged under the name it was requested with, whereas bad.xml
    // is logged with its full path.
    EXPECT_TRUE(logged("[factory] skeleton data " + std::string("broken/missing.xml could not be loaded")));
    EXPECT_TRUE(logged("[factory] sprite sheet " + kRoot + "broken/notaplist.plist could not be loaded"));
    EXPECT_TRUE(logged("outside its folder; refused"));
}

TEST_F(DBCCFactoryAsyncTest, BuildingAtAMovementIndexPlaysThatMovement) {
    ASSERT_TRUE(factory()->loadDragonBonesData("module/mod3.xml"));
    struct Case {
        int index;
        const char* movement; // null: nothing is built
    };
    // Index 2 still builds and 3 does not, so the valid range ends there. An index outside it
    // gives null instead of being clamped to a movement that exists.
    const Case cases[] = {{0, "move0"}, {2, "move2"}, {3, nullptr}, {-1, nullptr}};
    for (const Case& c : cases) {
        engine::RefPtr<KWArmatureNode> node = factory()->buildArmatureNode(c.index, "arm3");
        if (!c.movement) {
            EXPECT_EQ(node.get(), nullptr) << c.index;
            continue;
        }
        ASSERT_NE(node.get(), nullptr) << c.index;
        const skeleton::AnimationState* state = node->getArmature()->getAnimation().getLastAnimationState();
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->getName(), c.movement);
        EXPECT_TRUE(node->getArmature()->getAnimation().isPlaying());
        // The request names only the armature, yet the node reports the full path of the file its
        // data came from.
        EXPECT_EQ(node->getDragonBonesName(), kRoot + "module/mod3.xml");
        EXPECT_NE(dynamic_cast<KWSlot*>(node->getArmature()->getSlot("body")), nullptr);
    }
    EXPECT_EQ(factory()->buildArmatureNode(0, "nobody"), nullptr);
}

// Follows two sheets through the factory's own store and the shared frame cache, which can be
// emptied independently. The steps build on each other: sheet1 is restored and then released,
// sheet2 outlives that release and is removed by name.
TEST_F(DBCCFactoryAsyncTest, SynchronousSheetsGoToTheStoreAndTheSharedCache) {
    engine::SpriteFrameCache* shared = engine::SpriteFrameCache::getInstance();
    ASSERT_TRUE(factory()->loadTextureByPlistAndImage("module/sheet1.plist", "module/sheet1.png"));
    ASSERT_TRUE(factory()->addSpriteFrameFromFile("module/sheet2.plist", "module/sheet2.png"));
    EXPECT_TRUE(factory()->isHadLoadSpriteFile("module/sheet1.plist"));
    EXPECT_EQ(factory()->getStoredFrameNames("module/sheet1.plist"),
              (std::vector<std::string>{"s1_f0.png", "s1_f1.png", "s1_f2.png", "s1_f3.png"}));
    // Holding a reference keeps this address from being reused, so the pointer comparison after
    // the restore really means the same frame object and not an equal one.
    engine::RefPtr<engine::SpriteFrame> frame = shared->getSpriteFrameByName("s1_f2.png");
    ASSERT_NE(frame.get(), nullptr);
    EXPECT_EQ(factory()->getHadCustomDisplayFrameByName("s1_f2"), frame.get());

    // The store keeps frames alive when the shared cache lets go, and puts them back.
    shared->removeSpriteFrames();
    EXPECT_TRUE(factory()->addSpriteFrameToDefaultCache("module/sheet1.plist"));
    EXPECT_EQ(shared->getSpriteFrameByName("s1_f2.png"), frame.get());

    // The list names the sheets to keep, without folder or extension: sheet1 is not in it and
    // goes, sheet2 stays.
    factory()->releaseAllSpriteFramesWithoutFrameNames({"sheet2"});
    EXPECT_FALSE(factory()->isHadLoadSpriteFile("module/sheet1.plist"));
    EXPECT_TRUE(factory()->isHadLoadSpriteFile("module/sheet2.plist"));
    factory()->removeSpriteFrameFromFile("module/sheet2.plist");
    EXPECT_FALSE(factory()->isHadLoadSpriteFile("module/sheet2.plist"));
    EXPECT_EQ(shared->getSpriteFrameByName("s2_f0.png"), nullptr);
    // The plist exists, but a missing picture is enough to fail the whole load.
    EXPECT_FALSE(factory()->loadTextureByPlistAndImage("module/sheet1.plist", "module/none.png"));
}

TEST_F(DBCCFactoryAsyncTest, StoredSheetsAnswerAsyncRequestsOnTheNextFrame) {
    ASSERT_TRUE(factory()->loadTextureByPlistAndImage("module/sheet3.plist", "module/sheet3.png"));
    engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
    factory()->loadTextureByPlistAsync("module/sheet3.plist", "module/sheet3.png", engine::PixelFormat::Default,
                                       recorder(), &target_);
    // Checked before any frame has run: the request itself puts the stored frames back into the
    // emptied shared cache, and only the notices wait for the next frame.
    EXPECT_NE(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("s3_f1.png"), nullptr);
    harness_->step();
    EXPECT_EQ(calls_, (std::vector<Call>{{DB_ASYNC_IMAGE, "module/sheet3.png"},
                                         {DB_ASYNC_SPRITE_FRAMES, "module/sheet3.plist"},
                                         {DB_ASYNC_ALL_DONE, ""}}));
}

// An exchange parks the data under the first name and brings back whatever was parked under the
// second. It does not load the second from disk: mod6 was never loaded, so after the first call
// neither name has data.
TEST_F(DBCCFactoryAsyncTest, ExchangeParksAndRestoresSkeletonData) {
    const std::string a = kRoot + "module/mod5.xml";
    const std::string b = kRoot + "module/mod6.xml";
    ASSERT_TRUE(factory()->loadDragonBonesData("module/mod5.xml"));
    factory()->ExchangeDragonData("module/mod5.xml", "module/mod6.xml", false);
    EXPECT_EQ(factory()->getSkeletonData(a), nullptr);
    EXPECT_EQ(factory()->getSkeletonData(b), nullptr) << "nothing was parked under the new name";
    // The same exchange the other way round: mod6 has nothing to park, and mod5, parked by the
    // first call, becomes available again.
    factory()->ExchangeDragonData("module/mod6.xml", "module/mod5.xml", false);
    EXPECT_NE(factory()->getSkeletonData(a), nullptr) << "restored from the store";
    // mod5 is back in use here, not parked, and the call with true removes it all the same.
    factory()->RemoveExchangeTempDragonData(true);
    EXPECT_EQ(factory()->getSkeletonData(a), nullptr);
}

TEST_F(DBCCFactoryAsyncTest, DisplayDataIsFoundByImageNameWithoutExtension) {
    ASSERT_TRUE(factory()->loadDragonBonesData("module/mod2.xml"));
    const skeleton::DisplayData* display = factory()->getDisplayData("module/mod2.xml", "cell2.png");
    ASSERT_NE(display, nullptr);
    EXPECT_FLOAT_EQ(display->pivot.x, 8.0f);
    // The file is loaded but has no such display, while the lookup below names a file that was
    // never loaded; both give null.
    EXPECT_EQ(factory()->getDisplayData("module/mod2.xml", "cell3.png"), nullptr);
    EXPECT_EQ(factory()->getDisplayData("module/none.xml", "cell2.png"), nullptr);
}

TEST_F(DBCCFactoryAsyncTest, AFileAskedForAgainWhileItLoadsIsReadOnceAndBothCallersHear) {
    testing_support::TempDir files("factory_twice");
    const std::string dir = files.slashed();
    // Each file draws one warning from its reader per read, so the warnings count the reads.
    writeFile(dir + "twice_atlas.xml",
              "<TextureAtlas name=\"twice\" imagePath=\"cells.png\" width=\"64\" height=\"64\">"
              "<SubTexture x=\"0\" y=\"0\" width=\"16\" height=\"16\"/>"
              "<SubTexture name=\"t0\" x=\"0\" y=\"0\" width=\"16\" height=\"16\"/>"
              "</TextureAtlas>");
    writeFile(dir + "twice.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                                   "<key>frames</key><dict>"
                                   "<key>t_f0.png</key><dict><key>frame</key><string>{{0,0},{16,16}}</string>"
                                   "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
                                   "<key>sourceSize</key><string>{16,16}</string></dict>"
                                   "<key>t_bad.png</key><dict><key>frame</key><string>none</string></dict>"
                                   "</dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict>"
                                   "</dict></plist>");
    writeFile(dir + "twice.png", kBrokenPng);

    using Request = std::function<void(DBCCFactoryAsync*, const DBAsyncCallBack&, const void*)>;
    struct Case {
        const char* label;
        Request request;
        std::string readWarning; // logged once per read of the file
        // What the first caller hears. The all-done notice goes with the last delivery: for a
        // skeleton that is the second caller's, but for the atlas it is the picture, which the
        // first caller's request brought in after both atlas notices.
        std::vector<Call> first;
        std::vector<Call> second; // the second request's deliveries come after the first's
    };
    const Case cases[] = {
        {"skeleton",
         [](DBCCFactoryAsync* f, const DBAsyncCallBack& cb, const void* t) {
             // Scale 0 draws a warning from the reader, and that warning is what the reads are
             // counted by. The file is still delivered to both callers.
             f->loadDragonBonesDataAsync("module/mod1.xml", 0.0f, cb, t);
         },
         "mod1.xml: scale 0 must be above 0",
         {{DB_ASYNC_SKELETON, "module/mod1.xml"}},
         {{DB_ASYNC_SKELETON, "module/mod1.xml"}, {DB_ASYNC_ALL_DONE, ""}}},
        {"atlas",
         [&](DBCCFactoryAsync* f, const DBAsyncCallBack& cb, const void* t) {
             f->loadTextureAtlasAsync(dir + "twice_atlas.xml", kRoot + "module/cells.png", cb, t);
         },
         "has no name; left out",
         // The picture is asked for once, by the first.
         {{DB_ASYNC_ATLAS, dir + "twice_atlas.xml"}, {DB_ASYNC_IMAGE, "module/cells.png"}, {DB_ASYNC_ALL_DONE, ""}},
         {{DB_ASYNC_ATLAS, dir + "twice_atlas.xml"}}},
        {"sheet",
         [&](DBCCFactoryAsync* f, const DBAsyncCallBack& cb, const void* t) {
             f->loadTextureByPlistAsync(dir + "twice.plist", kRoot + "module/sheet0.png", engine::PixelFormat::Default,
                                        cb, t);
         },
         "twice.plist: frame \"t_bad.png\" has missing or malformed geometry",
         {{DB_ASYNC_IMAGE, "module/sheet0.png"}, {DB_ASYNC_SPRITE_FRAMES, dir + "twice.plist"}},
         {{DB_ASYNC_IMAGE, "module/sheet0.png"},
          {DB_ASYNC_SPRITE_FRAMES, dir + "twice.plist"},
          {DB_ASYNC_ALL_DONE, ""}}},
        {"picture",
         [&](DBCCFactoryAsync* f, const DBAsyncCallBack& cb, const void* t) {
             // The picture cannot be decoded, so a second attempt would log a second line. Both
             // callers still get their notice for it.
             f->loadTextureByPixelFormatAsync(dir + "twice.png", engine::PixelFormat::Default, cb, t);
         },
         "[render] " + dir + "twice.png",
         {{DB_ASYNC_IMAGE, dir + "twice.png"}},
         {{DB_ASYNC_IMAGE, dir + "twice.png"}, {DB_ASYNC_ALL_DONE, ""}}},
    };
    for (int workers : {1, 2}) {
        for (const Case& c : cases) {
            DBCCFactoryAsync::destroyInstance();
            engine::SpriteFrameCache::destroyInstance();
            engine::Director::getInstance()->getTextureCache()->removeAllTextures();
            g_nFactoryThreadCnt = workers;
            // The warning is counted per run, so lines from the earlier case or worker count must
            // not remain.
            log_.clear();
            calls_.clear();
            int otherTarget = 0;
            std::vector<Call> otherCalls;
            c.request(factory(), recorder(), &target_);
            // Follows before any frame has run, so the first request is still undelivered even if
            // a worker has already read its file. The separate target and callback make it a
            // caller of its own, not a repeat of the same one.
            c.request(
                factory(), [&](int type, const std::string& name, void*) { otherCalls.emplace_back(type, rel(name)); },
                &otherTarget);
            deliverAll();
            EXPECT_EQ(log_.count(engine::LogLevel::Warning, c.readWarning), 1u)
                << c.label << ", " << workers << " workers\n"
                << log_.text();
            EXPECT_EQ(calls_, c.first) << c.label;
            EXPECT_EQ(otherCalls, c.second) << c.label;
        }
    }

    // The second does not wait for a first that was cancelled before anyone read it: it is read itself.
    DBCCFactoryAsync::destroyInstance();
    calls_.clear();
    int otherTarget = 0;
    factory()->loadDragonBonesDataAsync("module/mod2.xml", 1.0f, recorder(), &target_);
    // Unlike in the cases above, both requests record into calls_. The cancelled one would
    // therefore show up as a second mod2 entry ahead of the all-done notice.
    factory()->loadDragonBonesDataAsync("module/mod2.xml", 1.0f, recorder(), &otherTarget);
    factory()->cancelOneAsyncFileLoadingByTarget(&target_);
    deliverAll();
    EXPECT_EQ(calls_, (std::vector<Call>{{0, "module/mod2.xml"}, {DB_ASYNC_ALL_DONE, ""}}));
    EXPECT_NE(factory()->getArmatureData("arm2"), nullptr);
}

TEST_F(DBCCFactoryAsyncTest, ASheetAskedForWithoutItsPictureHasItDecodedOffTheEngineThread) {
    testing_support::TempDir files("factory_sheet");
    const std::string dir = files.slashed();
    // The plist is a copy of a good one, so only the picture written beside it can make this case
    // fail. The frames inside keep their names, hence s5_f0.png as the one looked up.
    fs::copy_file(kRoot + "module/sheet5.plist", dir + "broken.plist");
    writeFile(dir + "broken.png", kBrokenPng);
    struct Case {
        std::string sheet;
        std::string picture; // the one beside the sheet, found without being named
        const char* frame;
        bool loads;
    };
    const Case cases[] = {{kRoot + "module/sheet4.plist", kRoot + "module/sheet4.png", "s4_f0.png", true},
                          {dir + "broken.plist", dir + "broken.png", "s5_f0.png", false}};
    for (int workers : {1, 2}) {
        for (const Case& c : cases) {
            DBCCFactoryAsync::destroyInstance();
            engine::SpriteFrameCache::destroyInstance();
            engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
            textures->removeAllTextures();
            g_nFactoryThreadCnt = workers;
            calls_.clear();
            // Installed before the request, so that lines from a worker that starts at once are
            // caught too. While it lives the fixture's log_ receives nothing, so this test looks
            // only at log.
            ThreadedLog log;
            factory()->loadTextureByPlistAsync(c.sheet, "", engine::PixelFormat::Default, recorder(), &target_);
            deliverAll();
            // A picture that was not named in the request gets no notice of its own, unlike in the
            // tests that name it; the caller hears only about the frames, even when the decoding
            // fails.
            EXPECT_EQ(calls_, (std::vector<Call>{{DB_ASYNC_SPRITE_FRAMES, rel(c.sheet)}, {DB_ASYNC_ALL_DONE, ""}}));
            EXPECT_EQ(factory()->isHadLoadSpriteFile(c.sheet), c.loads) << c.sheet;
            EXPECT_EQ(textures->getTextureForKey(c.picture) != nullptr, c.loads) << c.picture;
            EXPECT_EQ(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(c.frame) != nullptr, c.loads);
            // A picture that cannot be decoded tells where the decoding ran.
            EXPECT_EQ(log.count("[render]", true), 0u) << "decoded on the engine thread: " << c.picture;
            // The good picture logs nothing. The broken one must log exactly once and away from
            // the engine thread; 0 would mean that it was never tried, 2 that it was decoded
            // twice.
            EXPECT_EQ(log.count("[render] " + c.picture, false), c.loads ? 0u : 1u) << c.picture;
        }
    }
}

TEST_F(DBCCFactoryAsyncTest, AnAtlasLoadedAlreadyAsksAgainForItsEvictedPicture) {
    const std::string atlas = "module/cells_atlas.xml";
    const std::string picture = kRoot + "module/cells.png";
    engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
    struct Case {
        bool evicted;
        std::vector<Call> calls;
    };
    const Case cases[] = {
        {true, {{DB_ASYNC_ATLAS, atlas}, {DB_ASYNC_IMAGE, "module/cells.png"}, {DB_ASYNC_ALL_DONE, ""}}},
        {false, {{DB_ASYNC_ATLAS, atlas}, {DB_ASYNC_ALL_DONE, ""}}},
    };
    // The factory is kept between the two passes, so in the second pass even the first request
    // finds the atlas loaded. Only what arrives after calls_.clear() is compared, that is, the
    // answer to the repeated request.
    for (const Case& c : cases) {
        factory()->loadTextureAtlasAsync(atlas, "", recorder(), &target_);
        deliverAll();
        ASSERT_NE(textures->getTextureForKey(picture), nullptr);
        if (c.evicted) {
            // Removes only the texture; the factory still has the atlas. The repeated request must
            // notice the gap and load the picture again, which adds the image notice that the pass
            // without eviction does not get.
            textures->removeTextureForKey(picture);
        }
        calls_.clear();
        factory()->loadTextureAtlasAsync(atlas, "", recorder(), &target_);
        deliverAll();
        EXPECT_EQ(calls_, c.calls) << (c.evicted ? "evicted" : "still cached");
        EXPECT_NE(textures->getTextureForKey(picture), nullptr);
    }
}

} // namespace
