/*
 * Exercises the app state held by pelStaticData: channel lists, the record of channel packages,
 * the user profile, the week schedule, content lists and a few flags. Tests feed JSON text to a
 * setter and read the outcome through getters or public fields, with unusable text as a recurring
 * case. Persistence is checked by saving, calling resetSingletons() and letting the next data()
 * call load the record file again. Host answers, downloaders and signal receivers have to be in
 * place before the call that uses them.
 */
#include "src/app/AppStateFixture.h"

#include "util/ScrambleHelpers.h"

#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace statetest {
namespace {

// Tests register host answers under this class name together with a method name and a JNI
// signature; "()Ljava/lang/String;" means no arguments and a String result.
const char kJavaUtil[] = "com/pelorin/main/util/JavaUtil";

// Ids run from 0 in list order, so an id doubles as the expected position: 2 gives
// {"list":[{"channelId":0},{"channelId":1}]}. A count of 0 still yields a valid document with an
// empty list.
std::string channelList(int count) {
    std::string json = "{\"list\":[";
    for (int i = 0; i < count; ++i) {
        // The std::string in the middle is needed because both neighbours are plain character
        // pointers, which cannot be joined with +.
        json += (i > 0 ? "," : "") + std::string("{\"channelId\":") + std::to_string(i) + "}";
    }
    return json + "]}";
}

// Reducing records to their ids lets one vector comparison check count, membership and order
// together.
std::vector<int32_t> ids(const std::vector<NewChannelInfo>& channels) {
    std::vector<int32_t> out;
    for (const NewChannelInfo& channel : channels) {
        out.push_back(channel.channelId);
    }
    return out;
}

// Binary mode keeps scrambled bytes untouched. A file that cannot be opened reads as an empty
// string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces any earlier content. The stream closes when the function returns, so a read that
// follows sees the bytes.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Takes its argument by value because EncodeString works in place; the caller's text stays
// readable. The result is what the record loader expects to find on disk.
std::string scrambled(std::string text) {
    EncodeString(text);
    return text;
}

/// Forks a child that saves `first` and `second` in turn, forever, and SIGKILLs it after `writes` whole saves.
void killWriterAfter(int writes, const std::map<std::string, std::string>& first,
                     const std::map<std::string, std::string>& second) {
    // The pipe carries one byte per finished save, so the parent waits for real progress instead
    // of sleeping for a guessed time.
    int ready[2];
    // ASSERT_ macros return from the enclosing function, so this helper must return void, and a
    // failure here ends the helper but not the test that called it.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child changes its own copy of the singleton's memory; only the record file is shared
    // with the parent. It must never return into the test framework, so the loop ends only by
    // _exit or by the signal.
    if (child == 0) {
        close(ready[0]);
        for (int round = 0;; ++round) {
            // Round 0 writes `second`, round 1 `first`, and so on, so consecutive saves always
            // differ in content.
            pelStaticData::shareData()->channelUiSources = (round % 2 == 0) ? second : first;
            pelStaticData::shareData()->saveDataInfo();
            const char tick = 1;
            if (write(ready[1], &tick, 1) != 1) {
                // _exit skips the exit handlers and buffered output inherited from the parent,
                // which would otherwise run or appear twice.
                _exit(1);
            }
        }
    }
    // With the parent's write end closed, a child that dies early makes read return 0 and the
    // assertion fail; left open, the read would block forever.
    close(ready[1]);
    char tick = 0;
    for (int i = 0; i < writes; ++i) {
        // Blocks until another save has finished. The child does not wait for the parent, so it
        // may already be further ahead than `writes` saves.
        ASSERT_EQ(read(ready[0], &tick, 1), 1);
    }
    // SIGKILL cannot be caught, so no cleanup code gets a chance to finish or repair a half-done
    // save.
    kill(child, SIGKILL);
    int status = 0;
    // Reaps the child and makes sure it is gone before the caller reads the file.
    waitpid(child, &status, 0);
    close(ready[0]);
    // False would mean the child left through _exit(1) and the kill did not interrupt the writer.
    EXPECT_TRUE(WIFSIGNALED(status));
}

// Holds copies of the downloader's arguments, since the strings arrive by reference and need not
// outlive the call.
struct DownloadCall {
    std::string url;
    std::string idText;
    std::string key;
    PriorityLevel priority;
    int32_t channelId;
};

class pelStaticDataTest : public AppStateFixture {
protected:
    // Asks for the instance on every use instead of keeping a pointer, so that after
    // resetSingletons() the next call gets the state loaded from disk.
    pelStaticData* data() { return pelStaticData::shareData(); }
    std::string recordPath() const { return writablePath() + "channel_info.data"; }

