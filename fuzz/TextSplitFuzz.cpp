// Splitting, replacing, UTF-8 walking and scrambling over arbitrary bytes: no crash, no endless loop, and the
// properties every caller relies on.
#include "engine/base/AutoreleasePool.h"
#include "engine/base/RefArray.h"
#include "util/ScrambleHelpers.h"
#include "util/TextHelpers.h"
#include "util/Utf8Helpers.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte chooses how much of the input is the separator; the rest is the text.
    size_t separatorLength = size == 0 ? 0 : data[0] % 4;
    const char* bytes = reinterpret_cast<const char*>(data);
    std::string separator(bytes + (size ? 1 : 0), std::min(separatorLength, size ? size - 1 : 0));
    std::string text(bytes + (size ? 1 : 0) + separator.size(), size - (size ? 1 : 0) - separator.size());

    for (bool trim : {true, false}) {
        for (const std::string& piece : splitComponents(text, separator, trim)) {
            // Trimming may join bytes into a separator, so only untrimmed pieces are free of it.
            if (piece.empty() || (!trim && !separator.empty() && piece.find(separator) != std::string::npos)) {
                std::abort();
            }
        }
    }
    {
        engine::PoolManager::ScopedPool pool;
        if (componentsSeparatedByString(text, separator, true)->count() !=
            splitComponents(text, separator, true).size()) {
            std::abort();
        }
    }

    std::string replaced = text;
    string_replace(replaced, separator, separator + separator);

    std::string joined;
    for (const std::string& character : parseUTF8(text)) {
        joined += character;
    }
    if (joined != text) {
        std::abort();
    }
    // The widths come from the input's last bytes (they stay part of the text), so sums anywhere in the int range
    // are tried; the cuts must keep a prefix of the text.
    int widths[4] = {};
    size_t tail = std::min(size, sizeof(widths));
    std::memcpy(widths, data + size - tail, tail);
    const auto keepsPrefix = [&text](const std::string& cut, bool ellipsis) {
        std::string kept = cut;
        const std::string mark = "\xE2\x80\xA6";
        if (ellipsis && kept != text && kept.size() >= mark.size() &&
            kept.compare(kept.size() - mark.size(), mark.size(), mark) == 0) {
            kept.resize(kept.size() - mark.size());
        }
        return text.compare(0, kept.size(), kept) == 0;
    };
    if (!keepsPrefix(cutUTF8(text, 10, 20, static_cast<int>(size)), true) ||
        !keepsPrefix(cutUTF8(text, widths[0], widths[1], widths[2]), true) ||
        !keepsPrefix(cutUTF8(text, 7, static_cast<int>(size) / 2), false) ||
        !keepsPrefix(cutUTF8(text, widths[3], widths[2]), false)) {
        std::abort();
    }
    subUTF8(text, static_cast<int>(separatorLength), static_cast<int>(size % 17));
    subUTF8(text, widths[0], widths[1]);
    __toInt(text);

    std::string scrambled = text;
    EncodeString(scrambled);
    DecodeString(scrambled);
    if (scrambled != text) {
        std::abort();
    }
    if (strSimpleDecrypt(strSimpleEncrypt(text, separator), separator) != text) {
        std::abort();
    }
    return 0;
}
