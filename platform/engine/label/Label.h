#pragma once

#include "engine/label/TextLayout.h"
#include "engine/render/Quad.h"
#include "engine/scene/Node.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class FontFace;

/// A text node drawn with FreeType glyphs from a shared glyph atlas (one draw call per atlas page, usually one).
/// When the atlas has released a page the label's glyphs were on, the next draw looks them up (rasterises them)
/// again.
///
/// The text is UTF-8; invalid bytes show as U+FFFD, never a failure. The content size is the measured text box:
/// the widest line by (lines × line height), or the dimensions where given (a zero dimension takes the text's
/// own). Lines wrap at the maximum line width, or at the dimensions' width when one is set (see TextLayout for
/// the rules); the anchor point is the middle (0.5, 0.5). Sizes are points; the font is rasterised at
/// points × the content scale factor. Measuring needs no GL context, so content sizes are valid headless.
///
/// A font that cannot be opened (missing, not a font) leaves the label empty: zero content size, nothing drawn,
/// one "[label]" log line; setting another font or size tries again. Engine thread only.
class Label : public Node {
public:
    /// Autoreleased, never null. The system font is the CJK-capable default (FontFace::getSystemFontPath);
    /// `fontName` is a hint: a font file of that name is used when FileUtils finds one.
    static Label* createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    /// Autoreleased, never null. `fontFile` is a TrueType / OpenType file resolved through FileUtils.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    /// Autoreleased: an empty system-font label of size 12.
    static Label* create();
    ~Label() override;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }

    /// Switches to the system font with this name hint (see createWithSystemFont).
    void setSystemFontName(const std::string& fontName);
    const std::string& getSystemFontName() const { return systemFontName_; }
    /// Switches to a font file (see createWithTTF).
    void setTTFFile(const std::string& fontFile);
    /// The font file in use (empty when none could be opened).
    std::string getFontPath() const;
    /// Points, above 0.
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    /// False when the font could not be opened (the label is then empty).
    bool hasFont() const { return face_ != nullptr; }

    /// The colour of the glyphs (straight alpha); the node's colour and opacity multiply into it. White by default.
    void setTextColor(const Color4B& color) { textColor_ = color; }
    const Color4B& getTextColor() const { return textColor_; }

    /// Draws an outline of `width` points in `color` (straight alpha) behind the glyphs; a width of 0 removes it.
    /// The outline reaches past the measured box by its width; the content size does not change.
    void enableOutline(const Color4B& color, float width);
    void disableOutline() { enableOutline(outlineColor_, 0.0f); }
    float getOutlineWidth() const { return outlineWidth_; }

    /// The box the text is aligned in, points (0 = the text's own width / height).
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return options_.dimensions; }
    /// Wrapping width without fixing the box, points (0 = no wrapping).
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return options_.maxLineWidth; }
    void setAlignment(TextHAlignment hAlignment);
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setHorizontalAlignment(TextHAlignment hAlignment);
    void setVerticalAlignment(TextVAlignment vAlignment);
    TextHAlignment getHorizontalAlignment() const { return options_.hAlignment; }
    TextVAlignment getVerticalAlignment() const { return options_.vAlignment; }
    /// Baseline to baseline, points; 0 returns to the font's line spacing.
    void setLineHeight(float height);
    /// The line height in use, points (0 without a font).
    float getLineHeight() const;

    /// Lines after wrapping (0 for an empty text).
    int getStringNumLines() const { return int(layout_.lineWidths.size()); }
    /// The laid-out glyphs and line widths, points, in the content box.
    const TextLayout& getLayout() const { return layout_; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    Label();
    bool initWithFont(const std::string& text, const std::string& fontName, bool systemFont, float fontSize,
                      const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment);

private:
    /// Opens the face for the current font and size, then lays the text out again.
    void reloadFont();
    /// Measures again and sets the content size; glyph quads are rebuilt at the next draw.
    void relayout();
    /// Rasterises missing glyphs and rebuilds the label-space quads, grouped by atlas page.
    void buildQuads();
    /// False when the atlas released a page the quads use (its glyphs are then rasterised again).
    bool quadPagesCurrent() const;
    /// The node's displayed colour and opacity applied to `color`, premultiplied.
    Color4B vertexColor(const Color4B& color) const;

    std::string text_;
    std::u32string codepoints_;
    std::string systemFontName_;
    std::string fontFile_; ///< as given (TTF labels)
    bool systemFont_ = true;
    float fontSize_ = 12.0f;
    Color4B textColor_ = Color4B(255, 255, 255, 255);
    TextLayoutOptions options_;
    std::shared_ptr<FontFace> face_;
    TextLayout layout_;

    Color4B outlineColor_ = Color4B(0, 0, 0, 255);
    float outlineWidth_ = 0.0f;

    /// Which atlas page a run of quads uses and whether it is the outline; runs are sorted by page, outline first.
    struct QuadRun {
        int page = 0;
        uint32_t generation = 0; ///< of the page when its glyphs were looked up
        bool outline = false;
        size_t count = 0;
    };
    std::vector<Quad> quads_; ///< label space, in run order
    std::vector<QuadRun> runs_;
    bool quadsDirty_ = true;
};

} // namespace engine