    // Installs a downloader that only notes its arguments and fetches nothing. It captures this
    // fixture, so it must not be called once the test is over.
    void recordDownloads() {
        pelStaticData::setChannelPackageDownloader([this](const std::string& url, const std::string& idText,
                                                          const std::string& key, PriorityLevel priority,
                                                          int32_t channelId) {
            downloads_.push_back({url, idText, key, priority, channelId});
        });
    }

    std::vector<DownloadCall> downloads_;
};

// --- channel list ------------------------------------------------------------------------------------------------

TEST_F(pelStaticDataTest, ChannelListSplitsIntoHalvesWithTheOddExtraInTheSecond) {
    struct Case {
        int count;
        std::vector<int32_t> first;
        std::vector<int32_t> second;
    };
    // The first half takes count / 2 rounded down and the second takes the rest: 5 gives 2 and 3,
    // 1 gives 0 and 1.
    const Case cases[] = {
        {0, {}, {}}, {1, {}, {0}}, {2, {0}, {1}}, {5, {0, 1}, {2, 3, 4}}, {6, {0, 1, 2}, {3, 4, 5}},
    };
    // All cases run on the same instance, so the size check also proves that each call replaces
    // the previous list instead of adding to it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_TRUE(data()->setNewChannelData(channelList(c.count)));
        EXPECT_EQ(data()->getNewChannelInfo().size(), static_cast<size_t>(c.count));
        EXPECT_EQ(ids(data()->getNewChannelInfo1()), c.first);
        EXPECT_EQ(ids(data()->getNewChannelInfo2()), c.second);
    }
}

TEST_F(pelStaticDataTest, ChannelFieldsAreTakenOnlyWithTheirKind) {
    // In the first entry each value has the kind its field expects. giftimage splits at "||" and
    // giftnum at "|"; the unreadable "x" becomes 0 rather than vanishing, so "1|x|3" keeps three
    // positions as 1, 0, 3.
    ASSERT_TRUE(data()->setNewChannelData(R"({"list":[{"channel":"画画","channelId":7,"cover":"c.png","desc":"d",
        "endTime":-5,"startTime":100,"label":"l","lessonId":3,"type":3,"play":0,"sourceUrl":"http://h/ui_a.zip",
        "redirecturl":"r","release":0,"tasktemplateid":9,"giftimage":"a.png||b.png","giftnum":"1|x|3"},
        {"channelId":"8","play":"0","type":2.5,"giftimage":5,"channel":null}]})"));
    const NewChannelInfo& full = data()->getNewChannelInfo()[0];
    EXPECT_EQ(full.channel, "画画");
    EXPECT_EQ(full.channelId, 7);
    EXPECT_EQ(full.endTime, -5);
    EXPECT_EQ(full.startTime, 100);
    EXPECT_EQ(full.lessonId, 3);
    EXPECT_EQ(full.type, 3);
    // play and release default to 1, so only an explicit 0 proves that the value was read from the
    // document.
    EXPECT_EQ(full.play, 0);
    EXPECT_EQ(full.release, 0);
    EXPECT_EQ(full.tasktemplateid, 9);
    EXPECT_EQ(full.sourceUrl, "http://h/ui_a.zip");
    EXPECT_EQ(full.giftimage, (std::vector<std::string>{"a.png", "b.png"}));
    EXPECT_EQ(full.giftnum, (std::vector<int32_t>{1, 0, 3}));

    // An entry with wrong kinds stays in the list with defaults in place of the bad values: the
    // texts "8" and "0", the fraction 2.5 and null are not converted.
    const NewChannelInfo& wrongKinds = data()->getNewChannelInfo()[1];
    EXPECT_EQ(wrongKinds.channelId, 0);
    EXPECT_EQ(wrongKinds.play, 1);
    EXPECT_EQ(wrongKinds.release, 1);
    EXPECT_EQ(wrongKinds.type, 0);
    EXPECT_TRUE(wrongKinds.giftimage.empty());
    EXPECT_TRUE(wrongKinds.channel.empty());

    EXPECT_EQ(data()->getChannelInfoById(7).desc, "d");
    EXPECT_EQ(data()->getChannelInfoById(42).play, 1) << "an unknown id gives a default record";
}

