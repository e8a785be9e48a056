/*
 * Builds sprite frames and converts their geometry between points and texture pixels. The
 * point-based factories multiply by the content scale factor and end in createWithTextureInPixels,
 * which allocates the frame; the point getters divide again when read. Because only pixels are
 * stored, a later change of the scale factor or of the frame's own density alters the point values
 * but not the region on the texture.
 */
#include "engine/sprites/SpriteFrame.h"

#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"

#include <cmath>

namespace engine {

namespace {
float scale() {
    return Texture2D::getContentScaleFactor();
}
Rect toPixels(const Rect& r) {
    float s = scale();
    return Rect(r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s);
}
} // namespace

SpriteFrame* SpriteFrame::createWithTextureInPixels(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                                    const Vec2& offsetInPixels, const Size& originalSizeInPixels) {
    if (texture == nullptr) {
        logWarning("[sprites] sprite frame without a texture");
        return nullptr;
    }
    auto* frame = new SpriteFrame();
    frame->texture_ = texture;
    frame->rectInPixels_ = rectInPixels;
    frame->rotated_ = rotated;
    frame->offsetInPixels_ = offsetInPixels;
    frame->originalSizeInPixels_ = originalSizeInPixels;
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize) {
    float s = scale();
    return createWithTextureInPixels(texture, toPixels(rect), rotated, offset * s,
                                     Size(originalSize.width * s, originalSize.height * s));
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    // A zero offset and an original size equal to the rectangle's describe an untrimmed picture.
    return createWithTexture(texture, rect, false, Vec2(), rect.size);
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    if (texture == nullptr) {
        logWarning("[sprites] no sprite frame: cannot load %s", filename.c_str());
        return nullptr;
    }
    return createWithTexture(texture, rect);
}

SpriteFrame* SpriteFrame::clone() const {
    // The pixel factory keeps the geometry independent of the current scale factor. It leaves the
    // density at 0, so that is copied separately; a frame whose texture was set to null yields
    // null.
    SpriteFrame* copy =
        createWithTextureInPixels(texture_.get(), rectInPixels_, rotated_, offsetInPixels_, originalSizeInPixels_);
    if (copy != nullptr) {
        copy->pixelsPerPoint_ = pixelsPerPoint_;
    }
    return copy;
}

float SpriteFrame::getPixelsPerPoint() const {
    return pixelsPerPoint_ > 0.0f ? pixelsPerPoint_ : scale();
}

void SpriteFrame::setPixelsPerPoint(float pixelsPerPoint) {
    // Zero, negative, infinite and NaN values are stored as 0, which getPixelsPerPoint reads as
    // unset.
    pixelsPerPoint_ = std::isfinite(pixelsPerPoint) && pixelsPerPoint > 0.0f ? pixelsPerPoint : 0.0f;
}

Rect SpriteFrame::getRect() const {
    float s = getPixelsPerPoint();
    // A stored width of 60 pixels reads as 30 points at density 2 and as 15 at density 4.
    return Rect(rectInPixels_.origin.x / s, rectInPixels_.origin.y / s, rectInPixels_.size.width / s,
                rectInPixels_.size.height / s);
}

Vec2 SpriteFrame::getOffset() const {
    return offsetInPixels_ * (1.0f / getPixelsPerPoint());
}

Size SpriteFrame::getOriginalSize() const {
    float s = getPixelsPerPoint();
    return Size(originalSizeInPixels_.width / s, originalSizeInPixels_.height / s);
}

Rect SpriteFrame::getTextureRegionInPixels() const {
    if (!rotated_) {
        return rectInPixels_;
    }
    // A 30 by 50 picture stored rotated covers 50 by 30 from the same origin.
    return Rect(rectInPixels_.origin, Size(rectInPixels_.size.height, rectInPixels_.size.width));
}

} // namespace engine
