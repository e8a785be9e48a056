/*
 * Turns UTF-8 text and a font choice into a measured layout, and the layout into textured quads at
 * draw time. Setters store their value and then call relayout, or reloadFont when the face itself
 * changes, which ends in relayout; the content size is therefore up to date as soon as a setter
 * returns. Quads wait until draw, which rebuilds them when quadsDirty_ is set or the atlas has
 * since released a page they use. They are kept in label space without colour, so moving, fading
 * or tinting the node costs no rebuild.
 */
#include "engine/label/Label.h"

#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/label/FontAtlas.h"
#include "engine/label/FontFace.h"
#include "engine/label/Utf8.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace engine {

Label* Label::createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    // The result of initWithFont is not checked: a font that cannot be opened still gives a label,
    // only an empty one.
    auto* label = new Label();
    label->initWithFont(text, fontName, true, fontSize, dimensions, hAlignment, vAlignment);
    label->autorelease();
    return label;
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    auto* label = new Label();
    label->initWithFont(text, fontFile, false, fontSize, dimensions, hAlignment, vAlignment);
    label->autorelease();
    return label;
}

Label* Label::create() {
    return createWithSystemFont("", "", 12.0f);
}

Label::Label() = default;
Label::~Label() = default;

bool Label::initWithFont(const std::string& text, const std::string& fontName, bool systemFont, float fontSize,
                         const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (!Node::init()) {
        return false;
    }
    setAnchorPoint(Vec2(0.5f, 0.5f));
    systemFont_ = systemFont;
    (systemFont ? systemFontName_ : fontFile_) = fontName;
    // NaN fails the comparison and infinity the finite test, so a bad size leaves the member's
    // default of 12 in place.
    if (fontSize > 0.0f && std::isfinite(fontSize)) {
        fontSize_ = fontSize;
    } else {
        logWarning("[label] font size %g is not above 0; using %g", double(fontSize), double(fontSize_));
    }
    options_.dimensions = dimensions;
    options_.hAlignment = hAlignment;
    options_.vAlignment = vAlignment;
    text_ = text;
    // Must come before reloadFont, whose relayout measures codepoints_ and not text_.
    codepoints_ = decodeUtf8(text_);
    reloadFont();
    return true;
}

void Label::setString(const std::string& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    codepoints_ = decodeUtf8(text_);
    relayout();
}

// Both font names are kept and systemFont_ picks between them. There is no test for an unchanged
// name, so setting the same one again retries a font that failed to open.
void Label::setSystemFontName(const std::string& fontName) {
    systemFont_ = true;
    systemFontName_ = fontName;
    reloadFont();
}

void Label::setTTFFile(const std::string& fontFile) {
    systemFont_ = false;
    fontFile_ = fontFile;
    reloadFont();
}

std::string Label::getFontPath() const {
    return face_ ? face_->getPath() : std::string();
}

void Label::setFontSize(float size) {
    // Written as a negated comparison so that NaN is refused too.
    if (!(size > 0.0f) || !std::isfinite(size)) {
        logWarning("[label] font size %g is not above 0; keeping %g", double(size), double(fontSize_));
        return;
    }
    if (size != fontSize_) {
        fontSize_ = size;
        reloadFont();
    }
}

void Label::setDimensions(float width, float height) {
    // Negative lengths become 0, which the layout reads as "use the text's own".
    options_.dimensions = Size(std::max(width, 0.0f), std::max(height, 0.0f));
    relayout();
}

void Label::setMaxLineWidth(float width) {
    options_.maxLineWidth = std::max(width, 0.0f);
    relayout();
}

void Label::setAlignment(TextHAlignment hAlignment) {
    options_.hAlignment = hAlignment;
    relayout();
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    options_.hAlignment = hAlignment;
    options_.vAlignment = vAlignment;
    relayout();
}

void Label::setHorizontalAlignment(TextHAlignment hAlignment) {
    setAlignment(hAlignment);
}

void Label::setVerticalAlignment(TextVAlignment vAlignment) {
    setAlignment(options_.hAlignment, vAlignment);
}

void Label::setLineHeight(float height) {
    options_.lineHeight = std::max(height, 0.0f);
    relayout();
}

float Label::getLineHeight() const {
    if (options_.lineHeight > 0.0f) {
        return options_.lineHeight;
    }
    // The face measures in font pixels, so its spacing is scaled to points here; a height set by
    // the caller is already in points.
    return face_ ? face_->getLineSpacing() * options_.pointsPerPixel : 0.0f;
}

void Label::reloadFont() {
    // Rasterise at device pixels so text stays sharp on dense screens; metrics come back in points.
    int pixelSize = int(std::lround(fontSize_ * Texture2D::getContentScaleFactor()));
    // A tiny size can round to 0 pixels, which would make the division below fail; the upper limit
    // keeps to what the face cache accepts.
    pixelSize = std::clamp(pixelSize, 1, FontFace::MaxPixelSize);
    std::string file = systemFont_ ? FontFace::resolveSystemFont(systemFontName_) : fontFile_;
    face_ = file.empty() ? nullptr : FontFace::get(file, pixelSize);
    if (!face_) {
        logWarning("[label] no usable font for \"%s\"; the label stays empty", text_.c_str());
    }
    // Divides by the rounded, clamped pixel size and not by the scale factor, so text measures as
    // the requested size. For example, 12.5 points at scale 1.5 is 18.75, rasterised at 19 pixels,
    // giving about 0.658 points per pixel instead of 0.667.
    options_.pointsPerPixel = fontSize_ / float(pixelSize);
    relayout();
}

