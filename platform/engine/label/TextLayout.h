#pragma once

#include "engine/math/Geometry.h"

#include <string>
#include <vector>

namespace engine {

class FontFace;

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

/// How a text is laid out. Lengths are points.
struct TextLayoutOptions {
    /// Lines wrap at this width (0: only at line breaks). A dimensions width, when set, is the wrapping width.
    float maxLineWidth = 0.0f;
    /// The box the text is aligned in; a zero width or height takes the text's own.
    Size dimensions;
    TextHAlignment hAlignment = TextHAlignment::LEFT;
    TextVAlignment vAlignment = TextVAlignment::TOP;
    /// Baseline to baseline (0: the font's line spacing).
    float lineHeight = 0.0f;
    /// Points per font pixel (1 ÷ the content scale factor when the font is rasterised at device pixels).
    float pointsPerPixel = 1.0f;
};

/// Lines and glyph positions of a text in one font.
///
/// Wrapping is greedy: a line breaks after spaces, and between any two characters when either is Chinese,
/// Japanese or Korean (never before closing CJK punctuation such as "，" or "。", nor after an opening bracket);
/// a word longer than the line is broken between characters; a line holds at least one character. Spaces at the
/// end of a wrapped line hang past the width and do not count towards it. "\n" always breaks.
///
/// The box is the dimensions, or the widest line by (lines × line height) where no dimensions are given; lines
/// are aligned in it, and the block of lines is aligned vertically in it (text taller than the box overflows
/// downwards when aligned to the top). Coordinates are in the box, origin at its bottom-left. Any thread that
/// owns the face (engine thread for shared faces).
struct TextLayout {
    struct Glyph {
        char32_t codepoint = 0;
        /// The pen position on the baseline where the glyph is drawn.
        Vec2 pen;
    };

    /// Glyphs that may have ink (spaces and control characters are left out), in text order.
    std::vector<Glyph> glyphs;
    /// Width of each line; the number of lines (an empty text has none).
    std::vector<float> lineWidths;
    /// The widest line by the height of all lines.
    Size textSize;
    /// The box (see above): what a label takes as its content size.
    Size boxSize;

    static TextLayout layOut(const std::u32string& text, FontFace& face, const TextLayoutOptions& options);
    /// Whether a line may break between `left` and `right` (the rule above, spaces aside).
    static bool canBreakBetween(char32_t left, char32_t right);
};

} // namespace engine
