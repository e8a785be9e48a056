/*
 * Feeds a table of byte strings to decodeUtf8 and checks both of its results for each row: the
 * decoded code points and the count written through the pointer.
 */
#include "engine/label/Utf8.h"

#include <gtest/gtest.h>

using engine::decodeUtf8;

TEST(Utf8Test, DecodesWellFormedAndReplacesEachBadSequence) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u32string expected;
        size_t invalid;
    };
    const char32_t R = engine::ReplacementCharacter;
    // Each rejected byte gets its own replacement: the surrogate ED A0 80 yields three R and a
    // count of 3.
    const Case cases[] = {
        {"ascii", "Hi!", U"Hi!", 0},
        {"chinese", "\xE4\xBD\xA0\xE5\xA5\xBD", U"你好", 0},
        {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600", 0},
        {"stray continuation",
         "a\x80"
         "b",
         std::u32string{U'a', R, U'b'}, 1},
        {"overlong slash", "\xC0\xAF", std::u32string{R, R}, 2},
        {"surrogate", "\xED\xA0\x80", std::u32string{R, R, R}, 3},
        {"truncated at end", "x\xE4\xBD", std::u32string{U'x', R, R}, 2},
        {"above U+10FFFF", "\xF4\x90\x80\x80", std::u32string{R, R, R, R}, 4},
        {"bad byte before good", "\xFF\xE4\xBD\xA0", std::u32string{R, U'你'}, 1},
    };
    for (const Case& c : cases) {
        // No row expects 99, so a decoder that leaves the count unwritten fails even on valid
        // text.
        size_t invalid = 99;
        EXPECT_EQ(decodeUtf8(c.bytes, &invalid), c.expected) << c.name;
        EXPECT_EQ(invalid, c.invalid) << c.name;
    }
}
