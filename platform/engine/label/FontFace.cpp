/*
 * Opens font files with FreeType, measures their glyphs and renders them to coverage bitmaps. get
 * resolves the file name, then shares one face per path and pixel size through a registry that
 * keeps each face alive until purgeCache. Text layout can use the metrics, advances and kerning
 * alone; the atlas, made on first request, calls back into renderGlyph for pixels. Measuring and
 * rendering load into the same FreeType glyph slot, so a slot's contents must be copied out before
 * the next load.
 */
#include "engine/label/FontFace.h"

#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/label/FontAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

// Debian's CJK fonts first (the set-up script installs WenQuanYi Micro Hei), then Android's, then a Latin font
// so that at least Latin text shows on a machine without any CJK font.
const char* const SystemFontCandidates[] = {
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/truetype/arphic/uming.ttc",
    "/system/fonts/NotoSansCJK-Regular.ttc",
    "/system/fonts/NotoSansSC-Regular.otf",
    "/system/fonts/DroidSansFallback.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

// Faces are held strongly, file bytes only weakly: the bytes are shared by the open sizes of one
// file and freed with the last face that uses them.
struct Registry {
    std::unordered_map<std::string, std::shared_ptr<FontFace>> faces; // key: path + "@" + pixel size
    std::unordered_map<std::string, std::weak_ptr<const std::vector<uint8_t>>> files;
    std::string systemFontOverride;
    std::string systemFontFound;
    bool systemFontSearched = false;
};

// Never destroyed: the faces' atlas pages hold textures, and at process exit the last thread is not the engine thread
// (a JVM host exits from its VM thread).
Registry& registry() {
    static auto* instance = new Registry();
    return *instance;
}

// FreeType counts in 64ths of a pixel: 840 becomes 13.125.
float from26Dot6(long value) {
    return float(value) / 64.0f;
}

} // namespace

// Starts FreeType once; a failed start is remembered as an empty handle. Each face holds a copy,
// so the library is not shut down while a face is still open.
FontFace::Library FontFace::library() {
    static Library instance = [] {
        FT_Library raw = nullptr;
        if (FT_Init_FreeType(&raw) != 0) {
            logError("[label] FreeType cannot start; labels stay empty");
            return Library();
        }
        return Library(raw, [](FT_Library lib) { FT_Done_FreeType(lib); });
    }();
    return instance;
}

std::shared_ptr<FontFace> FontFace::get(const std::string& fontFile, int pixelSize) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // Clamping comes before the key is built, so sizes 0 and 1 share one face.
    pixelSize = std::clamp(pixelSize, 1, MaxPixelSize);
    std::string path = fontFile.empty() ? std::string() : FileUtils::getInstance()->fullPathForFilename(fontFile);
    if (path.empty()) {
        logWarning("[label] font file %s not found", fontFile.empty() ? "(none)" : fontFile.c_str());
        return nullptr;
    }
    Registry& reg = registry();
    std::string key = path + "@" + std::to_string(pixelSize);
    if (auto found = reg.faces.find(key); found != reg.faces.end()) {
        return found->second;
    }
    Library lib = library();
    if (!lib) {
        return nullptr;
    }
    // FreeType maps a font file and reads only the tables it uses: the CJK system font is a collection of several
    // megabytes, and reading it whole cost the launch's first label about a millisecond.
    FT_Face face = nullptr;
    Bytes bytes;
    // Face 0 is the first font of a collection file. When FreeType cannot open the path itself,
    // the bytes are read through FileUtils and opened from memory.
    if (FT_New_Face(lib.get(), path.c_str(), 0, &face) != 0) {
        face = nullptr;
        bytes = reg.files[path].lock();
        if (!bytes) {
            auto data = std::make_shared<std::vector<uint8_t>>(FileUtils::getInstance()->getDataFromFile(path));
            bytes = data;
            reg.files[path] = bytes;
        }
        // FreeType does not copy this memory, so the bytes must outlive the face; the FontFace
        // takes a share of them below.
        if (bytes->empty() || FT_New_Memory_Face(lib.get(), bytes->data(), FT_Long(bytes->size()), 0, &face) != 0) {
            logWarning("[label] %s is not a font file FreeType can read", path.c_str());
            return nullptr;
        }
    }
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0) {
        logWarning("[label] font %s has no size %d px", path.c_str(), pixelSize);
        // No FontFace owns the handle yet, so it has to be closed here.
        FT_Done_Face(face);
        return nullptr;
    }
    std::shared_ptr<FontFace> result(new FontFace(std::move(lib), std::move(bytes), face, path, pixelSize));
    reg.faces.emplace(key, result);
    return result;
}

