/*
 * Fixes the edge behaviour of the text helpers with tables of inputs and expected results:
 * splitting, replacing, number conversion and URL name checks. Splitting is tested in two forms,
 * one returning plain strings and one returning engine text objects, which needs an autorelease
 * pool around it. Failure messages name the offending row, so cases can be added without further
 * code.
 */
#include "util/TextHelpers.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/RefArray.h"
#include "engine/base/RefString.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using Pieces = std::vector<std::string>;

struct SplitCase {
    std::string text;
    std::string separator;
    bool trim;
    Pieces expected;
};

// Trimming removes spaces inside a piece too, so "a b" becomes "ab", and it happens before empty
// pieces are dropped: " | " gives nothing when trimmed but two pieces otherwise. Matching runs
// from the left without overlap, so "a---b" at "--" leaves "-b".
TEST(TextHelpersTest, SplitDropsEmptyPiecesAndTrimsSpacesOnly) {
    const SplitCase cases[] = {
        {"a||b", "|", true, {"a", "b"}},
        {"|a|", "|", true, {"a"}},
        {"a b|c", "|", true, {"ab", "c"}},
        {"a b|c", "|", false, {"a b", "c"}},
        {"", "|", true, {}},
        {"", "|", false, {}},
        {"|||", "|", false, {}},
        {"abc", "|", true, {"abc"}},
        {" | ", "|", true, {}},
        {" | ", "|", false, {" ", " "}},
        {"a---b", "--", true, {"a", "-b"}},
        {"a-----b-----", "-----", true, {"a", "b"}},
        {"\xE3\x80\x80x\xE3\x80\x80y|\xE3\x80\x80", "|", true, {"xy"}}, // ideographic spaces go
        {"a\tb\r|c", "|", true, {"a\tb\r", "c"}},                       // tabs and returns stay
        {"\xE3\x80", "|", true, {"\xE3\x80"}},                          // a cut ideographic space stays
        {"ab", "", true, {"ab"}},                                       // empty separator: one piece
        {"\xE4\xB8\xAD,\xE6\x96\x87", ",", true, {"\xE4\xB8\xAD", "\xE6\x96\x87"}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(splitComponents(c.text, c.separator, c.trim), c.expected)
            << "text '" << c.text << "' at '" << c.separator << "' trim " << c.trim;
    }
}

TEST(TextHelpersTest, ComponentsSeparatedByStringGivesTextObjectsInOrder) {
    // The arrays are never released by hand here, so the pool is opened before the first one is
    // made and stays open until the last use.
    engine::PoolManager::ScopedPool pool;
    engine::RefArray* array = componentsSeparatedByString(" k1 , s/b.mp3,,", ",", true);
    ASSERT_NE(array, nullptr);
    // The two trailing commas yield only empty pieces, which are dropped. The count is asserted,
    // not just expected, because the index reads below depend on it.
    ASSERT_EQ(array->count(), 2u);
    EXPECT_EQ(static_cast<engine::RefString*>(array->getObjectAtIndex(0))->getString(), "k1");
    EXPECT_EQ(static_cast<engine::RefString*>(array->getObjectAtIndex(1))->getString(), "s/b.mp3");
    EXPECT_EQ(componentsSeparatedByString("", ",", true)->count(), 0u);
}

TEST(TextHelpersTest, ReplaceNeverSearchesInsertedText) {
    struct Case {
        std::string text, from, to, expected;
    } cases[] = {
        {"aaa", "a", "aa", "aaaaaa"}, {"a.mp3 b.mp3", "mp3", "png", "a.png b.png"},
        {"abab", "ab", "", ""},       {"xyz", "q", "r", "xyz"},
        {"abc", "", "z", "abc"}, // nothing to find: unchanged, and no endless loop
        {"", "a", "b", ""},           {"a\r\nb\r", "\r", "", "a\nb"},
    };
    for (Case& c : cases) {
        // string_replace edits its argument, so it works on a copy and the failure message can
        // still show the input.
        std::string text = c.text;
        string_replace(text, c.from, c.to);
        EXPECT_EQ(text, c.expected) << c.text << " / " << c.from << " -> " << c.to;
    }
}

TEST(TextHelpersTest, NumberConversions) {
    EXPECT_EQ(__toString(0), "0");
    EXPECT_EQ(__toString(-42), "-42");
    // The magnitude 2147483648 does not fit in int32_t, so a conversion that negates the value
    // first would overflow here.
    EXPECT_EQ(__toString(INT32_MIN), "-2147483648");

    struct Case {
        std::string text;
        int32_t expected;
    } cases[] = {
        {"12", 12},
        {"  -7x", -7},
        {"+3", 3},
        {"\t\n 5", 5},
        {"abc", 0},
        {"", 0},
        {"null", 0},
        {"- 4", 0},
        {"12.9", 12},
        {"007", 7},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
        {"3 4", 3},
    };
    // Leading whitespace and one sign are accepted, then digits are read up to the first other
    // character: "12.9" gives 12, while "- 4" gives 0 because a space follows the sign. Values out
    // of range stop at the nearest int32_t limit.
    for (const Case& c : cases) {
        EXPECT_EQ(__toInt(c.text), c.expected) << "'" << c.text << "'";
    }
}

// The last address is whatever follows the final slash, so a trailing slash gives an empty name
// and a query string stays attached.
TEST(TextHelpersTest, UrlLastAddressAndPictureNames) {
    EXPECT_EQ(getUrlLastAddress("h/x/y.zip"), "y.zip");
    EXPECT_EQ(getUrlLastAddress("y.zip"), "y.zip");
    EXPECT_EQ(getUrlLastAddress("h/x/"), "");
    EXPECT_EQ(getUrlLastAddress(""), "");
    EXPECT_EQ(getUrlLastAddress("http://s.example/a/b.png?x=1"), "b.png?x=1");

    struct Case {
        std::string text;
        bool expected;
    } cases[] = {
        {"a.png", true}, {"a.jpg", true},     {"a.JPG", true}, {"a.PNG", false},  {"a.Jpg", false},
        {"", false},     {"x.png.zip", true}, {"png", false},  {"a.jpeg", false}, {"http://h/p.jpg?1", true},
    };
    // The extension may stand anywhere in the text, hence "x.png.zip" passes. Case matters: ".JPG"
    // is accepted but ".PNG" and ".Jpg" are not.
    for (const Case& c : cases) {
        EXPECT_EQ(isPngImgUrl(c.text), c.expected) << c.text;
    }
}

} // namespace
