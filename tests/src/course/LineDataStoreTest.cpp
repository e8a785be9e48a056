// The common and per-user stores: scrambled JSON written whole, read back with their fallbacks.

#include "LineDataFixture.h"

#include "app/ScrambleHelpers.h"

#include <rapidjson/document.h>

namespace coursetest {
namespace {

// Each test fills the model behind data(), saves it as scrambled JSON under writablePath(), calls
// dropSingletons() and checks what a fresh model reads back. The common store returns with the
// first use of data(), so a test that plants that file does so before touching the model. The
// tests bring in the per-user store with an explicit loadUserDataInfo(), which chooses its file by
// the host user set at that moment. Later tests cover damaged, leftover and failed writes, then
// the model's resets and lookups.
class LineDataStoreTest : public LineDataFixture {
protected:
    /// The store's JSON as written.
    std::string unscrambled(const std::string& path) {
        // DecodeString works in place on this copy, so the file on disk stays scrambled for later
        // reads.
        std::string text = readFile(path);
        DecodeString(text);
        return text;
    }

    // Takes `json` by value because EncodeString rewrites its argument. Writing around the model's
    // own save lets a test plant any text, broken JSON included.
    void writeScrambled(const std::string& path, std::string json) {
        EncodeString(json);
        writeFile(path, json);
    }

    /// Leaves a file a killed writer could have left, holding `json`, next to the stores.
    void leaveTemporary(const std::string& json) {
        // The name has to pass isWriteTemporary, or the test would only show that an unrelated
        // file is ignored. A failed ASSERT leaves just this helper; the calling test carries on.
        const std::string name = ".tmp.4242.7";
        ASSERT_TRUE(engine::FileUtils::isWriteTemporary(name));
        writeScrambled(writablePath() + name, json);
    }
};

TEST_F(LineDataStoreTest, TheCommonStoreIsScrambledAndReadBackWhole) {
    // Kept below kNow, since a time later than now would come back as 0.
    data()->updateTimes["5"] = static_cast<int32_t>(kNow - 60);
    data()->studentCounts["5_501"] = 321;
    ASSERT_TRUE(data()->ansyicOperaterList(R"({"cplist":[{"cpid":1,"sort":0}]})", true));
    ASSERT_TRUE(data()->ansyicOneChannelInfo(9, R"({"result":{"channelId":9,"type":3}})", false));
    const std::string channels = R"({"list":[{"channelId":9,"channel":"Nine"},{"channelId":10}]})";
    ASSERT_TRUE(data()->ansyicChannelList(channels));
    ASSERT_TRUE(data()->saveDataInfo());

    const std::string path = writablePath() + "live_normal_all_info.data";
    // A member name found in the raw bytes would mean the JSON was written unscrambled.
    EXPECT_EQ(readFile(path).find("course_last_update_time"), std::string::npos) << "scrambled on disk";
    rapidjson::Document doc;
    doc.Parse(unscrambled(path).c_str());
    ASSERT_TRUE(doc.IsObject());
    // The order counts as well as the names: the loop compares by position, and the final index of
    // 5 catches members missing from the end.
    const char* members[] = {"course_last_update_time", "course_his_use_count", "s_operatorerContent",
                             "s_channelListContent", "s_channelListStr"};
    int index = 0;
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it, ++index) {
        EXPECT_STREQ(it->name.GetString(), members[index]);
    }
    EXPECT_EQ(index, 5);

