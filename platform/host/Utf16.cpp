/*
 * Converts texts between UTF-8 and UTF-16 by decoding one code point at a time and appending it in
 * the other form. Both directions carry on after ill-formed input: they write U+FFFD for the bad
 * piece, remember the failure in a local flag and report it through the optional pointer at the
 * end.
 */
#include "host/Utf16.h"

namespace host {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Code points past U+FFFF become a surrogate pair holding ten bits each. U+1F600 less 0x10000 is
// 0xF600, whose upper bits 0x3D and lower bits 0x200 give D83D DE00.
void appendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// The lead byte's high bits tell the sequence length and each later byte carries six bits: U+20AC
// becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The allowed range of the second byte excludes overlong forms, encoded surrogates and values past U+10FFFF,
// so every sequence that passes is a well-formed scalar value.
void secondByteRange(unsigned char lead, unsigned char& lo, unsigned char& hi) {
    lo = 0x80;
    hi = 0xBF;
    if (lead == 0xE0) {
        lo = 0xA0;
    } else if (lead == 0xED) {
        // Keeps out ED A0 80, which would decode to the surrogate U+D800.
        hi = 0x9F;
    } else if (lead == 0xF0) {
        lo = 0x90;
    } else if (lead == 0xF4) {
        hi = 0x8F;
    }
}
} // namespace

std::u16string utf8ToUtf16(std::string_view utf8, bool* valid) {
    std::u16string out;
    // No input byte yields more than one unit, so the buffer never has to grow.
    out.reserve(utf8.size());
    bool ok = true;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        size_t length = 0;
        char32_t cp = 0;
        // Leads outside these three ranges keep length 0 and are ill-formed: stray continuation
        // bytes, C0 and C1 (overlong only) and F5 upwards (past U+10FFFF).
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
        }
        // Starts at 1 so that even a bad lead byte is consumed and the outer loop moves on.
        size_t taken = 1;
        while (length > 0 && taken < length && i + taken < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[i + taken]);
            unsigned char lo = 0x80;
            unsigned char hi = 0xBF;
            if (taken == 1) {
                secondByteRange(lead, lo, hi);
            }
            if (next < lo || next > hi) {
                // The offending byte is not consumed, as it may start a character of its own: E2
                // 82 41 gives one U+FFFD and then "A".
                break;
            }
            cp = (cp << 6) | (next & 0x3F);
            ++taken;
        }
        if (length == 0 || taken < length) {
            // One replacement per maximal ill-formed piece, as Unicode recommends.
            ok = false;
            appendUtf16(out, kReplacement);
        } else {
            appendUtf16(out, cp);
        }
        i += taken;
    }
    if (valid) {
        *valid = ok;
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16, bool* valid) {
    std::string out;
    // A unit needs at most three bytes, and a surrogate pair takes four for its two units.
    out.reserve(utf16.size() * 3);
    bool ok = true;
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        char32_t cp = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            // Reverses the split in appendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600.
            cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // A high surrogate without a low one after it, or a low one on its own. Only this unit
            // is replaced; the next is read afresh.
            ok = false;
            cp = kReplacement;
        }
        appendUtf8(out, cp);
    }
    if (valid) {
        *valid = ok;
    }
    return out;
}

} // namespace host
