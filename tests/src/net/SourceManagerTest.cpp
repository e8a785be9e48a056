/*
 * Checks how SourceManager turns a channel number and a name into a file path, a description text
 * or an audio folder name, using real files in a temporary directory. A test begins with empty
 * package, writable and download folders and cleared singletons, puts files on disk, queries the
 * shared SourceManager and compares the returned string. File lookups are cached in
 * engine::FileUtils, so a test must purge that cache after it changes the disk; the helpers do so.
 * SourceManager keeps caches of its own, which several tests expose by changing files between two
 * calls.
 */
#include "net/SourceManager.h"

#include "engine/files/FileUtils.h"
#include "host/RecordingHost.h"
#include "session/Utils.h"
#include "session/pelStaticData.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Compared whole with the text for channel 1, so one changed character here or in the built-in
// text fails the test. It has no final newline: four lines hold three '\n'.
const std::string kDisible1 =
    "英语主题乐园：\n"
    "1.少儿英语会话基础，适合3 - 12岁的孩子学习，精选156个日常生活主题，每课25分钟\n"
    "2.分为【新课】和【复习课】，每天只能上一门新课，科学掌握新知识；同时可以自由选择复习，有效巩固吸收\n"
    "3.上完一节课后，会奖励一面小红旗";

/// A package root, a writable folder and the host's download folder of their own; the current channel is 7.
class SourceManagerTest : public ::testing::Test {
protected:
    // The singletons outlive a test, so they are rebuilt or cleared here. The channel id must be
    // set after destroyShareData(), which would otherwise discard it, and the roots must be set on
    // the FileUtils instance created after destroyInstance().
    void SetUp() override {
        fs::create_directories(dir.path() / "package");
        fs::create_directories(dir.path() / "writable");
        fs::create_directories(dir.path() / "download");
        engine::FileUtils::destroyInstance();
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setDefaultResourceRootPath(dir.folder("package"));
        files->setWritablePath(dir.folder("writable"));
        Utils::GetInstance()->downloadDir = downloadRoot();
        pelStaticData::destroyShareData();
        pelStaticData::shareData()->getCurChannelInfo().channelId = 7;
        SourceManager::getInstance()->clearCaches();
    }

    // Undoes the process-wide settings, so that no later test keeps a path into this test's
    // temporary folder.
    void TearDown() override {
        SourceManager::getInstance()->clearCaches();
        Utils::GetInstance()->downloadDir.clear();
        pelStaticData::destroyShareData();
        engine::FileUtils::destroyInstance();
    }

    // Callers append a relative name directly to either root, so both rely on folder() ending its
    // result with a slash.
    std::string downloadRoot() const { return dir.folder("download"); }
    std::string packageRoot() const { return dir.folder("package"); }

    /// Writes `text` at `path` (absolute) and purges the lookup cache.
    static void write(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the purge and the next lookup. Binary mode keeps "\r\n" exactly as given.
        std::ofstream(path, std::ios::binary) << text;
        engine::FileUtils::getInstance()->purgeCachedEntries();
    }
    // An earlier miss may be cached too, so a new folder needs the same purge as a new file.
    static void makeDir(const std::string& path) {
        fs::create_directories(path);
        engine::FileUtils::getInstance()->purgeCachedEntries();
    }

    SourceManager& sources() { return *SourceManager::getInstance(); }

    testing_support::TempDir dir{"sources"};
    host::RecordingHost host;
    // Built from host, so it must be declared after it: members are destroyed in reverse order,
    // and the bridge has to go first.
    host::ScopedBridge bridge{host};
};

// --- file paths ------------------------------------------------------------------------------------------------

TEST_F(SourceManagerTest, ChannelFileComesFromTheDownloadThenTheFallback) {
    write(downloadRoot() + "7/back.png", "d");
    write(packageRoot() + "vora/img/line/7/back.png", "p");
    write(packageRoot() + "vora/img/line/7/only.png", "p");
    write(packageRoot() + "vora/img/line/3/three.png", "p");
    makeDir(downloadRoot() + "7/todayaudio");

    struct Case {
        std::string name;
        int32_t channel;
        bool fallback;
        std::string expected;
    };
    // Channels 0 and -1 both mean the current channel, 7. A download hit comes back with its full
    // path, a package hit relative to the package root. "three.png" exists for channel 3 only, so
    // asking for it with channel 7 gives "" instead of another channel's file. A name ending in a
    // slash finds a folder.
    const std::vector<Case> cases = {
        {"back.png", 7, true, downloadRoot() + "7/back.png"},
        {"back.png", 0, true, downloadRoot() + "7/back.png"},
        {"back.png", -1, false, downloadRoot() + "7/back.png"},
        {"only.png", 7, true, "vora/img/line/7/only.png"},
        {"only.png", 7, false, ""},
        {"three.png", 3, true, "vora/img/line/3/three.png"},
        {"three.png", 7, true, ""},
        {"todayaudio/", 7, true, downloadRoot() + "7/todayaudio/"},
        {"missing.png", 7, true, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sources().getCurChannelFilePathByName(c.name, c.channel, c.fallback), c.expected)
            << c.name << " channel " << c.channel << " fallback " << c.fallback;
    }
}