TEST_F(pelStaticDataTest, BadChannelDocumentsReturnFalseAndLeaveTheListsAsTheyWere) {
    const std::string good = channelList(3);
    ASSERT_TRUE(data()->setNewChannelData(good));
    // Covers text that does not parse as well as documents that parse but whose root is not an
    // object; both must be refused before anything is replaced.
    const char* const bad[] = {"", "{\"list\":[{\"channelId\":1}", "not json", "[1,2]", "null", "\"text\""};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(data()->setNewChannelData(text));
        EXPECT_EQ(ids(data()->getNewChannelInfo()), (std::vector<int32_t>{0, 1, 2}));
        EXPECT_EQ(ids(data()->getNewChannelInfo1()), (std::vector<int32_t>{0}));
        EXPECT_EQ(ids(data()->getNewChannelInfo2()), (std::vector<int32_t>{1, 2}));
        // The stored text must stay the last good one, because setNewChannelData() without an
        // argument parses it again.
        EXPECT_EQ(data()->channelDataText, good);
    }
    EXPECT_FALSE(warnings().empty());
}

// Here the root is an object but "list" is not an array. Unlike an unreadable document, this
// empties the lists, so a false result alone does not tell a caller that the old lists survived.
TEST_F(pelStaticDataTest, ChannelObjectWithoutListClearsTheListsAndReturnsFalse) {
    ASSERT_TRUE(data()->setNewChannelData(channelList(2)));
    EXPECT_FALSE(data()->setNewChannelData(R"({"list":{"channelId":1}})"));
    EXPECT_TRUE(data()->getNewChannelInfo().empty());
    EXPECT_TRUE(data()->getNewChannelInfo2().empty());
}

TEST_F(pelStaticDataTest, ChannelListCanBeParsedAgainFromTheStoredText) {
    ASSERT_TRUE(data()->setNewChannelData(channelList(5)));
    // The getter hands out the stored vector itself, so clearing it really empties the state
    // before the second parse.
    data()->getNewChannelInfo().clear();
    EXPECT_TRUE(data()->setNewChannelData());
    EXPECT_EQ(data()->getNewChannelInfo().size(), 5u);
}

// --- channel packages --------------------------------------------------------------------------------------------