FontFace::FontFace(Library library, Bytes bytes, FT_FaceRec_* face, std::string path, int pixelSize)
    : library_(std::move(library)), bytes_(std::move(bytes)), face_(face), path_(std::move(path)),
      pixelSize_(pixelSize) {
    const FT_Size_Metrics& metrics = face_->size->metrics;
    ascender_ = from26Dot6(metrics.ascender);
    descender_ = from26Dot6(metrics.descender);
    lineSpacing_ = from26Dot6(metrics.height);
    // Some fonts leave the metrics empty; fall back to the pixel size so lines never collapse onto each other.
    if (ascender_ - descender_ <= 0.0f) {
        // At 20 px this gives 16 above the baseline and 4 below, 20 in total.
        ascender_ = float(pixelSize_) * 0.8f;
        descender_ = -float(pixelSize_) * 0.2f;
    }
    lineSpacing_ = std::max(lineSpacing_, ascender_ - descender_);
}

// The atlas goes first because it refers to this face. The members holding the font bytes and the
// library are destroyed after this body, so both still exist while FreeType closes the face.
FontFace::~FontFace() {
    atlas_.reset();
    FT_Done_Face(face_);
}

std::string FontFace::getSystemFontPath() {
    Registry& reg = registry();
    if (!reg.systemFontOverride.empty()) {
        return reg.systemFontOverride;
    }
    if (!reg.systemFontSearched) {
        // Set before the search and kept even when it finds nothing, so the disk is searched and
        // the error logged only once.
        reg.systemFontSearched = true;
        for (const char* candidate : SystemFontCandidates) {
            if (FileUtils::getInstance()->isFileExistRaw(candidate)) {
                reg.systemFontFound = candidate;
                break;
            }
        }
        if (reg.systemFontFound.empty()) {
            logError("[label] no system font found (install fonts-wqy-microhei); system-font labels stay empty");
        }
    }
    return reg.systemFontFound;
}

void FontFace::setSystemFontPath(const std::string& path) {
    registry().systemFontOverride = path;
}

std::string FontFace::resolveSystemFont(const std::string& fontName) {
    if (!fontName.empty()) {
        FileUtils* files = FileUtils::getInstance();
        // The bare name is tried first, so a name that already has its extension matches as it
        // stands. "Foo" then tries Foo.ttf, Foo.ttc and Foo.otf; a directory of that name is
        // passed over.
        for (const char* suffix : {"", ".ttf", ".ttc", ".otf"}) {
            std::string candidate = fontName + suffix;
            if (files->isFileExist(candidate) && !files->isDirectoryExist(candidate)) {
                return candidate;
            }
        }
    }
    return getSystemFontPath();
}

// Drops only the registry's references: a face still held elsewhere lives on, and the next get for
// its key opens a second one.
void FontFace::purgeCache() {
    registry().faces.clear();
}

unsigned FontFace::getGlyphIndex(char32_t codepoint) const {
    return FT_Get_Char_Index(face_, FT_ULong(codepoint));
}

bool FontFace::hasGlyph(char32_t codepoint) const {
    return getGlyphIndex(codepoint) != 0;
}

// Cached by glyph index, so all code points the font lacks share one entry. A glyph that fails to
// load is cached with advance 0.
float FontFace::getAdvance(char32_t codepoint) {
    if (codepoint < 0x20) {
        return 0.0f; // control characters (line breaks, tabs) take no room of their own
    }
    const unsigned index = getGlyphIndex(codepoint);
    if (auto found = advances_.find(index); found != advances_.end()) {
        return found->second;
    }
    float advance = 0.0f;
    if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT) == 0) {
        advance = from26Dot6(face_->glyph->advance.x);
    }
    advances_.emplace(index, advance);
    return advance;
}

