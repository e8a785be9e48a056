/*
 * Drives AsyncLoadRes, which loads groups of skeleton files and sprite sheets through
 * DBCCFactoryAsync and calls a group's callable with its key once nothing is pending. A request
 * goes from the loader to the factory's workers, arrivals are delivered in director frames, and a
 * loop scheduled by the loader unloads unwanted files one per frame. The cases look at the
 * loader's file records and groups, the factory's data, and the order of keys in done_. Loader,
 * factory and manager are singletons and the id counter and worker count are globals, so the
 * fixture resets them all around each case.
 */
#include "resources/AsyncLoadRes.h"

#include "engine/files/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "host/InProcessHost.h"
#include "resources/ArmatureDataDeal.h"
#include "resources/DBCCFactoryAsync.h"
#include "support/HeadlessDirector.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

const std::string kRoot = std::string(PELORIN_SOURCE_DIR) + "/tests/data/resources/";
// Has no closing slash, because this exact string is the key under which the host's folder listing
// is looked up.
const std::string kModule = kRoot + "module";
const char* const kBaseApplication = "com/pelorin/main/BaseApplication";
// JNI signature: one string in, an array of strings out.
const char* const kListSignature = "(Ljava/lang/String;)[Ljava/lang/String;";

// Like the helpers below, this gives a full path, the form in which the loader keeps its records.
std::string mod(int i) {
    return kModule + "/mod" + std::to_string(i) + ".xml";
}
std::string sheet(int i) {
    return kModule + "/sheet" + std::to_string(i) + ".plist";
}
// The picture belonging to a sheet. It is not a file the loader accepts; the cases use its path to
// look for the texture in the cache.
std::string picture(int i) {
    return kModule + "/sheet" + std::to_string(i) + ".png";
}

// Every case: a fresh director, file utilities rooted at the fixtures, a host that lists folders from a table, and
// fresh resource manager, factory, frame cache and loader.
class AsyncLoadResTest : public ::testing::Test {
protected:
    // The worker count must be set before the factory is next created. The id counter is static
    // and survives the loader, so it is set back by hand; the cases rely on the first id being
    // 1000.
    void SetUp() override {
        harness_ = std::make_unique<testing_support::HeadlessDirector>();
        engine::FileUtils::destroyInstance();
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(kRoot);
        engine::FileUtils::getInstance()->setWritablePath(writable_.slashed());
        host_.answer(kBaseApplication, "getSdcardPath", "()Ljava/lang/String;", host::Value(writable_.slashed()));
        // A folder without an entry in the table gives an empty list, so a missing folder and an
        // empty one look the same to the loader. The lock covers calls from whatever thread asks.
        host_.on(kBaseApplication, "getFileList", kListSignature, [this](const std::vector<host::Value>& args) {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = listings_.find(args.at(0).asString());
            return host::Value(it == listings_.end() ? std::vector<std::string>() : it->second);
        });
        engine::SpriteFrameCache::destroyInstance();
        DBCCFactoryAsync::destroyInstance();
        ArmatureDataDeal::destroyShareDataDeal();
        g_nFactoryThreadCnt = 1;
        AsyncLoadRes::setNextFileId(AsyncLoadRes::kFirstFileId);
    }

    // The loader goes first, while the factory it has requests with still exists. The worker count
    // is put back because some cases raise it.
    void TearDown() override {
        AsyncLoadRes::destroyAsyncLoadRes();
        DBCCFactoryAsync::destroyInstance();
        engine::SpriteFrameCache::destroyInstance();
        ArmatureDataDeal::destroyShareDataDeal();
        engine::FileUtils::destroyInstance();
        harness_.reset();
        g_nFactoryThreadCnt = 1;
    }

    AsyncLoadRes* loader() { return AsyncLoadRes::shareMgr(); }
    DBCCFactoryAsync* factory() { return DBCCFactoryAsync::getInstance(); }