TEST_F(pelStaticDataTest, NewerPackageNamesSortStrictlyAfterTheStoredOne) {
    // Entries are keyed by the channel id as text, and only the part after the last slash is
    // compared; host and folder play no role. "ui_ba.zip" counts as newer than "ui_b.zip" because
    // 'a' sorts after '.'. Channel 8 has no entry, so its package is wanted whatever its name.
    data()->channelUiSources["7"] = "http://cdn/x/ui_b.zip";
    struct Case {
        int32_t channelId;
        const char* url;
        bool download;
    };
    const Case cases[] = {
        {7, "http://other/y/ui_a.zip", false}, {7, "http://other/y/ui_b.zip", false},
        {7, "http://other/y/ui_c.zip", true},  {7, "ui_ba.zip", true},
        {8, "http://cdn/x/ui_a.zip", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(data()->isDownLoadChannelSource(c.channelId, c.url), c.download);
    }
}

TEST_F(pelStaticDataTest, RemovedChannelKeepsAnEmptyEntryThatLaterDownloads) {
    data()->removeChannelInfo("9");
    // count() has to come before operator[], which would create an empty entry itself and hide a
    // missing one.
    ASSERT_EQ(data()->channelUiSources.count("9"), 1u);
    EXPECT_EQ(data()->channelUiSources["9"], "");
    EXPECT_TRUE(data()->isDownLoadChannelSource(9, "http://h/ui_a.zip"));

    // The test never saves, so an entry found after the reset proves that removeChannelInfo wrote
    // the file.
    resetSingletons();
    EXPECT_EQ(data()->channelUiSources.count("9"), 1u) << "the removal is saved";
}

// The steps build on each other: every call sees the folders and the recorded package left by the
// ones before. The result says whether something can be shown now, not whether a download began,
// so a download may come with false or with true.
TEST_F(pelStaticDataTest, CheckAndDownChannelSourceDecidesFromFolderAndName) {
    const std::string downloads = tempPath() + "downloads/";
    host_.answer(kJavaUtil, "getDownloadDirectory", "()Ljava/lang/String;", host::Value(downloads));
    recordDownloads();

    NewChannelInfo channel;
    channel.channelId = 7;
    EXPECT_TRUE(data()->checkAndDownChannelSource(channel, 4)) << "no package named";
    EXPECT_TRUE(downloads_.empty());

    channel.sourceUrl = "http://cdn/7/ui_b.zip";
    EXPECT_FALSE(data()->checkAndDownChannelSource(channel, 4)) << "no folder, no packaged fallback";
    ASSERT_EQ(downloads_.size(), 1u);
    EXPECT_EQ(downloads_[0].url, channel.sourceUrl);
    EXPECT_EQ(downloads_[0].idText, "7");
    EXPECT_EQ(downloads_[0].key, "channeluisource");
    EXPECT_EQ(downloads_[0].priority, 4);
    EXPECT_EQ(downloads_[0].channelId, 7);
    EXPECT_EQ(data()->channelUiSources["7"], channel.sourceUrl);

    // A folder named after the id in the download directory counts as the fetched package. Its
    // recorded name equals the offered one, so nothing is requested.
    std::filesystem::create_directories(downloads + "7");
    EXPECT_TRUE(data()->checkAndDownChannelSource(channel, 4)) << "present and current";
    EXPECT_EQ(downloads_.size(), 1u);

    // The packaged folder decides the next result: once a newer download starts, the older
    // downloaded folder no longer suffices. PackageIsRecordedOnlyWhenItsDownloadStarts has the
    // same downloaded folder without this one and gets false.
    std::filesystem::create_directories(packagePath() + "vora/img/line/7");
    channel.sourceUrl = "http://cdn/7/ui_c.zip";
    EXPECT_TRUE(data()->checkAndDownChannelSource(channel, 11)) << "newer package, packaged fallback shown";
    ASSERT_EQ(downloads_.size(), 2u);
    EXPECT_EQ(downloads_[1].priority, 11);

    resetSingletons();
    EXPECT_EQ(data()->channelUiSources["7"], "http://cdn/7/ui_c.zip") << "the decision is saved";
}

// A package is recorded only when its download starts, so a channel never passes off an unfetched package as
// current; a download that fails at once leaves the entry empty, across a restart too.
TEST_F(pelStaticDataTest, PackageIsRecordedOnlyWhenItsDownloadStarts) {
    const std::string downloads = tempPath() + "downloads/";
    host_.answer(kJavaUtil, "getDownloadDirectory", "()Ljava/lang/String;", host::Value(downloads));
    std::filesystem::create_directories(downloads + "7");
    data()->channelUiSources["7"] = "http://cdn/7/ui_a.zip";
    ASSERT_TRUE(data()->saveDataInfo());
    // The whole file is kept as a baseline, so any rewrite with other content would show.
    const std::string saved = readFile(recordPath());

    NewChannelInfo channel;
    channel.channelId = 7;
    channel.sourceUrl = "http://cdn/7/ui_b.zip";
    // This test has set no downloader yet, so the newer package cannot be requested. The second
    // pass shows that the first did not mark ui_b.zip as current: the call warns again, once per
    // pass.
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        clearWarnings();
        EXPECT_TRUE(data()->checkAndDownChannelSource(channel, 4)) << "the old package can still be shown";
        EXPECT_EQ(data()->channelUiSources["7"], "http://cdn/7/ui_a.zip");
        EXPECT_EQ(readFile(recordPath()), saved);
        ASSERT_EQ(warnings().size(), 1u);
        EXPECT_NE(warnings()[0].find("ui_b.zip"), std::string::npos) << warnings()[0];
    }

    resetSingletons();
    EXPECT_EQ(data()->channelUiSources["7"], "http://cdn/7/ui_a.zip");
    // The removal runs inside the call to checkAndDownChannelSource. The entry ends up empty only
    // if the new name is recorded before the downloader runs; recorded afterwards, it would
    // overwrite the removal and present the failed package as fetched.
    pelStaticData::setChannelPackageDownloader(
        [this](const std::string&, const std::string& idText, const std::string&, PriorityLevel, int32_t) {
            data()->removeChannelInfo(idText); // fails at once
        });
    EXPECT_FALSE(data()->checkAndDownChannelSource(channel, 4));
    EXPECT_EQ(data()->channelUiSources["7"], "");

    resetSingletons();
    EXPECT_EQ(data()->channelUiSources.count("7"), 1u);
    EXPECT_EQ(data()->channelUiSources["7"], "") << "the failure outlives the restart";
    recordDownloads();
    // The empty entry sorts before "ui_b.zip", so the same package is requested again after the
    // restart.
    EXPECT_FALSE(data()->checkAndDownChannelSource(channel, 4));
    ASSERT_EQ(downloads_.size(), 1u);
    EXPECT_EQ(downloads_[0].url, channel.sourceUrl);
    resetSingletons();
    EXPECT_EQ(data()->channelUiSources["7"], channel.sourceUrl);
}

