/*
 * Places the glyphs of a decoded text in two passes. The first walks the code points, giving each
 * a pen offset from the start of its line and cutting lines at "\n" or where the next character
 * would cross the limit. The second knows the widest line and the line count, so it can size the
 * box, align each line and emit the glyphs. Option lengths are divided by points per pixel on
 * entry and results multiplied by it on exit, so sums stay in the face's pixels.
 */
#include "engine/label/TextLayout.h"

#include "engine/label/FontFace.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}

bool isCJK(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || // radicals, CJK punctuation, kana, unified ideographs
           (c >= 0xAC00 && c <= 0xD7AF) || // Hangul syllables
           (c >= 0xF900 && c <= 0xFAFF) || // compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) || // compatibility forms
           (c >= 0xFF00 && c <= 0xFFEF) || // full-width forms
           (c >= 0x20000 && c <= 0x3FFFF); // supplementary ideographs
}

// Punctuation that must not begin a line, and brackets that must not end one.
bool isClosingPunctuation(char32_t c) {
    static constexpr char32_t closing[] = U"，。、！？；：）》」』】〉〕”’…·｝］ー～";
    // The array ends with a terminating zero; leaving it out keeps U+0000 from counting as
    // punctuation.
    return std::find(std::begin(closing), std::end(closing) - 1, c) != std::end(closing) - 1;
}

bool isOpeningPunctuation(char32_t c) {
    static constexpr char32_t opening[] = U"（《「『【〈〔“‘｛［";
    return std::find(std::begin(opening), std::end(opening) - 1, c) != std::end(opening) - 1;
}

// One character of a line, spaces included, with its pen offset from the line start in font
// pixels.
struct Entry {
    char32_t c;
    float x;
    float advance;
};

struct Line {
    std::vector<Entry> entries;
    float width = 0.0f;
};

// Width up to the last glyph; a soft-wrapped line lets its trailing spaces hang.
float lineWidth(const std::vector<Entry>& entries, bool hangSpaces) {
    // With advances 10, 10 and 5, "ab " is 25 wide at a hard break and 20 at a wrap; a wrapped
    // line of spaces alone is 0.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!hangSpaces || !isSpace(it->c)) {
            return it->x + it->advance;
        }
    }
    return 0.0f;
}

} // namespace

bool TextLayout::canBreakBetween(char32_t left, char32_t right) {
    // These refusals come before the CJK test, as full-width punctuation and U+3000 are in the CJK
    // ranges too.
    if (isClosingPunctuation(right) || isOpeningPunctuation(left) || isSpace(right)) {
        return false;
    }
    return isSpace(left) || isCJK(left) || isCJK(right);
}

TextLayout TextLayout::layOut(const std::u32string& text, FontFace& face, const TextLayoutOptions& options) {
    const float ppp =
        options.pointsPerPixel > 0.0f && std::isfinite(options.pointsPerPixel) ? options.pointsPerPixel : 1.0f;
    float limitPoints = options.dimensions.width > 0.0f ? options.dimensions.width : options.maxLineWidth;
    const bool limited = limitPoints > 0.0f && std::isfinite(limitPoints);
    const float limit = limited ? limitPoints / ppp : 0.0f;

    std::vector<Line> lines;
    std::vector<Entry> current;
    int breakIndex = -1; // first entry of the tail that a wrap would move to the next line
    auto finish = [&](std::vector<Entry> entries, bool soft) {
        Line line;
        line.width = lineWidth(entries, soft);
        line.entries = std::move(entries);
        lines.push_back(std::move(line));
    };

    for (char32_t c : text) {
        if (c == U'\n') {
            finish(std::move(current), false);
            current.clear();
            breakIndex = -1;
            continue;
        }
        float advance = face.getAdvance(c);
        float x =
            current.empty() ? 0.0f : current.back().x + current.back().advance + face.getKerning(current.back().c, c);
        // Remembers the latest allowed break, so a wrap moves as little as possible.
        if (!current.empty() && canBreakBetween(current.back().c, c)) {
            breakIndex = int(current.size());
        }
        // Twice at most: a moved tail that still leaves no room for `c` is broken before it.
        while (limited && !current.empty() && !isSpace(c) && x + advance > limit) {
            std::vector<Entry> tail;
            // With 10 px advances and a limit of 50, the "e" of "ab cdef" would end at 60: "cd"
            // moves down, shifted from 30 to 0, and "e" follows at 20. Without a break the tail
            // stays empty and the line is cut right before `c`.
            if (breakIndex > 0) {
                tail.assign(current.begin() + breakIndex, current.end());
                current.resize(size_t(breakIndex));
                const float shift = tail.empty() ? 0.0f : tail.front().x;
                for (Entry& e : tail) {
                    e.x -= shift;
                }
            }
            finish(std::move(current), true);
            current = std::move(tail);
            // The old index counted entries of the finished line and would be wrong for the moved
            // tail.
            breakIndex = -1;
            x = current.empty() ? 0.0f
                                : current.back().x + current.back().advance + face.getKerning(current.back().c, c);
        }
        current.push_back({c, x, advance});
    }
    // After a final "\n" `current` is empty but still counts as a line, so "a\n" has two; an empty
    // text has none.
    if (!current.empty() || !lines.empty()) {
        finish(std::move(current), false);
    }

    TextLayout layout;
    const float lineHeight = options.lineHeight > 0.0f ? options.lineHeight / ppp : face.getLineSpacing();
    const float fontHeight = face.getAscender() - face.getDescender();
    float widest = 0.0f;
    for (const Line& line : lines) {
        widest = std::max(widest, line.width);
    }
    const float textHeight = lineHeight * float(lines.size());
    const float boxWidth = options.dimensions.width > 0.0f ? options.dimensions.width / ppp : widest;
    const float boxHeight = options.dimensions.height > 0.0f ? options.dimensions.height / ppp : textHeight;
    // Upper edge of the block of lines, y up: for a box of 100 and text of 40 it is 100 at the
    // top, 70 centred and 40 at the bottom.
    float top = boxHeight;
    if (options.vAlignment == TextVAlignment::CENTER) {
        top = boxHeight - (boxHeight - textHeight) * 0.5f;
    } else if (options.vAlignment == TextVAlignment::BOTTOM) {
        top = textHeight;
    }

    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        float offset = 0.0f;
        if (options.hAlignment == TextHAlignment::CENTER) {
            offset = (boxWidth - line.width) * 0.5f;
        } else if (options.hAlignment == TextHAlignment::RIGHT) {
            offset = boxWidth - line.width;
        }
        // Spare line height is split evenly above and below the font: ascender 10, descender -2
        // and line height 16 put the baselines 12 and 28 below `top`.
        float baseline = top - float(i) * lineHeight - (lineHeight - fontHeight) * 0.5f - face.getAscender();
        for (const Entry& e : line.entries) {
            // Skipped characters still hold their place, since their advances are already in the
            // later offsets.
            if (e.c >= 0x20 && !isSpace(e.c)) {
                layout.glyphs.push_back({e.c, Vec2((offset + e.x) * ppp, baseline * ppp)});
            }
        }
        layout.lineWidths.push_back(line.width * ppp);
    }
    layout.textSize = Size(widest * ppp, textHeight * ppp);
    layout.boxSize = Size(boxWidth * ppp, boxHeight * ppp);
    return layout;
}

} // namespace engine