    void list(const std::string& folder, std::vector<std::string> files) {
        std::lock_guard<std::mutex> lock(mutex_);
        listings_[folder] = std::move(files);
    }
    // Records each call in order, so the cases can check which groups completed, in what order,
    // and that none completed twice. It captures the fixture, so it must not be called after the
    // fixture is gone.
    AsyncLoadRes::LoadEndCallBack recorder() {
        return [this](const std::string& key) { done_.push_back(key); };
    }
    /// Frames until the factory has nothing left to notify; each first waits (bounded) for the workers.
    void deliverAll(int maxFrames = 200) {
        // Runs at least two frames even if the factory has nothing open, so that a late notice or
        // the unload loop gets its turn. The frame limit keeps a stuck load from hanging the run,
        // and the check after the loop reports it.
        for (int i = 0; i < maxFrames && (factory()->getAsyncTaskCount() > 0 || i < 2); ++i) {
            ASSERT_TRUE(factory()->waitForWorkers(30.0)) << "workers did not finish";
            harness_->step();
        }
        EXPECT_EQ(factory()->getAsyncTaskCount(), 0);
    }
    // Gives -1 for a file without a record. In the cases below, 0 is a file being loaded, 2 a
    // loaded one, and 3 one waiting to be removed by the loop.
    int state(const std::string& path) {
        const asyncLoadResData* file = loader()->findFile(path);
        return file ? file->fileState : -1;
    }
    // The loop is expected to run only while the loader has records, so this tells whether it was
    // started and stopped at the right time.
    bool loopScheduled() {
        return engine::Director::getInstance()->getScheduler()->isScheduled(AsyncLoadRes::kLoopKey, loader());
    }
    bool skeletonLoaded(const std::string& path) { return factory()->getSkeletonData(path) != nullptr; }

    testing_support::TempDir writable_{"asyncres"};
    std::unique_ptr<testing_support::HeadlessDirector> harness_;
    host::InProcessHost host_;
    host::ScopedBridge bridge_{host_};
    // Guards listings_ alone; done_ is read and written without a lock.
    std::mutex mutex_;
    std::map<std::string, std::vector<std::string>> listings_;
    std::vector<std::string> done_;
    // Captures the log so a case can check that a refused file is mentioned there.
    testing_support::LogCapture log_;
};

// The folder lists a sheet before the skeletons, yet the records put skeletons first. Ids follow
// the order of the records, so mod0 gets 1000, mod1 gets 1001 and the sheet gets 1002. The group
// holds those ids as pending, and each arrival takes one out.
TEST_F(AsyncLoadResTest, FolderGroupCompletesOnceEveryFileArrived) {
    list(kModule, {sheet(0), mod(0), kModule + "/notes.txt", mod(1)});
    loader()->addOneDirAsyncLoad(kModule, "", "room", recorder());
    // Skeleton data first, then sheets; the text file is no animation file.
    ASSERT_EQ(loader()->getFiles().size(), 3u);
    EXPECT_EQ(loader()->getFiles()[0].path, mod(0));
    EXPECT_EQ(loader()->getFiles()[1].path, mod(1));
    EXPECT_EQ(loader()->getFiles()[2].path, sheet(0));
    EXPECT_TRUE(loader()->getFiles()[0].isSkeleton);
    EXPECT_FALSE(loader()->getFiles()[2].isSkeleton);
    for (const asyncLoadResData& file : loader()->getFiles()) {
        EXPECT_EQ(file.fileState, 0);
        EXPECT_EQ(file.key, "room");
    }
    EXPECT_EQ(loader()->getFiles()[0].id, 1000);
    EXPECT_EQ(loader()->getFiles()[2].id, 1002);
    ASSERT_NE(loader()->findGroup("room"), nullptr);
    EXPECT_EQ(loader()->findGroup("room")->pending.size(), 3u);
    EXPECT_TRUE(loopScheduled());
    EXPECT_TRUE(done_.empty()) << "never during the call";

    deliverAll();
    EXPECT_EQ(done_, std::vector<std::string>{"room"});
    for (const asyncLoadResData& file : loader()->getFiles()) {
        EXPECT_EQ(file.fileState, 2) << file.path;
    }
    EXPECT_TRUE(skeletonLoaded(mod(0)));
    EXPECT_TRUE(factory()->isHadLoadSpriteFile(sheet(0)));
    EXPECT_NE(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("s0_f1.png"), nullptr);
    EXPECT_NE(loader()->findGroup("room"), nullptr) << "the group stays registered";
    EXPECT_TRUE(loader()->findGroup("room")->pending.empty());
}