void Label::relayout() {
    // Only marks the quads: old ones may stay in quads_ while there is no face, but draw returns
    // before reaching them.
    quadsDirty_ = true;
    if (!face_) {
        layout_ = TextLayout();
        setContentSize(Size::ZERO);
        return;
    }
    layout_ = TextLayout::layOut(codepoints_, *face_, options_);
    setContentSize(layout_.boxSize);
}

// Skips relayout because an outline does not change the content size; only the quads depend on it.
// A width that is not finite counts as no outline.
void Label::enableOutline(const Color4B& color, float width) {
    outlineColor_ = color;
    outlineWidth_ = std::isfinite(width) ? std::max(width, 0.0f) : 0.0f;
    quadsDirty_ = true;
}

void Label::buildQuads() {
    quads_.clear();
    runs_.clear();
    quadsDirty_ = false;
    if (!face_) {
        return;
    }
    FontAtlas& atlas = face_->getAtlas();
    const float ppp = options_.pointsPerPixel;
    // The outline is grown in whole font pixels: at 0.5 points per pixel, 1.5 points gives 3
    // pixels, while 0.2 points rounds to 0 and draws none.
    const int outlinePixels = int(std::lround(outlineWidth_ / ppp));
    struct Keyed {
        int page;
        bool outline;
        Quad quad;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(layout_.glyphs.size() * (outlinePixels > 0 ? 2 : 1));
    auto add = [&](const TextLayout::Glyph& g, const FontAtlas::Glyph& glyph, bool outline) {
        // Glyphs without an atlas page get no quad, so quads_ may hold fewer entries than the
        // layout has glyphs.
        if (glyph.page < 0) {
            return;
        }
        // Glyph offsets are pixels from the pen with y up, so the bottom is the top minus the
        // height. With pen (10, 5), 0.5 points per pixel, left 2, top 16 and size 12 × 20, the
        // quad spans x 11 to 17 and y 3 to 13.
        float left = g.pen.x + float(glyph.left) * ppp;
        float top = g.pen.y + float(glyph.top) * ppp;
        float right = left + float(glyph.width) * ppp;
        float bottom = top - float(glyph.height) * ppp;
        Quad q;
        q.tl = {left, top, 0.0f, Color4B(), glyph.u0, glyph.v0};
        q.bl = {left, bottom, 0.0f, Color4B(), glyph.u0, glyph.v1};
        q.tr = {right, top, 0.0f, Color4B(), glyph.u1, glyph.v0};
        q.br = {right, bottom, 0.0f, Color4B(), glyph.u1, glyph.v1};
        keyed.push_back({glyph.page, outline, q});
    };
    for (const TextLayout::Glyph& g : layout_.glyphs) {
        if (outlinePixels > 0) {
            add(g, atlas.getGlyph(g.codepoint, outlinePixels), true);
        }
        add(g, atlas.getGlyph(g.codepoint), false);
    }
    // Groups by page, and within a page puts all outlines before all fills, so an outline does not
    // cover a neighbouring letter's fill on that page. The stable sort keeps text order inside
    // each group.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.page != b.page ? a.page < b.page : a.outline > b.outline;
    });
    for (const Keyed& k : keyed) {
        // A new run starts whenever page or outline changes. The counts add up to quads_.size(),
        // which draw relies on when it walks both lists together.
        if (runs_.empty() || runs_.back().page != k.page || runs_.back().outline != k.outline) {
            runs_.push_back({k.page, atlas.getPageGeneration(k.page), k.outline, 0});
        }
        ++runs_.back().count;
        quads_.push_back(k.quad);
    }
}

// Needs a face, which draw checks first. With no runs the answer is true, so a text without ink is
// not rebuilt every frame.
bool Label::quadPagesCurrent() const {
    const FontAtlas& atlas = face_->getAtlas();
    return std::all_of(runs_.begin(), runs_.end(),
                       [&](const QuadRun& run) { return atlas.isPageCurrent(run.page, run.generation); });
}

// Multiplies both alphas, then scales each channel by the result, as premultiplied blending
// expects. Opaque red 200 on a white node at opacity 51 has alpha 0.2 and becomes red 40, alpha
// 51.
Color4B Label::vertexColor(const Color4B& color) const {
    const float alpha = float(color.a) / 255.0f * float(displayedOpacity_) / 255.0f;
    auto channel = [alpha](uint8_t own, uint8_t node) {
        return uint8_t(std::lround(float(own) * float(node) / 255.0f * alpha));
    };
    return Color4B(channel(color.r, displayedColor_.r), channel(color.g, displayedColor_.g),
                   channel(color.b, displayedColor_.b), uint8_t(std::lround(alpha * 255.0f)));
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (renderer == nullptr || !face_) {
        return;
    }
    if (quadsDirty_ || !quadPagesCurrent()) {
        buildQuads();
    }
    const Color4B fill = vertexColor(textColor_);
    const Color4B outline = vertexColor(outlineColor_);
    FontAtlas& atlas = face_->getAtlas();
    size_t first = 0;
    // Runs of one page share a texture, so the renderer merges them into one draw call.
    for (const QuadRun& run : runs_) {
        Texture2D* texture = atlas.getTexture(run.page);
        Quad* out = renderer->allocateQuads(globalZOrder_, texture, nullptr, BlendFunc::ALPHA_PREMULTIPLIED, run.count);
        const Color4B color = run.outline ? outline : fill;
        for (size_t i = first; i < first + run.count; ++i, ++out) {
            *out = quads_[i];
            // Transforms and colours the renderer's copy; quads_ stays in label space for the next
            // frame.
            for (QuadVertex* v : {&out->tl, &out->bl, &out->tr, &out->br}) {
                transform.transformPoint(v->x, v->y, v->z, &v->x, &v->y, &v->z);
                v->color = color;
            }
        }
        first += run.count;
    }
}

} // namespace engine
