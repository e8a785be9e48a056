#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

/// The MD5 message digest (RFC 1321). Not a protection of anything: it exists because the server side expects
/// digests made with it. Any thread; no state.
class Md5 {
public:
    using Digest = std::array<uint8_t, 16>;

    /// The digest of `size` bytes.
    static Digest digest(const void* data, size_t size);
    /// The digest of the text's bytes as 32 lower-case hexadecimal digits.
    static std::string hex(const std::string& text);
    /// 32 lower-case hexadecimal digits.
    static std::string toHex(const Digest& digest);
};
