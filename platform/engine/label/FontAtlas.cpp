/*
 * Rasterises glyphs on demand into CPU-side pages and mirrors those pages in textures. getGlyph()
 * asks the face for a bitmap, place() finds it a spot on the last page, and the pixels are copied
 * in and the page marked dirty. getTexture() later uploads the whole page if it is out of date, so
 * fetching all glyphs of a text before asking for textures avoids repeated uploads.
 */
#include "engine/label/FontAtlas.h"

#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/label/FontFace.h"
#include "engine/render/GLContext.h"
#include "engine/render/Image.h"

#include <algorithm>

namespace engine {
namespace {

constexpr int Padding = 1;

} // namespace

FontAtlas::FontAtlas(FontFace& face) : face_(face) {
    // Room for at least a handful of glyphs of the largest size on one page.
    while (pageSide_ < face.getPixelSize() * 4 && pageSide_ < 2048) {
        pageSide_ *= 2;
    }
}

FontAtlas::~FontAtlas() = default;

// With 512 px pages, 100 × 100 glyphs take 102 px boxes: five fill a shelf up to 510 and the sixth
// starts a new shelf at y = 102. Only the last page is tried, so gaps on earlier pages stay
// unused.
bool FontAtlas::place(int w, int h, int& page, int& x, int& y) {
    int bw = w + 2 * Padding, bh = h + 2 * Padding;
    if (bw > pageSide_ || bh > pageSide_) {
        return false;
    }
    if (pages_.empty()) {
        pages_.emplace_back();
    }
    Page* p = &pages_.back();
    if (p->shelfX + bw > pageSide_) { // next shelf
        p->shelfY += p->shelfHeight;
        p->shelfX = 0;
        p->shelfHeight = 0;
    }
    if (p->shelfY + bh > pageSide_) { // next page
        pages_.emplace_back();
        // Adding a page may move the vector's storage, so the pointer must be taken again.
        p = &pages_.back();
    }
    if (p->rgba.empty()) {
        p->rgba.assign(size_t(pageSide_) * size_t(pageSide_) * 4, 0);
    }
    page = int(pages_.size()) - 1;
    x = p->shelfX + Padding;
    y = p->shelfY + Padding;
    p->shelfX += bw;
    p->shelfHeight = std::max(p->shelfHeight, bh);
    return true;
}

const FontAtlas::Glyph& FontAtlas::getGlyph(char32_t codepoint, int outlinePixels) {
    // Negative outlines count as 0 and share the plain glyph's entry.
    const uint64_t key = uint64_t(codepoint) | (uint64_t(std::max(outlinePixels, 0)) << 32);
    if (auto found = glyphs_.find(key); found != glyphs_.end()) {
        return found->second;
    }
    Glyph glyph;
    FontFace::GlyphBitmap bitmap;
    int page = 0, x = 0, y = 0;
    if (face_.renderGlyph(codepoint, bitmap, outlinePixels)) {
        if (place(bitmap.width, bitmap.height, page, x, y)) {
            Page& p = pages_[size_t(page)];
            for (int row = 0; row < bitmap.height; ++row) {
                for (int col = 0; col < bitmap.width; ++col) {
                    uint8_t a = bitmap.coverage[size_t(row) * size_t(bitmap.width) + size_t(col)];
                    uint8_t* px = &p.rgba[(size_t(y + row) * size_t(pageSide_) + size_t(x + col)) * 4];
                    px[0] = px[1] = px[2] = px[3] = a;
                }
            }
            p.dirty = true;
            float side = float(pageSide_);
            glyph.page = page;
            glyph.u0 = float(x) / side;
            glyph.v0 = float(y) / side;
            glyph.u1 = float(x + bitmap.width) / side;
            glyph.v1 = float(y + bitmap.height) / side;
            glyph.left = bitmap.left;
            glyph.top = bitmap.top;
            glyph.width = bitmap.width;
            glyph.height = bitmap.height;
        } else {
            logWarning("[label] glyph U+%04X of %s is larger than an atlas page", unsigned(codepoint),
                       face_.getPath().c_str());
        }
    }
    // Glyphs that could not be drawn or placed are stored too, with page -1, so they are not tried
    // again. References into the map stay valid when it grows.
    return glyphs_.emplace(key, glyph).first->second;
}

Texture2D* FontAtlas::getTexture(int page) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (page < 0 || size_t(page) >= pages_.size()) {
        return nullptr;
    }
    Page& p = pages_[size_t(page)];
    uint64_t context = GLContext::getCurrentId();
    // The context is compared as well because a clean page may have been uploaded to a different
    // GL context.
    if (p.texture && !p.dirty && p.uploadedContext == context) {
        return p.texture.get();
    }
    Image image;
    image.initWithRawData(p.rgba.data(), pageSide_, pageSide_, true);
    if (!p.texture) {
        p.texture = Texture2D::create(image, PixelFormat::RGBA8888);
    } else {
        p.texture->updateWithImage(image);
    }
    p.dirty = false;
    p.uploadedContext = context;
    return p.texture.get();
}

} // namespace engine