// A group with nothing left to wait for is never registered, so its key stays free. The caller
// must be ready for the callable to run before the call returns.
TEST_F(AsyncLoadResTest, FolderWhoseFilesAreAllLoadedCallsAtOnce) {
    list(kModule, {mod(2), sheet(1)});
    loader()->addOneDirAsyncLoad(kModule, "", "first", recorder());
    deliverAll();
    ASSERT_EQ(done_, std::vector<std::string>{"first"});

    loader()->addOneDirAsyncLoad(kModule, "", "second", recorder());
    EXPECT_EQ(done_, (std::vector<std::string>{"first", "second"})) << "called within the call, with its key";
    EXPECT_EQ(loader()->findGroup("second"), nullptr) << "nothing to wait for: no group kept";
    EXPECT_EQ(loader()->getFiles().size(), 2u);
    EXPECT_EQ(factory()->getAsyncTaskCount(), 0) << "nothing asked of the factory again";
}

// An empty group counts as complete, so a caller waiting for its callable is not left hanging.
TEST_F(AsyncLoadResTest, EmptyOrMissingFolderCallsAtOnce) {
    loader()->addOneDirAsyncLoad(kRoot + "no_such_folder", "", "nothing", recorder());
    EXPECT_EQ(done_, std::vector<std::string>{"nothing"});
    EXPECT_TRUE(loader()->getFiles().empty());
    EXPECT_FALSE(loopScheduled());
}

// Each of the first six calls lacks one thing: the callable, the folder, the key or the files.
// They must leave no record, no group and no loop behind, and must not call the callable either.
TEST_F(AsyncLoadResTest, CallsThatCannotWorkChangeNothing) {
    list(kModule, {mod(0)});
    loader()->addOneDirAsyncLoad(kModule, "", "room", AsyncLoadRes::LoadEndCallBack());
    loader()->addOneDirAsyncLoad("", "", "room", recorder());
    loader()->addOneDirAsyncLoad(kModule, "", "", recorder());
    loader()->addFileListAsyncLoad({}, "room", recorder());
    loader()->addFileListAsyncLoad({mod(0)}, "", recorder());
    loader()->addFileListAsyncLoad({mod(0)}, "room", AsyncLoadRes::LoadEndCallBack());
    EXPECT_TRUE(loader()->getFiles().empty());
    EXPECT_TRUE(done_.empty());
    EXPECT_FALSE(loopScheduled());

    // A key already registered is ignored, whatever it asks for.
    loader()->addFileListAsyncLoad({mod(0)}, "room", recorder());
    // Asks for a different file under the taken key; the record count below shows that mod1 was
    // not added.
    loader()->addFileListAsyncLoad({mod(1)}, "room", recorder());
    loader()->addOneDirAsyncLoad(kModule, "", "room", recorder());
    EXPECT_EQ(loader()->getFiles().size(), 1u);
    // Unknown paths and keys are ignored.
    loader()->removeOneFile(mod(9));
    loader()->cancelOneDirAsyncLoad("nobody", true);
    // An unknown key with a plausible id, then a known key with an id it does not wait for.
    // Neither may complete a group.
    loader()->judgeHadFinishLoad("nobody", 1000);
    loader()->judgeHadFinishLoad("room", 4242);
    EXPECT_TRUE(done_.empty());
    EXPECT_EQ(state(mod(0)), 0);
}

// Unlike a folder, a list keeps the caller's order, so the sheet stays ahead of the skeleton. The
// picture is neither kind of file, so it is left out and logged, and the group does not wait for
// it.
TEST_F(AsyncLoadResTest, FileListTakesFilesInTheirOrderAndLeavesOutOtherKinds) {
    loader()->addFileListAsyncLoad({sheet(2), "module/mod3.xml", picture(2)}, "list", recorder());
    ASSERT_EQ(loader()->getFiles().size(), 2u);
    EXPECT_EQ(loader()->getFiles()[0].path, sheet(2));
    EXPECT_EQ(loader()->getFiles()[1].path, mod(3)) << "relative names are taken as full paths";
    EXPECT_TRUE(log_.contains("sheet2.png"));
    deliverAll();
    EXPECT_EQ(done_, std::vector<std::string>{"list"});
    EXPECT_TRUE(skeletonLoaded(mod(3)));
}

