#pragma once

#include "engine/base/RefPtr.h"
#include "engine/render/Texture2D.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

class FontFace;

/// The glyphs of one font face rasterised into square RGBA pages (white, coverage as premultiplied alpha), packed
/// in shelves with a pixel of padding so linear filtering never bleeds between glyphs. A page becomes a texture
/// when it is first drawn, and is uploaded again when glyphs were added to it or when another GL context is
/// current. Owned by its FontFace. Engine thread only.
///
/// Glyphs are cached by the font's glyph, not by code point: every code point the font lacks shares the one
/// missing-glyph box, and the cache can never hold more glyphs than the font has.
///
/// Memory is bounded by the page memory limit (per atlas; settable, default DefaultPageMemoryLimit). When a new
/// page would pass it, the least recently used pages are released first, with their glyphs. A released glyph is
/// rasterised again the next time it is asked for: holders of glyphs (labels) check `isPageCurrent` before they
/// draw and look their glyphs up again when a page was released. Pages used in the current frame
/// (Renderer::getFrameSerial) are never released, so what one frame draws stays valid through it and a screen
/// showing more text than the limit holds it without re-rasterising each frame; the atlas then grows past the
/// limit until a later page can release older ones. Textures already queued for drawing stay alive in the
/// renderer, so releasing a page never changes what a queued command draws.
class FontAtlas {
public:
    /// Where a glyph lies: `page` -1 for glyphs without ink (spaces). Texture coordinates with v = 0 at the top;
    /// `left`, `top`, `width`, `height` in pixels as FontFace::GlyphBitmap.
    struct Glyph {
        int page = -1;
        float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
        int left = 0, top = 0, width = 0, height = 0;
    };

    /// Bytes of page pixels an atlas keeps before it releases pages: 8 pages of 512 × 512.
    static constexpr size_t DefaultPageMemoryLimit = size_t(8) * 512 * 512 * 4;
    /// The limit of every atlas, bytes of page pixels (each page's texture takes as much again on the GPU). At
    /// least one page is always kept. Takes effect at the next page an atlas adds.
    static void setPageMemoryLimit(size_t bytes);
    static size_t getPageMemoryLimit();

    explicit FontAtlas(FontFace& face);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    /// The glyph of `codepoint` (grown by `outlinePixels` for outlines), rasterised into a page now when new or
    /// released. Marks its page used in the current frame.
    Glyph getGlyph(char32_t codepoint, int outlinePixels = 0);
    /// The texture of a page, created or brought up to date, and the page marked used in the current frame (not
    /// autoreleased; the atlas holds it). Null for a page that does not exist or was released.
    Texture2D* getTexture(int page);
    /// Changes whenever `page` is released or reused: a holder of glyphs compares it with the value it saw when
    /// it looked them up (`isPageCurrent`).
    uint32_t getPageGeneration(int page) const;
    /// Whether the glyphs looked up from `page` while it had `generation` are still there.
    bool isPageCurrent(int page, uint32_t generation) const;
    /// Pages held now (released ones not counted).
    size_t getPageCount() const { return heldPages_; }
    /// Bytes of page pixels held now.
    size_t getPageBytes() const { return heldPages_ * pageBytes(); }
    /// Glyphs cached now (with or without ink).
    size_t getGlyphCount() const { return glyphs_.size(); }
    /// Side of every page, pixels.
    int getPageSide() const { return pageSide_; }

private:
    struct Page {
        std::vector<uint8_t> rgba; ///< empty while released
        int shelfX = 0, shelfY = 0, shelfHeight = 0;
        RefPtr<Texture2D> texture;
        uint64_t uploadedContext = 0;
        uint64_t lastUse = 0; ///< frame serial
        uint32_t generation = 0;
        bool dirty = true;
        std::vector<uint64_t> keys; ///< glyphs on this page, dropped with it
    };

    size_t pageBytes() const { return size_t(pageSide_) * size_t(pageSide_) * 4; }
    /// Finds room for a w × h box; false only when the box is bigger than a page.
    bool place(int w, int h, int& page, int& x, int& y);
    /// A fresh page, after releasing least recently used ones past the limit.
    int openPage();
    void releasePage(int page);

    FontFace& face_;
    int pageSide_ = 512;
    std::vector<Page> pages_; ///< slots of released pages are reused
    int openPage_ = -1;       ///< the page new glyphs go to
    size_t heldPages_ = 0;
    std::unordered_map<uint64_t, Glyph> glyphs_; ///< key: glyph index | outline pixels << 32
};

} // namespace engine