TEST_F(SourceManagerTest, WithoutADownloadFolderOnlyTheFallbackIsSearched) {
    Utils::GetInstance()->downloadDir.clear();
    write(packageRoot() + "7/back.png", "p"); // what a relative "" + "7/back.png" would find in the package
    // The fallback is off as well, so no place is left to search, and the file planted above must
    // not be picked up.
    EXPECT_EQ(sources().getCurChannelFilePathByName("back.png", 7, false), "");
}

// The last two arguments are the wanted channel and the one to use instead. Only glass_cur.png is
// on disk: channel 5 wins for it, while glass_pre.png gets the path under 0 although no such file
// exists. The result is therefore no proof that the file is there.
TEST_F(SourceManagerTest, LocalFilePathPrefersTheChannelsOwnFile) {
    write(packageRoot() + "vora/img/newline/5/glass_cur.png", "p");
    EXPECT_EQ(sources().getLocalFilePath("vora/img/main/0/", "back.png"), "vora/img/main/0/back.png");
    EXPECT_EQ(sources().getLocalFilePath("vora/img/newline/", "glass_cur.png", 5, 0),
              "vora/img/newline/5/glass_cur.png");
    EXPECT_EQ(sources().getLocalFilePath("vora/img/newline/", "glass_pre.png", 5, 0),
              "vora/img/newline/0/glass_pre.png");
}

// --- description texts ---------------------------------------------------------------------------------------

