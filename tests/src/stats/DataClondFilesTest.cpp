/*
 * Checks the free functions that scramble, write and read statistics records, keep lists and
 * upload arrays, plus the two that vet a keep key and a request URL. Many cases make a round trip:
 * a value goes through a writer or scrambler, and the matching reader or the same scrambler has to
 * give it back. The keys come from process-wide settings, so a case that changes them affects
 * later calls until the fixture restores the defaults. No collector, server or file takes part.
 */
#include "stats/DataClondFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class DataClondFilesTest : public ::testing::Test {
protected:
    // The settings outlive a test, so a key set by one case would otherwise change the bytes the
    // next one expects.
    void TearDown() override { setDataClondSettings(DataClondSettings()); }
};

DataClondItem sampleEvent() {
    DataClondItem event;
    event.tid = 7;
    // The line feed matters most here: the event list holds one record per line, so an unescaped
    // one would split the record.
    event.pid = "page\n\"quoted\"\t中文";
    event.st = 1000;
    event.et = 1042;
    event.vt = -3;
    event.serial = 5;
    event.controlList.push_back({"btn", "ok\r\n", 1, 2, 3, 4});
    // Empty texts, a negative value and the largest signed 32-bit value have to survive the round
    // trip too.
    event.controlList.push_back({"", "", -1, 0, 0, 2147483647});
    return event;
}

/// A line of key-A bytes that is not a record.
std::string scrambledGarbage() {
    // The text is scrambled like a real line, so it is the parse after unscrambling that fails.
    std::string line = "{\"pid\": broken";
    scrambleWithKeyA(line);
    return line;
}

TEST_F(DataClondFilesTest, DefaultsAreTheShippedKeys) {
    const DataClondSettings settings = getDataClondSettings();
    EXPECT_EQ(settings.recordKey, "qeHvaxu");
    EXPECT_EQ(settings.uploadKey, "Rm4tKq9wZe");
    EXPECT_FALSE(settings.serverBaseUrl.empty());

    DataClondSettings empty;
    // An empty upload key is not taken over: the getter still reports the default afterwards.
    empty.uploadKey.clear();
    setDataClondSettings(empty);
    EXPECT_EQ(getDataClondSettings().uploadKey, "Rm4tKq9wZe");
}

TEST_F(DataClondFilesTest, KeyBIsAPlainRepeatingXor) {
    std::string bytes("\nRm\0x", 5);
    scrambleWithKeyB(bytes);
    // The first byte is 0x0A ^ 0x52 = 0x58 and the fourth is 0x00 ^ 0x74 = 0x74, so neither line
    // feeds nor zero bytes get special treatment. The explicit length 5 keeps the zero byte from
    // ending the string.
    EXPECT_EQ(bytes, std::string("\x58\x3f\x59\x74\x33", 5));
    scrambleWithKeyB(bytes);
    EXPECT_EQ(bytes, std::string("\nRm\0x", 5));
}

TEST_F(DataClondFilesTest, KeyALeavesAByteThatWouldBecomeALineFeed) {
    std::string bytes = "{\"q\":1}"; // '{' ^ 'q' = 0x0A
    scrambleWithKeyA(bytes);
    EXPECT_EQ(bytes[0], '{');
    EXPECT_EQ(bytes[1], static_cast<char>('"' ^ 'e'));
    scrambleWithKeyA(bytes);
    EXPECT_EQ(bytes, "{\"q\":1}");
}

// Every key byte at every position of a record that holds line feeds, tabs and UTF-8 in its texts.
TEST_F(DataClondFilesTest, NoScrambledRecordHoldsALineFeedWhateverTheKey) {
    const std::string plain = writeEventRecord(sampleEvent());
    // Scrambling can only keep a record on one line if the plain text has no line feed to start
    // with.
    ASSERT_EQ(plain.find('\n'), std::string::npos);
    for (int c = 1; c < 256; ++c) {
        DataClondSettings settings;
        settings.recordKey = std::string(7, static_cast<char>(c));
        setDataClondSettings(settings);
        std::string line = storedEventLine(sampleEvent());
        // The first line feed found has to be the last byte, which is the terminator that
        // storedEventLine appends.
        ASSERT_EQ(line.find('\n'), line.size() - 1) << "key byte " << c;
        // The terminator is added after scrambling, so it must go before the line is unscrambled.
        line.pop_back();
        scrambleWithKeyA(line);
        ASSERT_EQ(line, plain) << "key byte " << c;
    }
}

