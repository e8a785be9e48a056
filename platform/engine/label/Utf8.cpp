#include "engine/label/Utf8.h"

#include <cstdint>

namespace engine {
namespace {

// The length of the well-formed sequence at `p` (1..4) and its code point, or 0 when it is not well formed.
// Ranges follow the Unicode table of well-formed byte sequences, so overlongs and surrogates are refused.
size_t decodeOne(const uint8_t* p, size_t left, char32_t& out) {
    uint8_t b0 = p[0];
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    size_t length = 0;
    uint8_t lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        out = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        out = b0 & 0x0F;
        lo = b0 == 0xE0 ? 0xA0 : 0x80;
        hi = b0 == 0xED ? 0x9F : 0xBF;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        out = b0 & 0x07;
        lo = b0 == 0xF0 ? 0x90 : 0x80;
        hi = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (left < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        uint8_t b = p[i];
        if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) {
            return 0;
        }
        out = (out << 6) | (b & 0x3F);
    }
    return length;
}

} // namespace

std::u32string decodeUtf8(const std::string& text, size_t* invalidCount) {
    std::u32string out;
    out.reserve(text.size());
    size_t invalid = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    size_t left = text.size();
    while (left > 0) {
        char32_t c = 0;
        size_t n = decodeOne(p, left, c);
        if (n == 0) {
            out.push_back(ReplacementCharacter);
            ++invalid;
            n = 1;
        } else {
            out.push_back(c);
        }
        p += n;
        left -= n;
    }
    if (invalidCount != nullptr) {
        *invalidCount = invalid;
    }
    return out;
}

} // namespace engine
