/*
 * Checks the conversions between UTF-8 and UTF-16 in both directions. Ill-formed input does not
 * stop a conversion: each bad piece becomes U+FFFD and the optional flag reports it.
 */
#include "host/Utf16.h"

#include <gtest/gtest.h>

namespace {

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
    bool valid;
};

class Utf8ToUtf16 : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToUtf16, DecodesAndReplacesEachIllFormedPiece) {
    const Utf8Case& c = GetParam();
    // Starts as the opposite of the expected result, so the test passes only if the converter
    // writes the flag.
    bool valid = !c.valid;
    EXPECT_EQ(host::utf8ToUtf16(c.utf8, &valid), c.utf16);
    EXPECT_EQ(valid, c.valid);
    // Replaced text cannot be turned back, since U+FFFD no longer tells which bytes stood there.
    if (c.valid) {
        EXPECT_EQ(host::utf16ToUtf8(c.utf16), c.utf8) << "well-formed text survives the round trip";
    }
}

// A cut-off but valid beginning, F0 9F 98, gives one U+FFFD; in E0 80 AF the second byte can never
// follow the first, so each byte gives its own.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8ToUtf16,
    testing::Values(Utf8Case{"empty", "", u"", true}, Utf8Case{"ascii", "Hello, 1|2", u"Hello, 1|2", true},
                    Utf8Case{"nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3), true},
                    Utf8Case{"chinese", "\xE4\xB8\xAD\xE6\x96\x87", u"\u4E2D\u6587", true},
                    Utf8Case{"emoji", "\xF0\x9F\x98\x80", u"\xD83D\xDE00", true},
                    Utf8Case{"mixed", "\xE5\xAE\x9D\xF0\x9F\x90\xBC!", u"\u5B9D\xD83D\xDC3C!", true},
                    Utf8Case{"highest", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF", true},
                    Utf8Case{"stray byte", "\xFF", u"\uFFFD", false},
                    Utf8Case{"stray continuation", "a\x80z", u"a\uFFFDz", false},
                    Utf8Case{"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD", false},
                    Utf8Case{"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", false},
                    Utf8Case{"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
                    Utf8Case{"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
                    Utf8Case{"truncated emoji at end", "\xF0\x9F\x98", u"\uFFFD", false},
                    Utf8Case{"truncated inside text",
                             "\xE4\xB8"
                             "a\xE6\x96\x87",
                             u"\uFFFDa\u6587", false}),
    [](const testing::TestParamInfo<Utf8Case>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            // GoogleTest allows no spaces or signs in these names: "stray byte" becomes
            // "stray_byte". The cast matters because isalnum is undefined for negative char
            // values.
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

TEST(Utf16ToUtf8, ReplacesLoneSurrogates) {
    struct Case {
        std::u16string utf16;
        std::string utf8;
    };
    // A pair in the wrong order counts as two lone surrogates, hence two replacements. The split
    // literals keep "a" from being read as another hex digit.
    const Case cases[] = {
        {u"\xD800", "\xEF\xBF\xBD"},
        {u"\xDC00"
         "a",
         "\xEF\xBF\xBD"
         "a"},
        {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {u"x\xD83D", "x\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        bool valid = true;
        EXPECT_EQ(host::utf16ToUtf8(c.utf16, &valid), c.utf8);
        EXPECT_FALSE(valid);
    }
}

} // namespace
