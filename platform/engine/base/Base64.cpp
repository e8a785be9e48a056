/*
 * Decodes base64 by shifting six-bit digits into an accumulator and writing out three bytes each
 * time four digits have gathered. One helper maps a character to its digit value, or -1; the
 * decoder itself deals with whitespace, padding and a group left incomplete at the end.
 */
#include "engine/base/Base64.h"

#include <cstdint>

namespace engine {
namespace {

int base64Digit(unsigned char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

} // namespace

bool decodeBase64(const std::string& text, std::string& out) {
    out.clear();
    out.reserve(text.size() / 4 * 3);
    uint32_t bits = 0;
    int count = 0;
    bool padding = false;
    for (unsigned char ch : text) {
        if (ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t') {
            continue;
        }
        if (ch == '=') {
            padding = true;
            continue;
        }
        int digit = base64Digit(ch);
        if (digit < 0 || padding) {
            out.clear();
            return false;
        }
        bits = (bits << 6) | uint32_t(digit);
        if (++count == 4) {
            out.push_back(char((bits >> 16) & 0xFF));
            out.push_back(char((bits >> 8) & 0xFF));
            out.push_back(char(bits & 0xFF));
            bits = 0;
            count = 0;
        }
    }
    // One digit holds only six bits: not even a byte, so the text was cut short.
    if (count == 1) {
        out.clear();
        return false;
    }
    if (count >= 2) {
        // Moves a short group up to where a full one would sit, so the same byte positions apply.
        // "QQ" gives digits 16 and 16, so 0x410; shifted by 12 it is 0x410000, whose top byte is
        // 'A'.
        bits <<= 6 * (4 - count);
        out.push_back(char((bits >> 16) & 0xFF));
        if (count == 3) {
            out.push_back(char((bits >> 8) & 0xFF));
        }
    }
    return true;
}

} // namespace engine
