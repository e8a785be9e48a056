/*
 * Rasterises glyphs on demand into shared square pages and hands those pages out as textures.
 * getGlyph answers from the glyph cache, or has the face render a bitmap, asks place for a spot,
 * copies the coverage in and marks the page dirty. getTexture uploads the whole page when it is
 * dirty or the GL context has changed, so looking up a text's glyphs before asking for textures
 * saves repeated uploads. Slots in pages_ are reused and not removed, which keeps page indices
 * stable, and the generation tells a slot's old contents from its new ones.
 */
#include "engine/label/FontAtlas.h"

#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/label/FontFace.h"
#include "engine/render/GLContext.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"

#include <algorithm>

namespace engine {
namespace {

constexpr int Padding = 1;

size_t pageMemoryLimit = FontAtlas::DefaultPageMemoryLimit;

} // namespace

void FontAtlas::setPageMemoryLimit(size_t bytes) {
    ENGINE_ASSERT_ENGINE_THREAD();
    pageMemoryLimit = bytes;
}

size_t FontAtlas::getPageMemoryLimit() {
    return pageMemoryLimit;
}

FontAtlas::FontAtlas(FontFace& face) : face_(face) {
    // Room for at least a handful of glyphs of the largest size on one page.
    while (pageSide_ < face.getPixelSize() * 4 && pageSide_ < 2048) {
        // A 100 px face needs 400 and stays at 512; a 200 px face needs 800 and gets 1024. Sizes
        // above 256 px get 2048, the largest side.
        pageSide_ *= 2;
    }
}

FontAtlas::~FontAtlas() = default;

void FontAtlas::releasePage(int page) {
    Page& p = pages_[size_t(page)];
    for (uint64_t key : p.keys) {
        glyphs_.erase(key);
    }
    // Swapping frees the storage, which clear() would keep; an empty rgba is also what marks the
    // slot as released.
    std::vector<uint64_t>().swap(p.keys);
    std::vector<uint8_t>().swap(p.rgba);
    // A command already queued with this texture keeps it alive until it has drawn.
    p.texture.reset();
    p.uploadedContext = 0;
    p.dirty = true;
    ++p.generation;
    if (openPage_ == page) {
        openPage_ = -1;
    }
    --heldPages_;
}

int FontAtlas::openPage() {
    const uint64_t frame = Renderer::getFrameSerial();
    // With the default limit of 8 MiB, pages of 1024 × 1024 (4 MiB) allow two; a 2048 page takes
    // 16 MiB, so the division gives 0 and is raised to 1.
    const size_t allowed = std::max<size_t>(pageMemoryLimit / pageBytes(), 1);
    while (heldPages_ + 1 > allowed) {
        int oldest = -1;
        for (size_t i = 0; i < pages_.size(); ++i) {
            const Page& p = pages_[i];
            // What this frame drew or looked up must stay where its holders found it.
            if (!p.rgba.empty() && p.lastUse < frame && (oldest < 0 || p.lastUse < pages_[size_t(oldest)].lastUse)) {
                oldest = int(i);
            }
        }
        if (oldest < 0) {
            break; // the frame needs more than the limit; older pages go when a later frame adds one
        }
        releasePage(oldest);
    }
    // A reused slot keeps the generation raised by releasePage, so glyphs of its earlier contents
    // fail isPageCurrent. Adding a slot can move the vector, so pointers to pages do not survive
    // this call.
    auto slot = std::find_if(pages_.begin(), pages_.end(), [](const Page& p) { return p.rgba.empty(); });
    if (slot == pages_.end()) {
        slot = pages_.emplace(pages_.end());
    }
    slot->rgba.assign(pageBytes(), 0);
    slot->shelfX = slot->shelfY = slot->shelfHeight = 0;
    slot->dirty = true;
    slot->lastUse = frame;
    ++heldPages_;
    return int(slot - pages_.begin());
}

bool FontAtlas::place(int w, int h, int& page, int& x, int& y) {
    int bw = w + 2 * Padding, bh = h + 2 * Padding;
    if (bw > pageSide_ || bh > pageSide_) {
        return false;
    }
    if (openPage_ < 0) {
        openPage_ = openPage();
    }
    Page* p = &pages_[size_t(openPage_)];
    // On a 512 page with shelfX 500, a box 14 wide would end at 514, so it starts a new shelf
    // below the tallest box of the last one.
    if (p->shelfX + bw > pageSide_) { // next shelf
        p->shelfY += p->shelfHeight;
        p->shelfX = 0;
        p->shelfHeight = 0;
    }
    if (p->shelfY + bh > pageSide_) { // next page
        openPage_ = -1;
        openPage_ = openPage();
        p = &pages_[size_t(openPage_)];
    }
    page = openPage_;
    x = p->shelfX + Padding;
    y = p->shelfY + Padding;
    p->shelfX += bw;
    p->shelfHeight = std::max(p->shelfHeight, bh);
    return true;
}

FontAtlas::Glyph FontAtlas::getGlyph(char32_t codepoint, int outlinePixels) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (codepoint < 0x20) {
        return Glyph(); // control characters have no ink, whatever glyph the font maps them to
    }
    outlinePixels = std::max(outlinePixels, 0);
    // Glyph index 36 with a 2 px outline gives 36 + 2 × 2^32, so plain and outlined forms of one
    // glyph are separate entries.
    const uint64_t key = uint64_t(face_.getGlyphIndex(codepoint)) | (uint64_t(outlinePixels) << 32);
    if (auto found = glyphs_.find(key); found != glyphs_.end()) {
        if (found->second.page >= 0) {
            pages_[size_t(found->second.page)].lastUse = Renderer::getFrameSerial();
        }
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
                    // White premultiplied by its alpha is the coverage itself in all four
                    // channels.
                    px[0] = px[1] = px[2] = px[3] = a;
                }
            }
            p.dirty = true;
            p.lastUse = Renderer::getFrameSerial();
            p.keys.push_back(key);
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
    // Glyphs without ink and failed ones are cached too, with page -1, so they are not rendered or
    // logged again. They are in no page's keys and so outlive every release.
    glyphs_.emplace(key, glyph);
    return glyph;
}

uint32_t FontAtlas::getPageGeneration(int page) const {
    return page >= 0 && size_t(page) < pages_.size() ? pages_[size_t(page)].generation : 0;
}

bool FontAtlas::isPageCurrent(int page, uint32_t generation) const {
    return page >= 0 && size_t(page) < pages_.size() && !pages_[size_t(page)].rgba.empty() &&
           pages_[size_t(page)].generation == generation;
}

Texture2D* FontAtlas::getTexture(int page) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (page < 0 || size_t(page) >= pages_.size() || pages_[size_t(page)].rgba.empty()) {
        return nullptr;
    }
    Page& p = pages_[size_t(page)];
    p.lastUse = Renderer::getFrameSerial();
    uint64_t context = GLContext::getCurrentId();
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
