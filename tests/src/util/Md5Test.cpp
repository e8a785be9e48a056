#include "util/Md5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Md5Test, DigestsOfTheReferenceSuite) {
    struct Case {
        std::string text;
        const char* hex;
    };
    // The test suite of RFC 1321, appendix A.5, then lengths around the padding boundaries (55, 56 and 64 bytes
    // need one, two and two tail blocks), whose digests were computed with Python's hashlib.md5 at authoring time.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(Md5::hex(c.text), c.hex);
    }
}

TEST(Md5Test, ZeroBytesCount) {
    const std::string text("a\0b", 3);
    EXPECT_EQ(Md5::hex(text), "70350f6027bce3713f6b76473084309b"); // hashlib.md5(b"a\0b")
    EXPECT_EQ(Md5::toHex(Md5::digest(text.data(), text.size())), Md5::hex(text));
}

} // namespace