// --- record file -------------------------------------------------------------------------------------------------

TEST_F(pelStaticDataTest, RecordFileIsScrambledJsonInKeyOrder) {
    // Keys are ordered as text, so "10" precedes "9" because '1' sorts before '9'. The quote in
    // the second value checks that saving escapes it and loading restores it.
    data()->channelUiSources["9"] = "u9";
    data()->channelUiSources["10"] = "u\"10";
    ASSERT_TRUE(data()->saveDataInfo());
    std::string bytes = readFile(recordPath());
    DecodeString(bytes);
    EXPECT_EQ(bytes, R"({"channel_ui_info":[{"t":"10","v":"u\"10"},{"t":"9","v":"u9"}]})");

    resetSingletons();
    EXPECT_EQ(data()->channelUiSources, (std::map<std::string, std::string>{{"10", "u\"10"}, {"9", "u9"}}));
}

TEST_F(pelStaticDataTest, CorruptedRecordFileIsIgnoredWithALogLineAndKept) {
    const std::string valid = R"({"channel_ui_info":[{"t":"7","v":"ui_a.zip"}]})";
    struct Case {
        const char* name;
        std::string bytes;
        bool logged;
    };
    // Only an empty file is accepted silently. The truncated case is cut before scrambling, so it
    // unscrambles properly and fails as JSON. The random bytes need their explicit length of 11,
    // since the text would otherwise end at the leading zero byte.
    const Case cases[] = {
        {"empty", "", false},
        {"plain json, not scrambled", valid, true},
        {"truncated", scrambled(valid.substr(0, valid.size() / 2)), true},
        {"random bytes", std::string("\x00\xff\x13garbage\x00", 11), true},
        {"array document", scrambled("[1,2,3]"), true},
        {"list of another kind", scrambled(R"({"channel_ui_info":{"t":"7"}})"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(recordPath(), c.bytes);
        // Order matters: the file is written before the reset so the new instance reads it, and
        // warnings are cleared before data() triggers the load, so that only messages from loading
        // are counted.
        resetSingletons();
        clearWarnings();
        EXPECT_TRUE(data()->channelUiSources.empty());
        EXPECT_EQ(!warnings().empty(), c.logged);
        EXPECT_EQ(readFile(recordPath()), c.bytes) << "reading never changes the stored file";
    }
}

TEST_F(pelStaticDataTest, RecordEntriesOfAnotherKindAreSkipped) {
    // An entry needs both "t" and "v" as texts. The numeric id 8, the entry without "v" and the
    // bare 5 are dropped one by one, while the good entries around them still load.
    writeFile(recordPath(), scrambled(R"({"channel_ui_info":[{"t":"7","v":"a.zip"},{"t":8,"v":"b.zip"},
        {"t":"9"},5,{"t":"10","v":"c.zip"}]})"));
    resetSingletons();
    EXPECT_EQ(data()->channelUiSources, (std::map<std::string, std::string>{{"10", "c.zip"}, {"7", "a.zip"}}));
}

TEST_F(pelStaticDataTest, ChannelListUpdateSavesTheRecordFile) {
    // Changed directly in memory, so the value can reach the disk only through the save made by
    // the list update.
    data()->channelUiSources["3"] = "x.zip";
    EXPECT_FALSE(data()->setNewChannelData("")) << "saved even when the list is unusable";
    resetSingletons();
    EXPECT_EQ(data()->channelUiSources["3"], "x.zip");
}

// A writer killed at any moment leaves the previous record or the next one, whole.
TEST_F(pelStaticDataTest, KilledWriterLeavesTheOldOrTheNewRecordWhole) {
    std::map<std::string, std::string> small{{"1", "http://cdn/1/ui_a.zip"}};
    std::map<std::string, std::string> large;
    // An entry with a four-digit id takes 92 bytes of JSON, so 4000 of them make about 365 KB.
    // That lengthens the save and gives the kill a wider window in which to land inside it.
    for (int i = 0; i < 4000; ++i) {
        large[std::to_string(i)] = "http://cdn/packages/" + std::to_string(i) + "/ui_" + std::string(40, 'z') + ".zip";
    }
    data()->channelUiSources = small;
    ASSERT_TRUE(data()->saveDataInfo());

    // Each round lets the child finish a few whole writes, then kills it, most likely inside the next one.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Round 0 waits for two saves, large then small, so the next one is large; round 1 waits
        // for three, so the next is small. Interruptions thus aim at both directions of the
        // change.
        killWriterAfter(2 + round, small, large);
        resetSingletons();
        clearWarnings();
        const auto& loaded = data()->channelUiSources;
        // Either map is acceptable because the kill may land before or after the new record takes
        // effect; a mixture of the two would equal neither.
        EXPECT_TRUE(loaded == small || loaded == large) << "entries: " << loaded.size();
        // A partly written record would be reported while loading, as in the corrupted file test,
        // so silence is part of the proof.
        EXPECT_TRUE(warnings().empty());
    }
}