    // From here the values can only come from disk. No load is called: the first data() brings the
    // common store in.
    dropSingletons();
    EXPECT_EQ(data()->updateTimes["5"], kNow - 60);
    EXPECT_EQ(data()->studentCounts["5_501"], 321);
    EXPECT_EQ(data()->operators.size(), 1u);
    EXPECT_EQ(data()->channelInfos["9"].type, 3);
    EXPECT_EQ(data()->channelListText, channels);
    // Both list entries count, including channel 10, which has no name.
    EXPECT_EQ(pelStaticData::shareData()->getNewChannelInfo().size(), 2u) << "the channel list reaches the session";
}

TEST_F(LineDataStoreTest, AnUpdateTimeFromTheFutureLoadsAsZero) {
    // Three entries probe the edges: kNow + 1 becomes 0, kNow itself is kept, and a "v" given as a
    // string is dropped.
    writeScrambled(writablePath() + "live_normal_all_info.data",
                   R"({"course_last_update_time":[{"t":"5","v":)" + std::to_string(kNow + 1) +
                       R"(},{"t":"6","v":)" + std::to_string(kNow) + R"(},{"t":"7","v":"12"}]})");
    EXPECT_EQ(data()->updateTimes["5"], 0);
    EXPECT_EQ(data()->updateTimes["6"], kNow) << "now is not later than now";
    // count() is needed here, as operator[] would insert the key and return 0, which looks just
    // like a reset future time.
    EXPECT_EQ(data()->updateTimes.count("7"), 0u) << "an entry of another type is skipped";
}

TEST_F(LineDataStoreTest, TheUserStoreIsNamedAfterTheUserAndFallsBackToThePlainOne) {
    // The user must be set before saving, because the save takes the file's prefix from it and
    // records it in curUserId.
    setHostUser(42);
    data()->watchTimes["5_501"] = 30;
    ASSERT_TRUE(data()->saveUserDataInfo());
    EXPECT_TRUE(std::filesystem::exists(writablePath() + "42_live_user_info.data"));
    EXPECT_FALSE(std::filesystem::exists(writablePath() + "live_user_info.data"));
    EXPECT_EQ(data()->curUserId, 42);

    // User 7 has no store of their own: the plain one is read.
    setHostUser(0);
    // Discards user 42's 30, so that the plain store, written for user 0, holds only 11.
    dropSingletons();
    data()->watchTimes["5_501"] = 11;
    ASSERT_TRUE(data()->saveUserDataInfo());
    setHostUser(7);
    dropSingletons();
    data()->loadUserDataInfo();
    // The id is user 7's even though the data came from the plain file.
    EXPECT_EQ(data()->curUserId, 7);
    EXPECT_EQ(data()->watchTimes["5_501"], 11);

    // User 42 reads their own, not the plain one.
    setHostUser(42);
    dropSingletons();
    data()->loadUserDataInfo();
    // Both files exist now, holding 30 and 11, so the value tells which one was read.
    EXPECT_EQ(data()->watchTimes["5_501"], 30);
}

TEST_F(LineDataStoreTest, TheUserStoreRoundTripsAndDerivesTheLines) {
    setHostUser(42);
    HadPlayCourseItem played;
    played.courseId = 501;
    played.lessonId = 77; // not stored
    played.watchedOver = 1;
    played.watchTime = 600;
    played.isReview = 1;
    played.reviewDuration = 40;
    played.reviewLessonId = 88;
    played.reviewTime = 1700000000;
    data()->hadPlayLists["5"] = {played};
    data()->hadPlayLists["6"] = {};
    data()->hadPlayText["5"] = "[raw]";
    data()->preLoginTime = 1234;
    data()->watchTimes["5_501"] = 600;
    data()->taskProgressText["5"] = "{\"result\":1}";
    ASSERT_TRUE(data()->saveUserDataInfo());
    const std::string json = unscrambled(writablePath() + "42_live_user_info.data");
    // The text matches only if the two members are adjacent and their numbers unquoted.
    EXPECT_NE(json.find(R"("is_play":1,"playTime":600)"), std::string::npos) << json;
    EXPECT_EQ(json.find(R"("t":"6")"), std::string::npos) << "a channel with an empty list is not written";

    dropSingletons();
    // The stores do not bring back the course line, so it is parsed again before the history
    // loads; the last check needs the courses in place.
    ASSERT_EQ(data()->ansyicLineData(5, readFile(fixturePath("line_channel5.json"))), 1);
    data()->loadUserDataInfo();
    ASSERT_EQ(data()->hadPlayLists["5"].size(), 1u);
    HadPlayCourseItem expected = played;
    // The one field that is not stored returns as 0; comparing whole items covers all the others.
    expected.lessonId = 0;
    EXPECT_EQ(data()->hadPlayLists["5"][0], expected);
    EXPECT_EQ(data()->hadPlayText["5"], "[raw]");
    EXPECT_EQ(data()->preLoginTime, 1234);
    EXPECT_EQ(data()->watchTimes["5_501"], 600);
    EXPECT_EQ(data()->taskProgressText["5"], "{\"result\":1}");
    // The progress text comes back as a string without being parsed into taskProgress.
    EXPECT_TRUE(data()->taskProgress.empty()) << "raw progress is only kept";
    EXPECT_EQ(data()->getChannelCourse(5).courses.front().kind, LineCourseItem::kKindHead) << "lines derived";
}

TEST_F(LineDataStoreTest, ABrokenStoreLeavesTheModelAsItWas) {
    const std::string common = writablePath() + "live_normal_all_info.data";
    const std::string user = writablePath() + "live_user_info.data";
    // One object cut off before its closing brackets, one valid document that is not an object,
    // and three raw bytes. The explicit length matters: without it the leading zero byte would
    // make an empty string, which counts as no failure.
    for (const std::string& bytes : {std::string("{\"course_his_use_count\":[{\"t\":\"5_1\",\"v\":3}"),
                                     std::string("[1,2,3]"), std::string("\x00\x01\x02", 3)}) {
        SCOPED_TRACE(bytes);
        dropSingletons();
        writeScrambled(common, bytes);
        writeScrambled(user, bytes);
        // The 9 differs from the 3 in the cut-off text, so a store applied halfway before the
        // error would show.
        data()->studentCounts["5_1"] = 9;
        data()->watchTimes["5_1"] = 9;
        data()->loadDataInfo();
        data()->loadUserDataInfo();
        EXPECT_EQ(data()->studentCounts["5_1"], 9);
        EXPECT_EQ(data()->watchTimes["5_1"], 9);
        EXPECT_TRUE(log().contains("store " + common + " is corrupted")) << log().text();
        EXPECT_TRUE(log().contains("store " + user + " is corrupted"));
    }
    // Missing and empty files are no failure.
    dropSingletons();
    std::filesystem::remove(common);
    writeFile(user, "");
    // Creating the model before counting keeps anything logged during creation out of the
    // comparison.
    LineData* model = data();
    const size_t before = warnings().size();
    model->loadUserDataInfo();
    EXPECT_EQ(warnings().size(), before);
}

TEST_F(LineDataStoreTest, ALeftoverTemporaryIsNeverTakenForAStore) {
    data()->watchTimes["5_501"] = 1;
    ASSERT_TRUE(data()->saveUserDataInfo());
    // The leftover says 2 and the real store 1, so the loaded value shows its source.
    leaveTemporary(R"({"course_watch_time":[{"t":"5_501","v":2}]})");
    dropSingletons();
    data()->loadUserDataInfo();
    EXPECT_EQ(data()->watchTimes["5_501"], 1);

    // With the real store gone the leftover is the only candidate, and it still must not be picked
    // up.
    std::filesystem::remove(writablePath() + "live_user_info.data");
    dropSingletons();
    data()->loadUserDataInfo();
    EXPECT_EQ(data()->watchTimes.count("5_501"), 0u);
}

TEST_F(LineDataStoreTest, AFailedWriteKeepsTheOldStore) {
    data()->watchTimes["5_501"] = 1;
    ASSERT_TRUE(data()->saveUserDataInfo());
    // Makes writes fail as on a full disk. The hook is set through a static call, so it is cleared
    // below before anything else is written.
    engine::FileUtils::setWriteHook([](const std::string&) { return ENOSPC; });
    data()->watchTimes["5_501"] = 2;
    EXPECT_FALSE(data()->saveUserDataInfo());
    engine::FileUtils::setWriteHook(nullptr);
    EXPECT_EQ(data()->watchTimes["5_501"], 2) << "the model stays authoritative";
    dropSingletons();
    data()->loadUserDataInfo();
    // The failed save neither emptied nor replaced the file: the earlier 1 is still there.
    EXPECT_EQ(data()->watchTimes["5_501"], 1);
}

TEST_F(LineDataStoreTest, ResetTodayFirstLoginStoresTheServerTime) {
    // No save follows, so the value found after the drop proves that this call writes the store
    // itself.
    data()->resetTodayFirstLogin();
    EXPECT_EQ(data()->preLoginTime, kNow);
    dropSingletons();
    data()->loadUserDataInfo();
    EXPECT_EQ(data()->preLoginTime, kNow);
}

TEST_F(LineDataStoreTest, TheSignalDispatchReachesTheModelWhileItExists) {
    // Has to come before any data() call, since data() would create the model.
    EXPECT_FALSE(SceneHooks::passCourseUserInfo("{\"uid\":42}")) << "no model yet";
    setHostUser(42);
    data()->watchTimes["5_501"] = 42;
    ASSERT_TRUE(data()->saveUserDataInfo());
    setHostUser(8);
    dropSingletons();
    data()->watchTimes["5_501"] = 8;
    ASSERT_TRUE(data()->saveUserDataInfo());
    data()->loadUserDataInfo();
    ASSERT_EQ(data()->curUserId, 8);

    // User 42 signs in: their history replaces user 8's.
    EXPECT_TRUE(SceneHooks::passCourseUserInfo("{\"uid\":42}"));
    EXPECT_EQ(data()->curUserId, 42);
    EXPECT_EQ(data()->watchTimes["5_501"], 42);
    // The result is true even for unusable text: it tells that a model exists, not that the text
    // was accepted.
    EXPECT_TRUE(SceneHooks::passCourseUserInfo("not json"));
    EXPECT_EQ(data()->curUserId, 42) << "a text without a uid changes nothing";

    LineData::destoryLineData();
    // After destruction the dispatch reports false and does not create a new model.
    EXPECT_FALSE(SceneHooks::passCourseUserInfo("{\"uid\":42}"));
    EXPECT_TRUE(LineData::isInstanceNull());
}

TEST_F(LineDataStoreTest, ResetDataReturnsTheFlagsAndDropsThePerUserState) {
    // Every flag is set to the opposite of its reset value, so a flag that resetData() forgets
    // fails the checks below.
    data()->channelEntryEnabled = false;
    data()->firstEntry = false;
    data()->redFlagPending = false;
    data()->lessonStarting = true;
    data()->setWaitGotoChannel(false);
    EXPECT_TRUE(data()->waitGotoChannel) << "asking to wait always waits";
    data()->waitToLive = true;
    data()->clickChannel = true;
    data()->pendingChannelId = 4;
    data()->banZhurenMsgCount = 3;
    data()->requestRunTimes["taskprogress5"] = 1;
    data()->watchTimes["5_1"] = 1;
    data()->studentCounts["5_1"] = 1;
    data()->courseDetailsText["5_1"] = "details";
    ASSERT_EQ(data()->ansyicLineData(5, readFile(fixturePath("line_channel5.json"))), 1);
    data()->resetData();
    EXPECT_TRUE(data()->channelEntryEnabled && data()->firstEntry && data()->redFlagPending);
    EXPECT_FALSE(data()->lessonStarting || data()->waitGotoChannel || data()->waitToLive || data()->clickChannel);
    EXPECT_EQ(data()->pendingChannelId, 0);
    EXPECT_EQ(data()->banZhurenMsgCount, 0);
    EXPECT_FALSE(data()->isRequestHadRun("taskprogress5"));
    EXPECT_TRUE(data()->watchTimes.empty());
    EXPECT_TRUE(data()->lineChannels.empty());
    EXPECT_EQ(data()->studentCounts["5_1"], 1) << "kept across resets";
    EXPECT_EQ(data()->getCourseDetails(5, 1), "details");
    // The channel's raw text survives although the lineChannels parsed from it were cleared.
    EXPECT_EQ(data()->getChannelCourseString(5), readFile(fixturePath("line_channel5.json")));
}

TEST_F(LineDataStoreTest, ChannelEntryFollowsTheModelOrTheHostsAllowance) {
    data()->setChannelEntryEnabled(false);
    EXPECT_FALSE(data()->isChannelEntryEnabled());
    // The model was just told false, so the true answer below has to come from this call.
    SceneHooks::enableChannelEntry();
    EXPECT_TRUE(data()->isChannelEntryEnabled());
}

TEST_F(LineDataStoreTest, LookupsOfAbsentKeysCreateNothing) {
    EXPECT_TRUE(data()->getChannelCourse(3).courses.empty());
    EXPECT_EQ(data()->getChannelCourse(3).channelId, 0);
    EXPECT_EQ(data()->getChannelCourseString(3), "");
    EXPECT_EQ(data()->getHadPlayCourseString(3), "");
    EXPECT_EQ(data()->getCourseDetails(3, 4), "");
    // Checked after all the getters, because a lookup through operator[] would have left empty
    // entries behind.
    EXPECT_TRUE(data()->lineChannels.empty() && data()->channelCourseText.empty() && data()->hadPlayText.empty() &&
                data()->courseDetailsText.empty());
    // Channel first, then course: the same form as the "5_501" keys used above.
    EXPECT_EQ(LineData::getLessonKey(12, 305), "12_305");
}

} // namespace
} // namespace coursetest
