#pragma once

#include "engine/base/RefPtr.h"
#include "engine/render/Texture2D.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

class FontFace;

/// The glyphs of one font face rasterised into square RGBA pages (white, coverage as premultiplied alpha), packed
/// in shelves with a pixel of padding so linear filtering never bleeds between glyphs. A glyph is rasterised on
/// first use and kept; a page becomes a texture when it is first drawn, and is uploaded again when glyphs were
/// added to it or when another GL context is current. Owned by its FontFace. Engine thread only.
class FontAtlas {
public:
    /// Where a glyph lies: `page` -1 for glyphs without ink (spaces). Texture coordinates with v = 0 at the top;
    /// `left`, `top`, `width`, `height` in pixels as FontFace::GlyphBitmap.
    struct Glyph {
        int page = -1;
        float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
        int left = 0, top = 0, width = 0, height = 0;
    };

    explicit FontAtlas(FontFace& face);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    /// The glyph of `codepoint` (grown by `outlinePixels` for outlines), rasterised into a page now when new.
    const Glyph& getGlyph(char32_t codepoint, int outlinePixels = 0);
    /// The texture of a page, created or brought up to date (not autoreleased; the atlas holds it). Null for a
    /// page that does not exist.
    Texture2D* getTexture(int page);
    size_t getPageCount() const { return pages_.size(); }
    /// Side of every page, pixels.
    int getPageSide() const { return pageSide_; }

private:
    struct Page {
        std::vector<uint8_t> rgba;
        int shelfX = 0, shelfY = 0, shelfHeight = 0;
        RefPtr<Texture2D> texture;
        uint64_t uploadedContext = 0;
        bool dirty = true;
    };

    /// Finds room for a w × h box; false only when the box is bigger than a page.
    bool place(int w, int h, int& page, int& x, int& y);

    FontFace& face_;
    int pageSide_ = 512;
    std::vector<Page> pages_;
    std::unordered_map<uint64_t, Glyph> glyphs_; ///< key: code point | outline pixels << 32
};

} // namespace engine