TEST_F(DataClondFilesTest, RecordsReadBackWhatWasWritten) {
    DataClondSession session;
    session.version = "7.1.0";
    session.udid = "u";
    session.deviceId = "d";
    // This is 2^53 + 1, which a double cannot hold; a reader going through floating point would
    // return 9007199254740992.
    session.uid = 9007199254740993;
    session.st = 990;
    session.et = 995;
    session.event = sampleEvent();
    DataClondSession temp;
    ASSERT_TRUE(readTempRecord(writeTempRecord(session), temp));
    EXPECT_EQ(temp.uid, session.uid);
    EXPECT_EQ(temp.event.pid, session.event.pid);
    EXPECT_EQ(temp.event.controlList, session.event.controlList);
    EXPECT_EQ(temp.event.serial, 5);
    EXPECT_EQ(temp.et, 995);

    // A stored line already ends in a line feed, so the extra one makes a blank line. The reader
    // passes over it without counting it: only the garbage raises skipped to 1.
    const std::string list =
        storedEventLine(sampleEvent()) + "\n" + scrambledGarbage() + "\n" + storedEventLine(DataClondItem());
    size_t skipped = 0;
    const std::vector<DataClondItem> events = readEventList(list, &skipped);
    EXPECT_EQ(skipped, 1u);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].controlList, sampleEvent().controlList);
    EXPECT_EQ(events[0].et, 1042);
    EXPECT_EQ(events[1].pid, "");
}

TEST_F(DataClondFilesTest, UploadArrayHasTheServersLayout) {
    DataClondSession session;
    session.udid = "u";
    session.deviceId = "d";
    session.uid = 42;
    session.version = "7";
    session.st = 1;
    session.et = 2;
    DataClondItem event;
    event.pid = "p";
    event.tid = 3;
    event.st = 4;
    event.et = 5;
    event.vt = 6;
    event.controlList.push_back({"a", "b", 7, 8, 9, 10});
    // Within an event the control list comes before vt, and serial is not uploaded.
    EXPECT_EQ(writeUploadArray(session, {event}), R"(["u","d",42,"7",1,2,[["p",3,4,5,[["a","b",7,8,9,10]],6]]])");
    EXPECT_TRUE(isUploadArray("[]"));
    EXPECT_FALSE(isUploadArray("{}"));
    EXPECT_FALSE(isUploadArray("[1,"));
}

TEST_F(DataClondFilesTest, KeepListTakesOnlyEntriesWithData) {
    std::vector<DataCloudNormalInfo> entries;
    EXPECT_FALSE(readKeepList("{\"if\":\"x\"}", entries));
    // Of the five elements only the first and last are taken: the second has no "if", the third is
    // no object and the fourth has a number as its "if". Missing fields do not disqualify the last
    // one.
    ASSERT_TRUE(readKeepList(R"([{"if":"a","url":"http://x","key":"k","id":3,"cnt":2},{"url":"http://y"},7,
                                 {"if":5},{"if":"b"}])",
                             entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].url, "http://x");
    EXPECT_EQ(entries[0].id, 3);
    EXPECT_EQ(entries[0].cnt, 2);
    EXPECT_EQ(entries[1].info, "b");

    std::vector<DataCloudNormalInfo> again;
    ASSERT_TRUE(readKeepList(writeKeepList(entries), again));
    EXPECT_EQ(again, entries);
}

TEST_F(DataClondFilesTest, KeepKeysStayInsideTheKeepFolder) {
    const struct {
        const char* key;
        bool safe;
    } cases[] = {{"bubble", true}, {"a.b", true},  {"..x", true},    {"", false},    {".", false},
                 {"..", false},    {"a/b", false}, {"../up", false}, {"a\\b", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(isSafeKeepKey(c.key), c.safe) << c.key;
    }
    // The length is given because a plain literal would end at the zero byte and test just "a".
    EXPECT_FALSE(isSafeKeepKey(std::string("a\0b", 3)));
}

TEST_F(DataClondFilesTest, OriginsAreReadOnlyFromPlainHttpUrls) {
    const struct {
        const char* url;
        const char* origin;
    } cases[] = {
        {"https://log.pelorin.com/log/write.v2.php", "https://log.pelorin.com:443"},
        {"HTTP://Log.Pelorin.COM", "http://log.pelorin.com:80"},
        {"http://127.0.0.1:8080?x=1", "http://127.0.0.1:8080"},
        {"https://h:0443#f", "https://h:443"},
        {"http://[::1]:9000/p", "http://[::1]:9000"},
        {"http://[::1]/p", "http://[::1]:80"},
        {"http://log.pelorin.com@evil.example/", ""},
        {"http://user:pw@log.pelorin.com/", ""},
        {"http://log.pelorin.com\\@evil.example/", ""},
        {"http://log.pelorin.com /", ""},
        {"http://log.pelorin.com:/", ""},
        {"http://log.pelorin.com:65536/", ""},
        {"http://log.pelorin.com:0/", ""},
        {"http://log.pelorin.com:80x/", ""},
        {"http://[::1/", ""},
        {"http:///path", ""},
        {"ftp://log.pelorin.com/", ""},
        {"file:///etc/passwd", ""},
        {"log.pelorin.com/log", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(requestOrigin(c.url), c.origin) << c.url;
    }
    EXPECT_EQ(requestOrigin(std::string("http://a\0b/", 11)), "");
}

} // namespace