// --- user profile ------------------------------------------------------------------------------------------------

TEST_F(pelStaticDataTest, UserProfileReadsKnownKeysAndNamesTheChild) {
    // There is no name here, so the default one is filled in. level and expPoint stay at 1, the
    // first because its value is a text, the second because it is absent.
    data()->setUserData(R"({"uid":12,"wiseCoin":30,"level":"5","hhtip":"你好","nextLevelPoint":8})");
    const BabyInfo& user = data()->getUserData();
    EXPECT_EQ(user.uid, 12);
    EXPECT_EQ(user.wiseCoin, 30);
    EXPECT_EQ(user.level, 1) << "a text where an integer belongs is not taken";
    EXPECT_EQ(user.hhtip, "你好");
    EXPECT_EQ(user.nextLevelPoint, 8);
    EXPECT_EQ(user.expPoint, 1);
    EXPECT_EQ(user.name, "宝宝");

    data()->setUserData(R"({"name":"小明"})");
    EXPECT_EQ(data()->getUserData().name, "小明");
    EXPECT_EQ(data()->getUserData().uid, 12) << "missing keys keep their values";
    // An empty name is not kept as such and does not preserve the previous one either; it brings
    // back the default.
    data()->setUserData(R"({"name":""})");
    EXPECT_EQ(data()->getUserData().name, "宝宝");
}

TEST_F(pelStaticDataTest, BadUserDocumentsLeaveTheProfileUnchanged) {
    data()->setUserData(R"({"uid":5,"name":"小明"})");
    // Includes an array and a bare number, which are valid JSON but have no keys to read, so
    // parsing alone is not enough for acceptance.
    for (const char* text : {"", "{\"uid\":6", "uid=6", "[{\"uid\":6}]", "7"}) {
        SCOPED_TRACE(text);
        data()->setUserData(text);
        EXPECT_EQ(data()->getUserData().uid, 5);
        EXPECT_EQ(data()->getUserData().name, "小明");
    }
}

TEST_F(pelStaticDataTest, UserTimeSetsTheServerOffset) {
    // The offset is the server's time minus the local clock, in seconds. The result of 90 relies
    // on the fixture's clock standing at kWednesdayMidnight. It is kept in memory and in the
    // key-value store.
    data()->setUserData("{\"tm\":" + std::to_string(kWednesdayMidnight + 90) + "}");
    EXPECT_EQ(Utils::GetInstance()->serverTimeOffset, 90);
    EXPECT_EQ(store()->getIntegerForKey("KEY_SERVER_TIME_DELTA", 0), 90);
}

// --- week schedule -----------------------------------------------------------------------------------------------

