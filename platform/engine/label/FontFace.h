#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace engine {

class FontAtlas;

/// One font file (TrueType, OpenType, or the first face of a collection) opened with FreeType at one pixel size:
/// its line metrics, glyph advances, kerning, glyph bitmaps and the glyph atlas labels draw from.
///
/// Faces are shared: `get` caches them per (file, pixel size) and the file bytes per file, so every label of a
/// font and size uses one face and one atlas. Metrics need no GL context, so labels measure headless.
/// Engine thread only (FreeType faces and the atlas textures are not shared across threads).
class FontFace {
public:
    /// A glyph as FreeType rasterises it: 8-bit coverage rows (top first), and the offset of its top-left corner
    /// from the pen position on the baseline (x right, y up), in pixels.
    struct GlyphBitmap {
        int width = 0;
        int height = 0;
        int left = 0;
        int top = 0;
        std::vector<uint8_t> coverage;
    };

    /// The shared face of a font file at `pixelSize` (clamped to 1..MaxPixelSize). `fontFile` is resolved through
    /// FileUtils. Null with one "[label]" log line when the file is missing or is not a font FreeType can read.
    static std::shared_ptr<FontFace> get(const std::string& fontFile, int pixelSize);
    /// The CJK-capable default font: the path set with `setSystemFontPath`, else the first existing file of a
    /// built-in list (WenQuanYi Micro Hei, other CJK fonts of Debian and Android, DejaVu Sans as a Latin-only last
    /// resort). Empty when none exists. No fontconfig: the list is searched directly.
    static std::string getSystemFontPath();
    /// Overrides the default font (an empty path returns to the list).
    static void setSystemFontPath(const std::string& path);
    /// The font a system-font label uses for `fontName`: the named file when FileUtils finds it (as given or with
    /// ".ttf", ".ttc" or ".otf" appended), otherwise the system font. The name is only a hint.
    static std::string resolveSystemFont(const std::string& fontName);
    /// Drops the cache's references; faces still used by labels live on until those labels go.
    static void purgeCache();

    static constexpr int MaxPixelSize = 512;

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& getPath() const { return path_; }
    int getPixelSize() const { return pixelSize_; }
    /// Pixels above the baseline (positive).
    float getAscender() const { return ascender_; }
    /// Pixels below the baseline (negative).
    float getDescender() const { return descender_; }
    /// Baseline to baseline, pixels.
    float getLineSpacing() const { return lineSpacing_; }

    /// Horizontal advance of the code point's glyph, pixels (cached per glyph).
    float getAdvance(char32_t codepoint);
    /// Kerning between two code points, pixels (usually negative or 0).
    float getKerning(char32_t left, char32_t right) const;
    /// False when the font has no glyph of its own for the code point (it then draws the font's "missing" glyph).
    bool hasGlyph(char32_t codepoint) const;
    /// The font's glyph for the code point; 0, the missing glyph, for every code point the font lacks.
    unsigned getGlyphIndex(char32_t codepoint) const;
    /// Rasterises the code point's glyph; false (empty bitmap) for glyphs without ink, such as spaces. With
    /// `outlinePixels` above 0, the glyph grown by that many pixels instead (what an outline draws behind it).
    bool renderGlyph(char32_t codepoint, GlyphBitmap& out, int outlinePixels = 0) const;

    /// The glyph atlas of this face (created on first use).
    FontAtlas& getAtlas();

private:
    using Library = std::shared_ptr<FT_LibraryRec_>;
    using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

    FontFace(Library library, Bytes bytes, FT_FaceRec_* face, std::string path, int pixelSize);
    static Library library();

    Library library_; ///< kept so the library outlives every face
    Bytes bytes_;     ///< FreeType reads the face from this memory for as long as it is open (null: mapped file)
    FT_FaceRec_* face_ = nullptr;
    std::string path_;
    int pixelSize_ = 0;
    float ascender_ = 0.0f;
    float descender_ = 0.0f;
    float lineSpacing_ = 0.0f;
    std::unordered_map<unsigned, float> advances_; ///< key: glyph index, so never more entries than the font has
    std::unique_ptr<FontAtlas> atlas_;
};

} // namespace engine