// A record has room for one key, that of the group that added the file first. A later group holds
// the file's id as pending but is not told of its arrival, so it completes with the all-done
// notice at the latest.
TEST_F(AsyncLoadResTest, SharedFileIsLoadedOnceAndReportedToTheGroupThatAddedItFirst) {
    loader()->addFileListAsyncLoad({mod(1)}, "first", recorder());
    loader()->addFileListAsyncLoad({mod(1), mod(2)}, "second", recorder());
    ASSERT_EQ(loader()->getFiles().size(), 2u) << "one record for the shared file";
    const asyncLoadResData* shared = loader()->findFile(mod(1));
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->key, "first");
    const int sharedId = shared->id;
    EXPECT_EQ(loader()->findGroup("second")->pending.count(sharedId), 1u);

    // The arrivals as the factory reports them, one by one: the shared file completes only the first group.
    loader()->asyncLoadDbDataCallBack(DB_ASYNC_SKELETON, mod(1), nullptr);
    EXPECT_EQ(done_, std::vector<std::string>{"first"});
    loader()->asyncLoadDbDataCallBack(DB_ASYNC_SKELETON, mod(2), nullptr);
    EXPECT_EQ(done_, std::vector<std::string>{"first"}) << "still waiting for the shared file";
    EXPECT_EQ(loader()->findGroup("second")->pending.size(), 1u);
    // The factory's all-done notice completes it.
    loader()->asyncLoadDbDataCallBack(DB_ASYNC_ALL_DONE, "", nullptr);
    EXPECT_EQ(done_, (std::vector<std::string>{"first", "second"}));

    // The real deliveries then change nothing: no callable runs twice.
    deliverAll();
    EXPECT_EQ(done_, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(skeletonLoaded(mod(1)));
    EXPECT_TRUE(skeletonLoaded(mod(2)));
}

// Five entries give four records, because sheet3 is in both lists. It reports to "a", so "b" is
// completed by the all-done notice and comes second, with one worker as well as with two.
TEST_F(AsyncLoadResTest, SharedFileGroupsBothCompleteThroughTheFactory) {
    for (int workers : {1, 2}) {
        SCOPED_TRACE(workers);
        // Both are dropped before the worker count changes, so the next factory is created with
        // the new count.
        AsyncLoadRes::destroyAsyncLoadRes();
        DBCCFactoryAsync::destroyInstance();
        g_nFactoryThreadCnt = workers;
        done_.clear();
        loader()->addFileListAsyncLoad({mod(4), mod(5), sheet(3)}, "a", recorder());
        loader()->addFileListAsyncLoad({sheet(3), mod(6)}, "b", recorder());
        EXPECT_EQ(loader()->getFiles().size(), 4u);
        deliverAll();
        EXPECT_EQ(done_, (std::vector<std::string>{"a", "b"}));
        for (const asyncLoadResData& file : loader()->getFiles()) {
            EXPECT_EQ(file.fileState, 2) << file.path;
        }
    }
}

// Removing a file only marks it as unwanted. Adding it again before it is gone takes the mark back
// and returns the same id, so the group that waits for that id still completes.
TEST_F(AsyncLoadResTest, RemovingAFileStillLoadingAndAddingItAgainKeepsIt) {
    loader()->addFileListAsyncLoad({mod(7)}, "g", recorder());
    const int id = loader()->findFile(mod(7))->id;
    loader()->removeOneFile(mod(7));
    EXPECT_NE(state(mod(7)), 0);
    EXPECT_EQ(loader()->addOneFile(mod(7), "g"), id) << "still on its way under its id";
    EXPECT_EQ(state(mod(7)), 0);
    deliverAll();
    EXPECT_EQ(state(mod(7)), 2);
    EXPECT_TRUE(skeletonLoaded(mod(7)));
    EXPECT_EQ(done_, std::vector<std::string>{"g"});
    // Frames go by: a wanted file stays.
    harness_->advance(0.5f);
    EXPECT_EQ(state(mod(7)), 2);
    EXPECT_TRUE(skeletonLoaded(mod(7)));
}