TEST_F(pelStaticDataTest, UnreadableScheduleGivesSevenPlaceholderDaysFromToday) {
    std::vector<int32_t> signals;
    Utils::GetInstance()->setSignalReceiver([&](int32_t code, const std::string&) { signals.push_back(code); });
    for (const char* text : {"", "{\"list\":[", "schedule", "[]"}) {
        SCOPED_TRACE(text);
        data()->setNewCourseData(text);
        ASSERT_EQ(data()->getDayInfo().size(), 7u);
        ASSERT_EQ(data()->courseList.size(), 7u) << "placeholders replace the week, never pile up";
        for (int i = 0; i < 7; ++i) {
            // Weekdays count from 0 for Sunday, so the seven days run 3, 4, 5, 6, 0, 1, 2.
            const int32_t weekday = (3 + i) % 7; // Wednesday first
            EXPECT_EQ(data()->getDayInfo()[i].weekday, weekday);
            EXPECT_EQ(data()->getDayInfo()[i].count, 1);
            // -2 marks a day whose schedule could not be read; a readable day without lessons gets
            // -1 instead.
            EXPECT_EQ(data()->courseList[i].lesson_id, -2);
            EXPECT_EQ(data()->courseList[i].tips, "请检查网络");
            EXPECT_EQ(data()->courseList[i].cover_src, "vora/coverVocation.png");
            EXPECT_EQ(data()->courseList[i].weekday, weekday);
        }
    }
    // One signal per call, sent for unusable text as well, so a listener hears about the
    // placeholders too.
    EXPECT_EQ(signals, (std::vector<int32_t>{1002, 1002, 1002, 1002}));
}

TEST_F(pelStaticDataTest, ScheduleDaysGiveLessonsOrOnePlaceholder) {
    // One hour past midnight, so the weekday has to be derived from a time inside the day.
    const int64_t thursday = kWednesdayMidnight + 86400 + 3600;
    const int64_t friday = thursday + 86400;
    // Of the five entries only the first two count as days. The others lack a lessons list, have a
    // text as daytime, or are not objects, and they leave neither a day nor a placeholder behind.
    const std::string json = R"({"hhtip":"休息一下","list":[
        {"daytime":)" + std::to_string(thursday) +
                             R"(,"lessons":[{"lesson_id":11,"show_age":"3-6","start_time":100,"end_time":200,
            "course":{"title_zh":"数字","tips":"t","cover_src":"c.png"}},{"lesson_id":12}]},
        {"daytime":)" + std::to_string(friday) +
                             R"(,"lessons":[]},
        {"daytime":)" + std::to_string(friday) +
                             R"(},
        {"daytime":"soon","lessons":[{"lesson_id":13}]},
        7]})";
    data()->setNewCourseData(json);
    ASSERT_EQ(data()->getDayInfo().size(), 2u);
    EXPECT_EQ(data()->getDayInfo()[0].weekday, 4);
    EXPECT_EQ(data()->getDayInfo()[0].count, 2);
    EXPECT_EQ(data()->getDayInfo()[1].weekday, 5);
    // The day without lessons counts 1 for its placeholder. courseList is flat, so the counts mark
    // which lessons belong to which day: entries 0 and 1 are Thursday's, entry 2 is Friday's.
    EXPECT_EQ(data()->getDayInfo()[1].count, 1);
    ASSERT_EQ(data()->courseList.size(), 3u);
    const NewCourseInfo& first = data()->courseList[0];
    EXPECT_EQ(first.lesson_id, 11);
    EXPECT_EQ(first.title_zh, "数字");
    EXPECT_EQ(first.tips, "t");
    EXPECT_EQ(first.cover_src, "c.png");
    EXPECT_EQ(first.show_age, "3-6");
    EXPECT_EQ(first.start_time, 100);
    EXPECT_EQ(first.end_time, 200);
    EXPECT_EQ(first.weekday, 4);
    EXPECT_EQ(data()->courseList[1].lesson_id, 12);
    const NewCourseInfo& rest = data()->courseList[2];
    EXPECT_EQ(rest.lesson_id, -1);
    // The placeholder's text comes from the document's own "hhtip".
    EXPECT_EQ(rest.tips, "休息一下");
    EXPECT_EQ(rest.cover_src, "vora/coverVocation.png");
    EXPECT_EQ(rest.weekday, 5);
}

TEST_F(pelStaticDataTest, ScheduleSignalRefreshesTheProfileFromTheHost) {
    // The schedule call asks the host for this text, merges it into the profile and passes the
    // same text on with the signal, which is why both are checked.
    host_.answer(kJavaUtil, "getAnalysisBaseData", "()Ljava/lang/String;", host::Value(R"({"wiseCoin":77})"));
    std::string received;
    Utils::GetInstance()->setSignalReceiver([&](int32_t code, const std::string& text) { received = text; });
    data()->setNewCourseData(R"({"list":[]})");
    EXPECT_EQ(data()->getUserData().wiseCoin, 77);
    EXPECT_EQ(received, R"({"wiseCoin":77})");
}

// --- content lists -----------------------------------------------------------------------------------------------

