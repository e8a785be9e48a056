#include "DataClondFixture.h"

#include "engine/files/UserDefault.h"
#include "support/LogCapture.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cerrno>

namespace statstest {
namespace {

using Mode = testing_support::LoopbackHttpServer::Mode;

class DataClondTest : public DataClondFixture {
protected:
    std::string tempPlain() { return scrambledA(readBytes(clond() + "temp/temp")); }

    /// The previous run as the test describes it: started at 900, one finished event 920-950 with a control, the
    /// last save at 990 and an event opened at 1000, then killed.
    void recordKilledRun() {
        director_->setWallClock(900);
        DataClond* stats = DataClond::shareMgr();
        stats->startRecode();
        advance(20);
        stats->beginEvent(1, "done", 5);
        stats->addOneControlToEvent("btn", "ok", 1, 2, 3, 4);
        advance(30);
        EXPECT_EQ(stats->endEvent(), 30);
        advance(40); // saves at 960 and 990
        advance(10);
        stats->beginEvent(2, "open", 8);
        restart();
    }
};

TEST_F(DataClondTest, KilledRunWithAnOpenEventIsPackedAndUploadedByteForByte) {
    recordKilledRun();
    director_->setWallClock(5000);
    DataClond* stats = DataClond::shareMgr();
    stats->startRecode();
    ASSERT_TRUE(waitForHttp());

    const std::string expected = R"(["udid-1","dev-1",42,"7.1.0",900,990,[["done",1,920,950,[["btn","ok",1,2,3,4]],5],)"
                                 R"(["open",2,1000,1010,[],8]]])";
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/log/write.v2.php");
    EXPECT_NE(
        std::find(requests[0].headers.begin(), requests[0].headers.end(), "Content-Type: application/octet-stream;"),
        requests[0].headers.end());
    EXPECT_EQ(requests[0].body, scrambledB(expected));
    EXPECT_TRUE(uploadFiles().empty());
    EXPECT_EQ(stats->getUploadRetryCount(), 0);
    EXPECT_FALSE(exists(clond() + "temp/list"));

    DataClondSession session;
    ASSERT_TRUE(readTempRecord(tempPlain(), session));
    EXPECT_EQ(session.st, 5000);
    EXPECT_EQ(session.event.st, 0);
}

TEST_F(DataClondTest, TheSettingsStoreChoosesTheServerOrTurnsTheUploadOff) {
    engine::UserDefault* store = engine::UserDefault::getInstance();
    // An empty server in the store: the packed session stays on the device and nothing is posted.
    recordKilledRun();
    store->setStringForKey(DataClond::kStatsServerKey, "");
    director_->setWallClock(5000);
    DataClond* stats = DataClond::shareMgr(); // the collector reads the key when it is made
    store->deleteValueForKey(DataClond::kStatsServerKey);
    stats->startRecode();
    ASSERT_TRUE(waitForHttp());
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_EQ(uploadFiles().size(), 1u);

    // The store names the server; the built-in one (unreachable here) is not used.
    restart();
    useServer("http://127.0.0.1:1");
    store->setStringForKey(DataClond::kStatsServerKey, server_.baseUrl());
    stats = DataClond::shareMgr();
    store->deleteValueForKey(DataClond::kStatsServerKey);
    stats->startRecode();
    ASSERT_TRUE(waitForHttp());
    ASSERT_EQ(server_.requests().size(), 2u) << "the killed run and the run kept on the device";
    for (const auto& request : server_.requests()) {
        EXPECT_EQ(request.path, "/log/write.v2.php");
    }
    EXPECT_TRUE(uploadFiles().empty());
}

TEST_F(DataClondTest, UnreadableListLinesAreSkipped) {
    useServer("");
    recordKilledRun();
    std::string list = readBytes(clond() + "temp/list");
    writeBytes(clond() + "temp/list", scrambledA("{\"pid\":") + "\n\n" + list + "garbage\xff\n");
    director_->setWallClock(5000);
    DataClond::shareMgr()->startRecode();

    ASSERT_EQ(uploadFiles(), std::vector<std::string>{"900.lt"});
    rapidjson::Document doc;
    doc.Parse(scrambledB(readBytes(clond() + "900.lt")).c_str());
    ASSERT_TRUE(doc.IsArray());
    ASSERT_EQ(doc[6].Size(), 2u);
    EXPECT_STREQ(doc[6][0][0].GetString(), "done");
    EXPECT_STREQ(doc[6][1][0].GetString(), "open");
}

TEST_F(DataClondTest, AnUnreadableTempFileDropsItsRun) {
    useServer("");
    recordKilledRun();
    writeBytes(clond() + "temp/temp", "\x01\x02 not a record");
    director_->setWallClock(5000);
    DataClond::shareMgr()->startRecode();
    EXPECT_TRUE(uploadFiles().empty());
    EXPECT_FALSE(exists(clond() + "temp/list"));
    DataClondSession session;
    ASSERT_TRUE(readTempRecord(tempPlain(), session));
    EXPECT_EQ(session.st, 5000);
}

TEST_F(DataClondTest, NothingIsWrittenBeforeRecordingStarts) {
    useServer("");
    recordKilledRun();
    const std::string killedTemp = readBytes(clond() + "temp/temp");
    director_->setWallClock(5000);
    DataClond* stats = DataClond::shareMgr();
    stats->beginEvent(3, "early", 0);
    advance(5);
    EXPECT_EQ(stats->endEvent(), 5);
    stats->beginEvent(4, "still-open", 0);
    EXPECT_EQ(readBytes(clond() + "temp/temp"), killedTemp);

    stats->startRecode();
    rapidjson::Document doc;
    doc.Parse(scrambledB(readBytes(clond() + "900.lt")).c_str());
    ASSERT_TRUE(doc.IsArray());
    EXPECT_EQ(doc[6].Size(), 2u); // the killed run's own events only
    const std::vector<DataClondItem> listed = readEventList(readBytes(clond() + "temp/list"));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].pid, "early");
    DataClondSession session;
    ASSERT_TRUE(readTempRecord(tempPlain(), session));
    EXPECT_EQ(session.event.pid, "still-open");
}

