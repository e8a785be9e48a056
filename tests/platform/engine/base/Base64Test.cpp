/*
 * Checks decodeBase64 against texts it accepts and texts it refuses, starting from a stale output
 * string that has to be replaced or emptied.
 */
#include "engine/base/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Base64Test, DecodesStandardTextWithOrWithoutPaddingAndAcrossLines) {
    struct Case {
        std::string text;
        std::string bytes;
    };
    const Case cases[] = {
        {"", ""},
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TWE", "Ma"},
        {"TQ==", "M"},
        {"TQ", "M"},
        {"aGVs\nbG8g\r\n d29y\tbGQ=\n", "hello world"},
        {"+/8=", std::string("\xfb\xff", 2)},
        {"AAEC", std::string("\x00\x01\x02", 3)},
    };
    for (const Case& c : cases) {
        std::string out = "stale";
        EXPECT_TRUE(engine::decodeBase64(c.text, out)) << c.text;
        EXPECT_EQ(out, c.bytes) << c.text;
    }
}

TEST(Base64Test, RefusesForeignCharactersDataAfterPaddingAndTruncatedGroups) {
    // A group with one leftover character, as in "A" or "TWFuT", carries 6 bits, too few for a
    // byte. The characters "-_" belong to the URL alphabet, not the standard one.
    for (const char* text : {"AB$C", "TWE=TWFu", "TQ==Q", "TWFuT", "A", "-_", "TW\x80u"}) {
        std::string out = "stale";
        EXPECT_FALSE(engine::decodeBase64(text, out)) << text;
        EXPECT_TRUE(out.empty()) << text;
    }
}

} // namespace