TEST_F(pelStaticDataTest, StartDataFillsTheThreeContentLists) {
    // The lists are told apart by position: school, songs, anime. The song block nests a second
    // "info" level and uses other key names, yet all three end up as id, name and image.
    data()->setAppStartData(R"({"list":[
        {"info":[{"groupID":1,"groupName":"学校","groupLogo":"s.png"},{"groupID":2}]},
        {"info":[{"info":[{"id":5,"videoname":"歌","image":"g.png"}]}]},
        {"info":[{"groupID":3,"groupName":"动画","groupLogo":"a.png"}]}]})");
    ASSERT_EQ(data()->getSchoolData().size(), 2u);
    EXPECT_EQ(data()->getSchoolData()[0].name, "学校");
    EXPECT_EQ(data()->getSchoolData()[1].id, 2);
    ASSERT_EQ(data()->getSongData().size(), 1u);
    EXPECT_EQ(data()->getSongData()[0].id, 5);
    EXPECT_EQ(data()->getSongData()[0].name, "歌");
    EXPECT_EQ(data()->getSongData()[0].image, "g.png");
    ASSERT_EQ(data()->getAnimeData().size(), 1u);
    EXPECT_EQ(data()->getAnimeData()[0].image, "a.png");

    // Lists missing from a shorter document are emptied, not left with their earlier content.
    data()->setAppStartData(R"({"list":[{"info":[{"groupID":9}]},{"info":[]}]})");
    EXPECT_EQ(data()->getSchoolData().size(), 1u) << "a short list fills what it has";
    EXPECT_TRUE(data()->getSongData().empty());
    EXPECT_TRUE(data()->getAnimeData().empty());

    for (const char* bad : {"", "{\"list\":", "list"}) {
        data()->setAppStartData(bad);
        EXPECT_EQ(data()->getSchoolData().size(), 1u) << bad;
    }
    data()->setAppStartData(R"({"list":5})");
    EXPECT_TRUE(data()->getSchoolData().empty()) << "a readable document without a list clears them";
}

TEST_F(pelStaticDataTest, RecommendationsJoinThreeListsInOrder) {
    // The result order is fixed as "ergeyunyin", "upnew", "favorite", whatever the order in the
    // document; the ids 1, 2, 3 make that visible. The unknown "other" list is ignored.
    data()->setRecomendData(R"({"favorite":[{"videoid":3,"image":"f.png"}],"upnew":[{"videoid":2}],
        "ergeyunyin":[{"videoid":1,"image":"e.png","name":"x"}],"other":[{"videoid":9}]})");
    const auto& items = data()->getRecomendData();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, 1);
    EXPECT_EQ(items[0].name, "") << "recommendations carry no names";
    EXPECT_EQ(items[1].id, 2);
    EXPECT_EQ(items[2].image, "f.png");
    // An unreadable document leaves the earlier three items in place.
    data()->setRecomendData("{");
    EXPECT_EQ(data()->getRecomendData().size(), 3u);
}

// --- flags -------------------------------------------------------------------------------------------------------

TEST_F(pelStaticDataTest, FirstLoginReportSetsTheThreeFlags) {
    // The first argument drives two flags and the second drives the third. Repeating the call with
    // both values swapped proves that flags are cleared as well as set.
    data()->setFirstLoginRet(true, false);
    EXPECT_TRUE(data()->isFirstLogin());
    EXPECT_TRUE(data()->isFirstLoginTurn());
    EXPECT_FALSE(data()->isUpdateFirstLogin());
    data()->setFirstLoginRet(false, true);
    EXPECT_FALSE(data()->isFirstLogin());
    EXPECT_FALSE(data()->isFirstLoginTurn());
    EXPECT_TRUE(data()->isUpdateFirstLogin());
}

TEST_F(pelStaticDataTest, BackMapIsStoredAndCleared) {
    EXPECT_FALSE(data()->gotoBackPreSource(0));
    data()->setNeedBackMap("map2", 4);
    EXPECT_TRUE(data()->isNeedBackMap());
    // Asking does not use up the stored map: the value is still 4 afterwards, and only the
    // explicit clear resets it.
    EXPECT_TRUE(data()->gotoBackPreSource(0));
    EXPECT_EQ(data()->backMapValue, 4);
    data()->clearNeedBackMapInfo();
    EXPECT_FALSE(data()->isNeedBackMap());
    EXPECT_FALSE(data()->gotoBackPreSource(0));
    EXPECT_EQ(data()->backMapValue, 0);
}

} // namespace
} // namespace statetest
