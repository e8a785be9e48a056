#pragma once

#include <string>
#include <vector>

// UTF-8 aware cutting and splitting for labels. Characters are walked by their lead byte only: 0x00-0x7F take one
// byte (narrow), 0x80-0xDF two (stray continuation bytes count as two-byte characters), 0xE0-0xEF three,
// 0xF0-0xF7 four, 0xF8-0xFB five, 0xFC-0xFD six (all wide), 0xFE-0xFF one byte of no width. A character that runs
// past the end of the text is cut at the end. Nothing else is validated. Any thread.

/// Bytes the character starting with `leadByte` takes.
size_t utf8CharLength(unsigned char leadByte);

/// Keeps characters while their summed width stays within `maxWidth`; at the first character that would exceed it,
/// appends "…" (U+2026) instead and stops. Texts that fit come back unchanged.
std::string cutUTF8(const std::string& text, int narrowWidth, int wideWidth, int maxWidth);

/// As above with narrow width = charWidth / 2 (rounded down) and wide width = charWidth, and no ellipsis.
std::string cutUTF8(const std::string& text, int charWidth, int maxWidth);

/// One entry per character.
std::vector<std::string> parseUTF8(const std::string& text);

/// Characters start ... end - 1 (positions from 0). Empty when end < start; the whole text, unchanged, when end is
/// beyond the character count. A negative start counts as 0.
std::string subUTF8(const std::string& text, int start, int end);