// A negative result moves the pair closer together: a delta of -64 gives -1 pixel.
float FontFace::getKerning(char32_t left, char32_t right) const {
    if (!FT_HAS_KERNING(face_)) {
        return 0.0f;
    }
    FT_Vector delta{};
    if (FT_Get_Kerning(face_, getGlyphIndex(left), getGlyphIndex(right), FT_KERNING_DEFAULT, &delta) != 0) {
        return 0.0f;
    }
    return from26Dot6(delta.x);
}

namespace {

// Copies a FreeType bitmap into tightly packed rows of one byte per pixel. An empty bitmap, as a
// space gives, or another pixel mode answers false and leaves out untouched.
bool copyBitmap(const FT_Bitmap& bitmap, int left, int top, FontFace::GlyphBitmap& out) {
    if (bitmap.width == 0 || bitmap.rows == 0 ||
        (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO)) {
        return false;
    }
    out.width = int(bitmap.width);
    out.height = int(bitmap.rows);
    out.left = left;
    out.top = top;
    out.coverage.resize(size_t(out.width) * size_t(out.height));
    for (int y = 0; y < out.height; ++y) {
        // Source rows lie pitch bytes apart, which can be more than their pixels need, so they are
        // copied one by one.
        const unsigned char* row = bitmap.buffer + long(y) * bitmap.pitch;
        uint8_t* dst = out.coverage.data() + size_t(y) * size_t(out.width);
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::memcpy(dst, row, size_t(out.width));
        } else {
            for (int x = 0; x < out.width; ++x) {
                // One bit per pixel, leftmost in the high bit: x = 10 reads byte 1 with mask 0x20.
                dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
            }
        }
    }
    return true;
}

} // namespace

bool FontFace::renderGlyph(char32_t codepoint, GlyphBitmap& out, int outlinePixels) const {
    out = GlyphBitmap();
    if (codepoint < 0x20) {
        return false;
    }
    if (outlinePixels <= 0) {
        if (FT_Load_Glyph(face_, getGlyphIndex(codepoint), FT_LOAD_RENDER) != 0) {
            return false;
        }
        const FT_GlyphSlot slot = face_->glyph;
        return copyBitmap(slot->bitmap, slot->bitmap_left, slot->bitmap_top, out);
    }
    // The stroker works on outlines, so embedded bitmaps are refused; a glyph that exists only as
    // a bitmap gets no outlined form.
    if (FT_Load_Glyph(face_, getGlyphIndex(codepoint), FT_LOAD_NO_BITMAP) != 0 ||
        face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        return false;
    }
    FT_Stroker stroker = nullptr;
    if (FT_Stroker_New(library_.get(), &stroker) != 0) {
        return false;
    }
    // The radius is in 64ths of a pixel: 2 pixels become 128.
    FT_Stroker_Set(stroker, FT_Fixed(outlinePixels) * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    FT_Glyph glyph = nullptr;
    bool ok = false;
    // The outer border alone, filled, is the glyph grown by the stroke radius.
    if (FT_Get_Glyph(face_->glyph, &glyph) == 0 && FT_Glyph_StrokeBorder(&glyph, stroker, 0, 1) == 0 &&
        FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
        // The cast holds only after FT_Glyph_To_Bitmap has succeeded. Left and top already include
        // the growth, so the outline lines up behind the plain glyph at the same pen position.
        auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
        ok = copyBitmap(bitmapGlyph->bitmap, bitmapGlyph->left, bitmapGlyph->top, out);
    }
    FT_Done_Glyph(glyph);
    FT_Stroker_Done(stroker);
    return ok;
}

// The face owns the atlas, so the reference must not be kept longer than the face.
FontAtlas& FontFace::getAtlas() {
    if (!atlas_) {
        atlas_ = std::make_unique<FontAtlas>(*this);
    }
    return *atlas_;
}

} // namespace engine
