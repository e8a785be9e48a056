/*
 * Walks text one character at a time, taking each step's size from the lead byte through
 * utf8CharLength. The two cutUTF8 forms share one loop, cut, and differ in their widths and the
 * ellipsis; subUTF8 picks its range from the list parseUTF8 builds.
 */
#include "util/Utf8Helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

enum class Width { Narrow, Wide, None };

Width widthOf(unsigned char leadByte) {
    if (leadByte < 0x80) {
        return Width::Narrow;
    }
    return leadByte >= 0xFE ? Width::None : Width::Wide;
}

std::string cut(const std::string& text, int narrowWidth, int wideWidth, int maxWidth, bool ellipsis) {
    std::string out;
    // Widths come from callers' arithmetic and may be anywhere in the int range: summed in 64 bits, they cannot
    // overflow for any text that fits in memory.
    int64_t sum = 0;
    for (size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        size_t length = std::min(utf8CharLength(lead), text.size() - i);
        Width width = widthOf(lead);
        sum += width == Width::Narrow ? narrowWidth : width == Width::Wide ? wideWidth : 0;
        // The test comes before the append, so the character that overflows is dropped: "abc" at
        // width 10 with a maximum of 25 gives "ab". The ellipsis itself is not measured, so the
        // result can be wider than maxWidth.
        if (sum > maxWidth) {
            if (ellipsis) {
                out += "\xE2\x80\xA6";
            }
            break;
        }
        out.append(text, i, length);
        i += length;
    }
    return out;
}

} // namespace

size_t utf8CharLength(unsigned char leadByte) {
    // The result is at least 1, which the loops here need to advance on malformed bytes.
    if (leadByte < 0x80 || leadByte >= 0xFE) {
        return 1;
    }
    if (leadByte < 0xE0) {
        return 2;
    }
    if (leadByte < 0xF0) {
        return 3;
    }
    if (leadByte < 0xF8) {
        return 4;
    }
    return leadByte < 0xFC ? 5 : 6;
}

std::string cutUTF8(const std::string& text, int narrowWidth, int wideWidth, int maxWidth) {
    return cut(text, narrowWidth, wideWidth, maxWidth, true);
}

std::string cutUTF8(const std::string& text, int charWidth, int maxWidth) {
    // Odd widths round down: 25 gives 12 for narrow characters.
    return cut(text, static_cast<int>(std::floor(charWidth * 0.5)), charWidth, maxWidth, false);
}

std::vector<std::string> parseUTF8(const std::string& text) {
    std::vector<std::string> characters;
    for (size_t i = 0; i < text.size();) {
        size_t length = std::min(utf8CharLength(static_cast<unsigned char>(text[i])), text.size() - i);
        characters.push_back(text.substr(i, length));
        i += length;
    }
    return characters;
}

std::string subUTF8(const std::string& text, int start, int end) {
    if (end < start) {
        return std::string();
    }
    std::vector<std::string> characters = parseUTF8(text);
    // Without the clamp a negative end would turn into a huge size_t and return the whole text;
    // with it, start -3 and end -1 give an empty string. This test wins over start: "abc" from 1
    // to 5 is "abc", while 1 to 3 is "bc".
    if (static_cast<size_t>(std::max(end, 0)) > characters.size()) {
        return text;
    }
    std::string out;
    for (int i = std::max(start, 0); i < end; ++i) {
        out += characters[static_cast<size_t>(i)];
    }
    return out;
}