// A request that no worker has taken yet can be withdrawn, so the file goes straight to state 3
// instead of waiting for an arrival that will not come. The loop then drops the record, and
// nothing is loaded.
TEST_F(AsyncLoadResTest, FileUnwantedWhileLoadingIsDroppedWithoutArriving) {
    loader()->addFileListAsyncLoad({mod(8)}, "g", recorder());
    loader()->removeOneFile(mod(8));
    EXPECT_EQ(state(mod(8)), 3) << "the factory dropped the waiting request";
    deliverAll();
    EXPECT_EQ(state(mod(8)), -1) << "gone from the list";
    EXPECT_FALSE(skeletonLoaded(mod(8)));
    EXPECT_FALSE(loopScheduled());
    // Added again later it is a new file with a new id.
    EXPECT_EQ(loader()->addOneFile(mod(8), "g"), 1001);
}

// Spreading the unloading over frames keeps a large group from costing a single long frame. Three
// files need three frames here, in the order of their records: mod0, mod1, then the sheet.
TEST_F(AsyncLoadResTest, LoadedFilesAreUnloadedOnePerFrame) {
    loader()->addFileListAsyncLoad({mod(0), mod(1), sheet(4)}, "g", recorder());
    deliverAll();
    ASSERT_EQ(done_, std::vector<std::string>{"g"});
    engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
    ASSERT_NE(textures->getTextureForKey(picture(4)), nullptr);

    // The result -1 means the file is loaded and nothing has to be waited for.
    EXPECT_EQ(loader()->addOneFile(mod(0), "other"), -1) << "already there";
    for (const std::string& path : {mod(0), mod(1), sheet(4)}) {
        loader()->removeOneFile(path);
        EXPECT_EQ(state(path), 3);
    }
    harness_->step();
    EXPECT_FALSE(skeletonLoaded(mod(0)));
    EXPECT_TRUE(skeletonLoaded(mod(1)));
    EXPECT_EQ(loader()->getFiles().size(), 2u);
    harness_->step();
    EXPECT_FALSE(skeletonLoaded(mod(1)));
    EXPECT_TRUE(factory()->isHadLoadSpriteFile(sheet(4)));
    EXPECT_TRUE(loopScheduled());
    // Unloading a sheet also takes its frames out of the frame cache and its picture out of the
    // texture cache.
    harness_->step();
    EXPECT_FALSE(factory()->isHadLoadSpriteFile(sheet(4)));
    EXPECT_EQ(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("s4_f0.png"), nullptr);
    EXPECT_EQ(textures->getTextureForKey(picture(4)), nullptr) << "nothing else held the picture";
    EXPECT_TRUE(loader()->getFiles().empty());
    EXPECT_FALSE(loopScheduled()) << "the loop stops with the list empty";
}

// A loaded file marked for unloading goes from state 3 back to 2. Nothing is loaded again, so the
// result is -1 and not an id.
TEST_F(AsyncLoadResTest, ReAddingAFileToBeUnloadedKeepsIt) {
    loader()->addFileListAsyncLoad({mod(2)}, "g", recorder());
    deliverAll();
    loader()->removeOneFile(mod(2));
    EXPECT_EQ(loader()->addOneFile(mod(2), "g"), -1);
    EXPECT_EQ(state(mod(2)), 2);
    harness_->advance(0.2f);
    EXPECT_TRUE(skeletonLoaded(mod(2)));
}

// After 100000000 the counter goes back to 1000, never to 0 or below, because those results have
// other meanings: 0 is a refused file and -1 a loaded one. The refused text file uses up no id, so
// the next one is 1002.
TEST_F(AsyncLoadResTest, IdAfterTheLastOneStartsAgainAtTheFirst) {
    AsyncLoadRes::setNextFileId(AsyncLoadRes::kLastFileId);
    EXPECT_EQ(loader()->addOneFile(mod(0), "g"), 100000000);
    EXPECT_EQ(loader()->addOneFile(mod(1), "g"), 1000);
    EXPECT_EQ(loader()->addOneFile(mod(2), "g"), 1001);
    EXPECT_EQ(loader()->addOneFile(kModule + "/readme.txt", "g"), 0) << "no animation file: refused";
    EXPECT_EQ(AsyncLoadRes::getNextFileId(), 1002);
    deliverAll();
}

