/*
 * Checks helpers that treat a string as a row of UTF-8 characters: measuring one from its lead
 * byte, splitting, cutting to a display width and taking a range. Malformed input is covered as
 * well, since the helpers must neither read past the end nor lose bytes when splitting. Widths are
 * plain numbers supplied by the caller, so no font is involved.
 */
#include "util/Utf8Helpers.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// 中 文: three bytes each; 😀: four bytes.
const std::string kZhong = "\xE4\xB8\xAD";
const std::string kWen = "\xE6\x96\x87";
const std::string kSmile = "\xF0\x9F\x98\x80";
const std::string kEllipsis = "\xE2\x80\xA6";
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

// The length comes from the lead byte alone, without validation: continuation bytes 0x80 to 0xBF
// count as two, and 0xFE and 0xFF as one.
TEST(Utf8HelpersTest, CharacterLengthFollowsTheLeadByte) {
    struct Case {
        unsigned char lead;
        size_t length;
    } cases[] = {{0x00, 1}, {0x7F, 1}, {0x80, 2}, {0xBF, 2}, {0xC3, 2}, {0xDF, 2}, {0xE0, 3}, {0xEF, 3},
                 {0xF0, 4}, {0xF7, 4}, {0xF8, 5}, {0xFB, 5}, {0xFC, 6}, {0xFD, 6}, {0xFE, 1}, {0xFF, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(utf8CharLength(c.lead), c.length) << std::hex << int(c.lead);
    }
}

// Joining the pieces gives the input back in each case, malformed ones included.
TEST(Utf8HelpersTest, ParseSplitsOneEntryPerCharacter) {
    using List = std::vector<std::string>;
    struct Case {
        std::string text;
        List expected;
    } cases[] = {
        {"", {}},
        {"ab", {"a", "b"}},
        {kZhong + "a" + kWen, {kZhong, "a", kWen}},
        {kSmile + "x", {kSmile, "x"}},
        {"\xFF"
         "a\xFE",
         {"\xFF", "a", "\xFE"}},
        {"\x80"
         "a",
         {"\x80"
          "a"}},                          // stray continuation byte takes the next byte with it
        {"a\xE4\xB8", {"a", "\xE4\xB8"}}, // a character running past the end is cut at the end
        {"\xF0\x9F", {"\xF0\x9F"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseUTF8(c.text), c.expected);
    }
}

// Widths add up from the left, narrow for ASCII and wide for multi-byte characters, and the first
// one to push the sum above the maximum is replaced by the ellipsis. With 45, 10 + 10 + 20 = 40
// fits and the next 20 makes 60, so the cut falls there. The ellipsis itself is not measured: a
// maximum of 5 still yields it alone.
TEST(Utf8HelpersTest, CutWithEllipsisStopsAtTheOverflowingCharacter) {
    struct Case {
        std::string text;
        int narrow, wide, max;
        std::string expected;
    } cases[] = {
        {"ab" + kZhong + kWen, 10, 20, 45, "ab" + kZhong + kEllipsis},
        {"ab" + kZhong + kWen, 10, 20, 60, "ab" + kZhong + kWen}, // fits exactly: no ellipsis
        {"abc", 10, 20, 29, "ab" + kEllipsis},
        {"abc", 10, 20, 5, kEllipsis},
        {"", 10, 20, 0, ""},
        {kSmile + kSmile, 10, 20, 30, kSmile + kEllipsis},
        {"\xFE\xFF"
         "a",
         10, 20, 10,
         "\xFE\xFF"
         "a"}, // FE/FF add no width
        {"a" + kZhong.substr(0, 2), 10, 20, 100, "a" + kZhong.substr(0, 2)},
        // Sums beyond the int range saturate instead of wrapping.
        {"abc", kIntMax, kIntMax, kIntMax, "a" + kEllipsis},
        {"abc", kIntMin, kIntMin, kIntMin, "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cutUTF8(c.text, c.narrow, c.wide, c.max), c.expected) << c.text << " max " << c.max;
    }
}

// The three-argument overload takes the wide width and derives the narrow one as its half, rounded
// down. A sum equal to the maximum still fits.
TEST(Utf8HelpersTest, CutWithOneWidthUsesHalfForNarrowAndNoEllipsis) {
    struct Case {
        std::string text;
        int width, max;
        std::string expected;
    } cases[] = {
        {"ab" + kZhong + kWen, 21, 41, "ab" + kZhong}, // narrow = 10: 10 + 10 + 21 = 41, then 62 > 41
        {"ab" + kZhong + kWen, 21, 40, "ab"},
        {"abc", 3, 2, "ab"},  // narrow = 1
        {"abc", 1, 0, "abc"}, // narrow = floor(0.5) = 0: ascii never overflows a non-negative maximum
        {kZhong, 20, 19, ""},
        {kZhong + kWen, kIntMax, kIntMax, kZhong},
        {"abcd", kIntMin, 0, "abcd"}, // narrow = INT_MIN / 2: the third character passes INT_MIN
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cutUTF8(c.text, c.width, c.max), c.expected) << c.text << " width " << c.width;
    }
}

// Positions count characters from zero and the end is exclusive, so {1, 3} takes the second and
// third. A negative start acts as zero, and an end at or before the start gives nothing. An end
// beyond the five characters returns the whole text whatever the start is, as {1, 9} and {7, 9}
// show.
TEST(Utf8HelpersTest, SubTakesCharacterPositions) {
    const std::string text = kZhong + kWen + "abc";
    struct Case {
        int start, end;
        std::string expected;
    } cases[] = {
        {1, 3, kWen + "a"}, {1, 9, text}, {0, 5, text}, {0, 0, ""},      {2, 1, ""},
        {4, 5, "c"},        {5, 5, ""},   {7, 9, text}, {-2, 1, kZhong},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(subUTF8(text, c.start, c.end), c.expected) << c.start << ".." << c.end;
    }
    EXPECT_EQ(subUTF8("", 0, 0), "");
    // The four bytes of one character take up a single position, so the range never splits them.
    EXPECT_EQ(subUTF8(kSmile + "x", 0, 1), kSmile);
}

} // namespace