TEST_F(DataClondTest, OnAFullDiskFinishedEventsWaitInMemoryAndAreSavedWhenSpaceReturns) {
    useServer("");
    DataClond* stats = DataClond::shareMgr();
    stats->startRecode();
    stats->beginEvent(1, "before", 0);
    EXPECT_EQ(stats->endEvent(), 0);

    testing_support::LogCapture log;
    bool full = true;
    engine::FileUtils::setWriteHook([&full](const std::string&) { return full ? ENOSPC : 0; });
    const int held = static_cast<int>(DataClond::kMaxUnsavedEvents) + 5;
    for (int i = 0; i < held; ++i) {
        stats->beginEvent(2, "e" + std::to_string(i), i);
        stats->addOneControlToEvent("btn", "b", i, 0, 0, 0);
        stats->endEvent();
    }
    advance(29);
    // One line from the failed write, one for the held saves and one for the oldest events dropped.
    EXPECT_EQ(log.count(engine::LogLevel::Warning), 3u) << log.text();
    EXPECT_EQ(log.count(engine::LogLevel::Warning, "No space left on device"), 1u) << log.text();

    full = false;
    advance(1); // the loop saves what waited
    const std::vector<DataClondItem> listed = readEventList(readBytes(clond() + "temp/list"));
    ASSERT_EQ(listed.size(), DataClond::kMaxUnsavedEvents + 1);
    EXPECT_EQ(listed.front().pid, "before");
    EXPECT_EQ(listed[1].pid, "e5");
    EXPECT_EQ(listed.back().pid, "e" + std::to_string(held - 1));
    EXPECT_EQ(listed.back().controlList.size(), 1u);
    EXPECT_EQ(log.count(engine::LogLevel::Warning), 3u) << log.text();
    EXPECT_TRUE(log.contains("saved in " + clond() + " again")) << log.text();

    stats->beginEvent(3, "after", 0);
    stats->endEvent();
    EXPECT_EQ(readEventList(readBytes(clond() + "temp/list")).size(), DataClond::kMaxUnsavedEvents + 2);
}

TEST_F(DataClondTest, ANewSessionNeverTakesTheNameOfAWaitingUploadFile) {
    useServer("");
    writeBytes(clond() + "5000.lt", scrambledB("[]"));
    director_->setWallClock(5000);
    DataClond::shareMgr()->startRecode();
    EXPECT_EQ(DataClond::shareMgr()->getSessionStart(), 5001);
}