TEST_F(SourceManagerTest, DisibleWithoutAFileIsTheBuiltInTextOfTheChannel) {
    struct Case {
        int32_t channel;
        // Null marks a channel without a built-in text, for which the result must be empty.
        const char* firstLine;
        const char* lastLine;
    };
    const std::vector<Case> cases = {
        {1, "英语主题乐园：", "3.上完一节课后，会奖励一面小红旗"},
        {2, "魔力词汇秀：", "3.上完一节课后，会奖励一面小红旗"},
        {3, "墨墨星绘世界：", "3.上完一节课后，会奖励一面小红旗"},
        {4, "英语暑假班：", "3.上完一节课后，会奖励一面小红旗"},
        {6, "英语训练营：",
         "3.每期训练营都开设有【微信班级群】，可以通过每日群内跟读英语、专业老师纠音等附加服务，提高孩子学习效率"},
        {5, nullptr, nullptr},
        {8, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const std::string text = sources().getChannelDisibleById(c.channel);
        if (!c.firstLine) {
            EXPECT_EQ(text, "") << c.channel;
            continue;
        }
        EXPECT_EQ(text.substr(0, text.find('\n')), c.firstLine) << c.channel;
        // Without any newline rfind gives npos, and npos + 1 wraps to 0, so the whole text would
        // be compared.
        EXPECT_EQ(text.substr(text.rfind('\n') + 1), c.lastLine) << c.channel;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << c.channel << ": four lines";
    }
    EXPECT_EQ(sources().getChannelDisibleById(1), kDisible1);
    const std::string second = sources().getChannelDisibleById(2);
    // Both cuts start at the newline before "2.". If it were missing, substr(npos) would throw and
    // fail the test.
    EXPECT_EQ(second.substr(second.find("\n2.")), kDisible1.substr(kDisible1.find("\n2.")))
        << "channel 2 shares the last two lines of channel 1";
}

TEST_F(SourceManagerTest, DisibleFileIsReadWithoutCarriageReturnsAndCached) {
    write(downloadRoot() + "1/disible.txt", "line one\r\nline two\r\n");
    EXPECT_EQ(sources().getChannelDisibleById(1), "line one\nline two\n");
    // write() purges the FileUtils cache, so the old text returned next can come only from
    // SourceManager's own cache.
    write(downloadRoot() + "1/disible.txt", "changed");
    EXPECT_EQ(sources().getChannelDisibleById(1), "line one\nline two\n") << "a cached text is never refreshed";
}

TEST_F(SourceManagerTest, FallbackDisibleFileCountsAndTheCurrentChannelIsUsedBelowOne) {
    // The lone "\r" shows that a carriage return is dropped even when no "\n" follows it.
    write(packageRoot() + "vora/img/line/7/disible.txt", "seven\r");
    EXPECT_EQ(sources().getChannelDisibleById(0), "seven");
}

TEST_F(SourceManagerTest, EmptyDisibleFileGivesEmptyTextAndIsNotCached) {
    // Nothing remains once the carriage returns are gone. Channel 1 has a built-in text, so an
    // empty result shows that the file was used.
    write(downloadRoot() + "1/disible.txt", "\r\r");
    EXPECT_EQ(sources().getChannelDisibleById(1), "") << "a file wins over the built-in text, even when empty";
    write(downloadRoot() + "1/disible.txt", "now filled");
    EXPECT_EQ(sources().getChannelDisibleById(1), "now filled");
}

// --- audio folders -------------------------------------------------------------------------------------------

TEST_F(SourceManagerTest, PathByTypePicksAnExistingListedFolderAndReusesTheList) {
    const std::string base = downloadRoot() + "7/todayaudio/";
    // "a" is listed but gets no folder, so it must never be picked.
    write(base + "setting.cfg", "a|b|c\r\n");
    makeDir(base + "b");
    makeDir(base + "c");

    std::set<std::string> seen;
    // With two equally likely folders, the chance that 64 picks miss one of them is 2 in 2^64.
    for (int i = 0; i < 64; ++i) {
        seen.insert(sources().getPathByType(1, 7));
    }
    EXPECT_EQ(seen, (std::set<std::string>{"b", "c"})) << "uniform over the two: both appear in 64 picks";

    // With the list file and the folders gone, only the remembered list can answer. Channel 0 must
    // reach the same entry as 7.
    fs::remove_all(base);
    engine::FileUtils::getInstance()->purgeCachedEntries();
    for (int i = 0; i < 8; ++i) {
        const std::string again = sources().getPathByType(1, 0); // 0: the current channel, 7
        EXPECT_TRUE(again == "b" || again == "c") << again;
    }
}

TEST_F(SourceManagerTest, PathByTypeReadsTodayAndTomorrowFoldersOnly) {
    write(packageRoot() + "vora/img/line/7/todayaudio/setting.cfg", "t1");
    makeDir(packageRoot() + "vora/img/line/7/todayaudio/t1");
    // The space inside the piece goes too: " m 1 " has to match folder "m1". The blank piece after
    // the bar adds no choice.
    write(packageRoot() + "vora/img/line/7/tomorrowaudio/setting.cfg", " m 1 | ");
    makeDir(packageRoot() + "vora/img/line/7/tomorrowaudio/m1");
    EXPECT_EQ(sources().getPathByType(1, 7), "t1");
    EXPECT_EQ(sources().getPathByType(2, 7), "m1") << "pieces are trimmed";
    EXPECT_EQ(sources().getPathByType(3, 7), "");
    EXPECT_EQ(sources().getPathByType(1, 9), "");
}

TEST_F(SourceManagerTest, AnEmptyFolderListIsNotCached) {
    const std::string base = downloadRoot() + "7/todayaudio/";
    write(base + "setting.cfg", "a|b");
    // Neither listed folder exists yet. Had this empty result been kept, creating "a" below would
    // change nothing.
    EXPECT_EQ(sources().getPathByType(1, 7), "");
    makeDir(base + "a");
    EXPECT_EQ(sources().getPathByType(1, 7), "a");
}

// --- names from server data stay inside their folder ---------------------------------------------------------

TEST_F(SourceManagerTest, SettingPiecesThatLeaveTheFolderAreRefused) {
    const std::string base = downloadRoot() + "7/todayaudio/";
    // The first piece climbs from todayaudio through 7 and download to the temporary root, where
    // "package" exists, so a plain existence check would accept it. "x/../.." ends one level above
    // the base, as ".." does.
    write(base + "setting.cfg", "../../../package|" + packageRoot() + "|..|x/../..|ok");
    makeDir(base + "ok");
    testing_support::LogCapture log;
    std::set<std::string> seen;
    for (int i = 0; i < 16; ++i) {
        seen.insert(sources().getPathByType(1, 7));
    }
    EXPECT_EQ(seen, std::set<std::string>{"ok"});
    // Four refused pieces give four warnings over 16 calls, not 64, because the list is checked
    // once and then reused.
    EXPECT_EQ(log.count(engine::LogLevel::Warning, "[net] setting.cfg folder"), 4u) << log.text();
    EXPECT_TRUE(log.contains("../../../package")) << log.text();
}

TEST_F(SourceManagerTest, NamesThatLeaveTheFolderAreRefused) {
    // Lies one level above the channel's folder, so "../secret.txt" names a real file and an empty
    // result means refusal, not a failed search.
    write(downloadRoot() + "secret.txt", "s");
    write(downloadRoot() + "7/ok.txt", "s");
    write(packageRoot() + "vora/img/line/7/ok.txt", "s");
    const std::vector<std::string> names = {"../secret.txt", "a/../../secret.txt", "/etc/passwd", "..\\secret.txt",
                                            ".."};
    testing_support::LogCapture log;
    for (const std::string& name : names) {
        EXPECT_EQ(sources().getCurChannelFilePathByName(name, 7, true), "") << name;
        EXPECT_EQ(sources().getLocalFilePath("vora/img/main/0/", name), "") << name;
        EXPECT_EQ(sources().getLocalFilePath("vora/img/main/", name, 7, 0), "") << name;
        EXPECT_EQ(sources().getDirByName(name, "k" + name, 7), "") << name;
    }
    // Each of the four calls per name logs one warning: 5 names give 20.
    EXPECT_EQ(log.count(engine::LogLevel::Warning), 4 * names.size()) << log.text();
    EXPECT_EQ(sources().getCurChannelFilePathByName("ok.txt", 7, true), downloadRoot() + "7/ok.txt");
}

} // namespace