// Cancelling without dropping withdraws the requests but keeps the group, its pending ids and its
// records. With no delivery left, the factory sends no all-done notice, so the group would wait
// on. The notice given by hand loads the file within the call and completes the group.
TEST_F(AsyncLoadResTest, AllDoneLoadsWhatIsStillPendingAtOnce) {
    loader()->addFileListAsyncLoad({mod(9)}, "g", recorder());
    // The group keeps waiting, but the factory will never bring the file.
    loader()->cancelOneDirAsyncLoad("g", false);
    ASSERT_NE(loader()->findGroup("g"), nullptr);
    EXPECT_EQ(loader()->findGroup("g")->pending.size(), 1u);
    deliverAll();
    EXPECT_TRUE(done_.empty());
    EXPECT_FALSE(skeletonLoaded(mod(9)));

    loader()->noticeAllLoadEnd();
    EXPECT_EQ(done_, std::vector<std::string>{"g"});
    EXPECT_TRUE(skeletonLoaded(mod(9)));
    EXPECT_EQ(state(mod(9)), 2);
    loader()->noticeAllLoadEnd();
    EXPECT_EQ(done_.size(), 1u) << "nothing left pending";
}

TEST_F(AsyncLoadResTest, FactorysAllDoneCompletesGroupsWhoseFilesWereCancelled) {
    // Cancelling the sheet leaves its picture's request, whose delivery is the factory's last: the all-done notice
    // that follows loads the cancelled files at once.
    loader()->addFileListAsyncLoad({mod(9), sheet(5)}, "g", recorder());
    // Differs from the case above in the sheet alone: here a delivery remains after the cancel, so
    // the notice comes from the factory.
    loader()->cancelOneDirAsyncLoad("g", false);
    deliverAll();
    EXPECT_EQ(done_, std::vector<std::string>{"g"});
    EXPECT_TRUE(skeletonLoaded(mod(9)));
    EXPECT_TRUE(factory()->isHadLoadSpriteFile(sheet(5)));
    EXPECT_EQ(state(mod(9)), 2);
    EXPECT_EQ(state(sheet(5)), 2);
}

// A cancelled file still has its record, but no request. Adding it again must make a new one and
// return a positive id, otherwise the file would never arrive. The record keeps its first key, so
// "g" is called although "h" asked.
TEST_F(AsyncLoadResTest, CancelledFileIsAskedForAgainWhenAddedAgain) {
    loader()->addFileListAsyncLoad({mod(10)}, "g", recorder());
    loader()->cancelOneDirAsyncLoad("g", false);
    EXPECT_GT(loader()->addOneFile(mod(10), "h"), 0);
    deliverAll();
    EXPECT_TRUE(skeletonLoaded(mod(10)));
    EXPECT_EQ(done_, std::vector<std::string>{"g"}) << "the file reports to the group that added it first";
}

// With true, the group goes at once and its files are marked for unloading. Two files take two
// frames. Afterwards the key and the file behave as new: the file is loaded again and the callable
// runs a second time.
TEST_F(AsyncLoadResTest, DroppingAGroupLetsItsFilesGoAndFreesItsKey) {
    loader()->addFileListAsyncLoad({mod(3), mod(4)}, "g", recorder());
    deliverAll();
    loader()->cancelOneDirAsyncLoad("g", true);
    EXPECT_EQ(loader()->findGroup("g"), nullptr);
    EXPECT_EQ(state(mod(3)), 3);
    EXPECT_EQ(state(mod(4)), 3);
    harness_->step();
    harness_->step();
    EXPECT_TRUE(loader()->getFiles().empty());
    EXPECT_FALSE(skeletonLoaded(mod(3)));

    loader()->addFileListAsyncLoad({mod(3)}, "g", recorder());
    EXPECT_NE(loader()->findGroup("g"), nullptr) << "the key can be used again";
    deliverAll();
    EXPECT_EQ(done_, (std::vector<std::string>{"g", "g"}));
}