TEST_F(DataClondTest, SessionSavesFollowTheLoopAndTheBackground) {
    DataClond* stats = DataClond::shareMgr();
    stats->startRecode();
    ASSERT_TRUE(waitForHttp());
    DataClondSession session;
    advance(29);
    ASSERT_TRUE(readTempRecord(tempPlain(), session));
    EXPECT_EQ(session.et, 1000);
    host_.answer(kJavaUtil, "getUserId", "()J", host::Value(int64_t{77}));
    advance(1);
    ASSERT_TRUE(readTempRecord(tempPlain(), session));
    EXPECT_EQ(session.et, 1030);
    EXPECT_EQ(session.uid, 77);

    advance(10);
    stats->enterBackGround();
    advance(120);
    ASSERT_TRUE(readTempRecord(tempPlain(), session));
    EXPECT_EQ(session.et, 1040);
    stats->enterForeground();
    advance(30);
    ASSERT_TRUE(readTempRecord(tempPlain(), session));
    EXPECT_EQ(session.et, 1190);
}

TEST_F(DataClondTest, BadUploadFilesAreRemovedAndTheOthersStillGo) {
    writeBytes(clond() + "1.lt", "garbage");
    writeBytes(clond() + "2.lt", scrambledB("[\"two\"]"));
    writeBytes(clond() + "3.lt", "");
    writeBytes(clond() + "4.lt", scrambledB("[\"trunc"));
    writeBytes(clond() + "5.lt.old", scrambledB("{}"));
    writeBytes(clond() + "notes.txt", "left alone");
    DataClond::shareMgr()->startRecode();
    ASSERT_TRUE(waitForHttp());

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, scrambledB("[\"two\"]"));
    EXPECT_TRUE(uploadFiles().empty());
    EXPECT_TRUE(exists(clond() + "notes.txt"));
}

TEST_F(DataClondTest, FailedUploadsRetryAtGrowingDelaysAndStopAfterTheNinthFailure) {
    server_.setMode(Mode::Error);
    writeBytes(clond() + "7.lt", scrambledB("[7]"));
    DataClond* stats = DataClond::shareMgr();
    stats->startRecode();
    ASSERT_TRUE(waitForHttp());
    for (int failures = 1; failures <= DataClond::kMaxUploadRetries; ++failures) {
        ASSERT_EQ(stats->getUploadRetryCount(), failures);
        advance(failures * 45 - 1);
        ASSERT_EQ(server_.requestCount(), static_cast<size_t>(failures)) << "retry came early";
        advance(1);
        ASSERT_TRUE(server_.waitForRequests(failures + 1, std::chrono::seconds(5)));
        ASSERT_TRUE(waitForHttp());
    }
    EXPECT_EQ(server_.requestCount(), 9u);
    EXPECT_EQ(stats->getUploadRetryCount(), 8);
    advance(2000);
    EXPECT_EQ(server_.requestCount(), 9u);
    EXPECT_EQ(uploadFiles(), std::vector<std::string>{"7.lt"});

    // The next start tries again with a fresh count.
    server_.setMode(Mode::Ok);
    stats->startRecode();
    ASSERT_TRUE(waitForHttp());
    EXPECT_EQ(server_.requestCount(), 11u); // 7.lt and the session packed by this start
    EXPECT_TRUE(uploadFiles().empty());
    EXPECT_EQ(stats->getUploadRetryCount(), 0);
    for (const auto& request : server_.requests()) {
        EXPECT_EQ(request.path, "/log/write.v2.php");
    }
}

TEST_F(DataClondTest, AClosedOrSilentServerCountsAsAFailure) {
    for (Mode mode : {Mode::Close, Mode::Silent}) {
        SCOPED_TRACE(mode == Mode::Close ? "close" : "silent");
        restart();
        resetClient(0.5);
        server_.setMode(mode);
        writeBytes(clond() + "8.lt", scrambledB("[8]"));
        const size_t before = server_.requestCount();
        DataClond* stats = DataClond::shareMgr();
        stats->startRecode();
        ASSERT_TRUE(waitForHttp());
        EXPECT_EQ(server_.requestCount(), before + 1);
        EXPECT_EQ(stats->getUploadRetryCount(), 1);
        server_.setMode(Mode::Ok);
        useTotalTimeout(kPatientTimeout);
        advance(45);
        ASSERT_TRUE(waitForHttp());
        EXPECT_TRUE(uploadFiles().empty());
        EXPECT_EQ(stats->getUploadRetryCount(), 0);
    }
}

} // namespace
} // namespace statstest
