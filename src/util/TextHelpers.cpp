/*
 * Turns configuration text into pieces, numbers and names by plain byte scans, with no state kept
 * between calls. Splitting is built in layers: splitComponents cuts the text, passes pieces
 * through removeSpaces when trimming, and componentsSeparatedByString wraps the outcome in engine
 * objects. percentDecoded relies on hexValue to tell a real escape from a stray percent sign.
 */
#include "util/TextHelpers.h"

#include "engine/base/RefArray.h"
#include "engine/base/RefString.h"

#include <cctype>
#include <climits>

namespace {

const char kIdeographicSpace[] = "\xE3\x80\x80";

} // namespace

void string_replace(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) {
        return; // would match everywhere and never advance
    }
    size_t position = 0;
    while ((position = text.find(from, position)) != std::string::npos) {
        text.replace(position, from.size(), to);
        // Text joined up by a removal is not matched again: taking "ab" out of "aabb" leaves "ab",
        // because the search goes on from position 1.
        position += to.size();
    }
}

std::string removeSpaces(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
        } else if (text.compare(i, 3, kIdeographicSpace) == 0) {
            // The comparison looks at no more than the bytes left, so a text that ends in part of
            // the sequence does not match and those bytes are copied.
            i += 3;
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

std::vector<std::string> splitComponents(const std::string& text, const std::string& separator, bool trim) {
    std::vector<std::string> pieces;
    auto take = [&](std::string piece) {
        // Trimming comes before the emptiness test, so " , a b" cut at "," gives just "ab" with
        // trim, but " " and " a b" without.
        if (trim) {
            piece = removeSpaces(piece);
        }
        if (!piece.empty()) {
            pieces.push_back(std::move(piece));
        }
    };
    size_t start = 0;
    if (!separator.empty()) {
        size_t found;
        while ((found = text.find(separator, start)) != std::string::npos) {
            take(text.substr(start, found - start));
            start = found + separator.size();
        }
    }
    if (start < text.size()) {
        take(text.substr(start));
    }
    return pieces;
}

engine::RefArray* componentsSeparatedByString(const std::string& text, const std::string& separator, bool trim) {
    auto* array = engine::RefArray::create();
    for (const std::string& piece : splitComponents(text, separator, trim)) {
        array->addObject(engine::RefString::create(piece));
    }
    return array;
}

std::string __toString(int32_t value) {
    return std::to_string(value);
}

int32_t __toInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate as a magnitude up to just past INT_MAX + 1, then saturate.
    const int64_t limit = static_cast<int64_t>(INT32_MAX) + 1;
    int64_t magnitude = 0;
    // Clamping after each digit keeps the next multiplication far inside 64 bits, however many
    // digits follow.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > limit) {
            magnitude = limit;
        }
    }
    // The limit is 2147483648, so "-2147483648" and anything below give INT32_MIN exactly; the
    // positive side needs one more clamp, to 2147483647.
    if (negative) {
        return static_cast<int32_t>(-magnitude);
    }
    return static_cast<int32_t>(magnitude > INT32_MAX ? INT32_MAX : magnitude);
}

std::string getUrlLastAddress(const std::string& url) {
    size_t slash = url.rfind('/');
    // A text ending in "/" gives an empty string, since substr accepts a start equal to the size.
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

bool isPngImgUrl(const std::string& text) {
    return !text.empty() && (text.find(".png") != std::string::npos || text.find(".jpg") != std::string::npos ||
                             text.find(".JPG") != std::string::npos);
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

std::string percentDecoded(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                // Decoded bytes are not scanned again: "%252e" becomes "%2e", not ".".
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}
