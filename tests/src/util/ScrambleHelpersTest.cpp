/*
 * Pins down two XOR scramblers at byte level. EncodeString and DecodeString rewrite their argument
 * in place with a key kept behind a getter and setter, while strSimpleEncrypt and strSimpleDecrypt
 * return a new string and take the key as an argument. Exact output bytes are checked first, then
 * round trips over arbitrary bytes. The record key outlives a single test, so a test that changes
 * it has to put it back.
 */
#include "util/ScrambleHelpers.h"

#include <gtest/gtest.h>

namespace {

std::string allBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    // The 256 values appear twice, so with the 12-byte record key the second copy meets the key
    // shifted by 4 (256 mod 12). The explicit length 3 is needed because a plain literal would end
    // at its first zero.
    return bytes + bytes + std::string("\0\0\0", 3);
}

TEST(ScrambleHelpersTest, RecordScramblerMatchesTheByteRule) {
    ASSERT_EQ(getRecordScrambleKey(), "Tz7hQe2Vn$%&");
    // By hand: 'A'^'T' = 0x41^0x54 = 0x15, 'B'^'z' = 0x42^0x7A = 0x38, 'T'^'7' = 0x54^0x37 = 0x63; zero bytes
    // reveal the key; byte 12 wraps to the key's first byte: 'T'^'T' = 0, which is kept.
    std::string text = std::string("ABT") + std::string(9, '\0') + "T";
    EncodeString(text);
    const std::string expected = std::string("\x15\x38\x63") + "hQe2Vn$%&" + std::string(1, '\0');
    EXPECT_EQ(text, expected);
}

TEST(ScrambleHelpersTest, RecordScramblerRoundTripsAnyBytes) {
    const std::string cases[] = {"", "{\"a\":1}", allBytes(), "\xE4\xB8\xAD\xF0\x9F\x98\x80", std::string(1000, 'x')};
    for (const std::string& original : cases) {
        std::string text = original;
        EncodeString(text);
        EXPECT_EQ(text.size(), original.size());
        // An empty text has nothing to scramble, so it alone is exempt from having to change.
        if (!original.empty()) {
            EXPECT_NE(text, original);
        }
        DecodeString(text);
        EXPECT_EQ(text, original);
    }
}

TEST(ScrambleHelpersTest, RecordKeyIsASetting) {
    setRecordScrambleKey("k");
    std::string text = "ab";
    EncodeString(text);
    // A one-byte key applies to both positions: 0x61 ^ 0x6B = 0x0A and 0x62 ^ 0x6B = 0x09.
    EXPECT_EQ(text, std::string("\x0A\x09"));
    setRecordScrambleKey(""); // refused
    EXPECT_EQ(getRecordScrambleKey(), "k");
    // Puts back the key that RecordScramblerMatchesTheByteRule asserts, as both tests may run in
    // one process in either order.
    setRecordScrambleKey("Tz7hQe2Vn$%&");
}

TEST(ScrambleHelpersTest, SimpleScramblerKeepsBytesThatWouldBecomeZero) {
    const std::string key = getHostScrambleKey();
    ASSERT_EQ(key, "qwmtzrhk7392nxcv");
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"a", "\x10"},                                                      // 0x61 ^ 0x71
        {"q", "q"},                                                         // equal to its key byte: unchanged
        {"aw", "\x10w"},                                                    // second byte equals key[1]
        {"", ""},        {std::string("\0a", 2), std::string("\0\x16", 2)}, // a zero byte stays zero; 'a'^'w' = 0x16
    };
    for (const Case& c : cases) {
        EXPECT_EQ(strSimpleEncrypt(c.text, key), c.expected);
    }
    // The key repeats: position 16 uses key[0] again.
    EXPECT_EQ(strSimpleEncrypt(std::string(16, 'q') + "a", key).back(), '\x10');
}

TEST(ScrambleHelpersTest, SimpleScramblerIsItsOwnInverse) {
    const std::string key = getHostScrambleKey();
    const std::string cases[] = {"hello", "qwmtzrhk7392nxcv", allBytes(), "\xE4\xB8\xAD\xF0\x9F\x98\x80"};
    for (const std::string& original : cases) {
        std::string once = strSimpleEncrypt(original, key);
        EXPECT_EQ(once.size(), original.size());
        // Undoing is unambiguous: a changed byte b ^ k could equal k only if b were zero, and zero
        // bytes are left alone.
        EXPECT_EQ(strSimpleDecrypt(once, key), original);
        EXPECT_EQ(once.find('\0') == std::string::npos, original.find('\0') == std::string::npos);
    }
    // With an empty key there is no byte to combine with, so the text comes back unchanged.
    EXPECT_EQ(strSimpleEncrypt("abc", ""), "abc");
    EXPECT_EQ(encryptChar('\x0F', '\xF0'), '\xFF');
}

} // namespace