// The same two modes applied to all groups. After the first call the groups remain but are never
// called, because their requests are withdrawn and nothing is delivered. The second call removes
// the groups, and the loop then clears the records.
TEST_F(AsyncLoadResTest, CancelAllWithoutDroppingKeepsTheGroups) {
    loader()->addFileListAsyncLoad({mod(5)}, "a", recorder());
    loader()->addFileListAsyncLoad({mod(6)}, "b", recorder());
    loader()->cancelAllDirAsynLoad(false);
    EXPECT_NE(loader()->findGroup("a"), nullptr);
    EXPECT_NE(loader()->findGroup("b"), nullptr);
    deliverAll();
    EXPECT_TRUE(done_.empty());
    loader()->cancelAllDirAsynLoad(true);
    EXPECT_EQ(loader()->findGroup("a"), nullptr);
    EXPECT_EQ(loader()->findGroup("b"), nullptr);
    harness_->advance(0.1f);
    EXPECT_TRUE(loader()->getFiles().empty());
    EXPECT_FALSE(skeletonLoaded(mod(5)));
}

// Does in one call what the loop does over several frames: loaded files are unloaded, including
// the sheet's picture, and the loop is stopped. The group "h" was still loading, so its callable
// never runs.
TEST_F(AsyncLoadResTest, ClearAllUnloadsAtOnceAndCancelsWhatIsOnItsWay) {
    loader()->addFileListAsyncLoad({mod(0), sheet(6)}, "g", recorder());
    deliverAll();
    loader()->addFileListAsyncLoad({mod(1)}, "h", recorder());
    loader()->clearAllFile();
    EXPECT_FALSE(skeletonLoaded(mod(0)));
    EXPECT_FALSE(factory()->isHadLoadSpriteFile(sheet(6)));
    EXPECT_EQ(engine::Director::getInstance()->getTextureCache()->getTextureForKey(picture(6)), nullptr);
    EXPECT_TRUE(loader()->getFiles().empty()) << "the waiting request was cancelled, so it went too";
    EXPECT_FALSE(loopScheduled());
    deliverAll();
    EXPECT_FALSE(skeletonLoaded(mod(1)));
    EXPECT_EQ(done_, std::vector<std::string>{"g"});
}

// A failed parse counts as an arrival, otherwise one bad file would hold up its group for good.
// The callable therefore does not promise that every file is usable, and a caller has to check for
// the data.
TEST_F(AsyncLoadResTest, FileThatCannotBeParsedStillCompletesItsGroup) {
    loader()->addFileListAsyncLoad({"broken/bad.xml", mod(11)}, "g", recorder());
    deliverAll();
    EXPECT_EQ(done_, std::vector<std::string>{"g"});
    EXPECT_FALSE(skeletonLoaded(kRoot + "broken/bad.xml"));
    EXPECT_TRUE(skeletonLoaded(mod(11)));
}

// The factory outlives the loader here, so requests already with a worker still finish. The
// factory must no longer call the deleted loader for them, and no callable may run.
TEST_F(AsyncLoadResTest, DestroyedWhileLoadingNothingCallsBack) {
    for (int workers : {1, 2}) {
        SCOPED_TRACE(workers);
        DBCCFactoryAsync::destroyInstance();
        g_nFactoryThreadCnt = workers;
        // These files are added on their own and "g" is not registered as a group; more files than
        // workers leaves some requests waiting when the loader goes.
        for (int i = 0; i < 6; ++i) {
            loader()->addOneFile(mod(i), "g");
        }
        loader()->addFileListAsyncLoad({sheet(0), sheet(1)}, "h", recorder());
        harness_->step(); // some may be taken by a worker already
        AsyncLoadRes::destroyAsyncLoadRes();
        deliverAll(); // a call into the deleted loader would be caught by the sanitizers
        EXPECT_TRUE(done_.empty());
    }
}

} // namespace
