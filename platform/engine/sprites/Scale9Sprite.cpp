/*
 * Cuts a sprite frame into at most nine textured quads and keeps them in node space, ready to be
 * drawn. The factories build an empty node first and then hand the frame to setSpriteFrame.
 * Changes to the frame, insets, size or slicing switch store their value and call updateQuads,
 * which rebuilds the whole list. Drawing only moves the cached quads through the node's transform
 * and colours them, so moving or tinting the node needs no rebuild.
 */
#include "engine/sprites/Scale9Sprite.h"

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/QuadGeometry.h"
#include "engine/sprites/SpriteFrameCache.h"

#include <algorithm>

namespace engine {

Scale9Sprite* Scale9Sprite::create() {
    auto* node = new Scale9Sprite();
    node->init();
    node->autorelease();
    return node;
}

Scale9Sprite* Scale9Sprite::create(const std::string& filename, const Rect& capInsets) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    if (texture == nullptr) {
        logWarning("[sprites] nine-slice sprite: cannot load %s; the node stays empty", filename.c_str());
        return create();
    }
    return createWithSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(Vec2(), texture->getContentSize())),
                                 capInsets);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    Scale9Sprite* node = create();
    if (frame == nullptr) {
        logWarning("[sprites] nine-slice sprite from a null frame; the node stays empty");
        return node;
    }
    node->setSpriteFrame(frame, capInsets);
    return node;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (frame == nullptr) {
        logWarning("[sprites] nine-slice sprite: no sprite frame named \"%s\"", name.c_str());
    }
    // A null frame is passed on deliberately: createWithSpriteFrame turns it into an empty node,
    // so an unknown name logs twice, once with the name and once for the null frame.
    return createWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::init() {
    if (!Node::init()) {
        return false;
    }
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (frame == nullptr) {
        logWarning("[sprites] nine-slice setSpriteFrame with a null frame; ignored");
        return;
    }
    frame_ = frame;
    capInsets_ = capInsets;
    // The base setter is called directly because this class's own setContentSize would rebuild the
    // quads, and updateQuads below does that once everything is stored.
    Node::setContentSize(frame->getRect().size);
    updateQuads();
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    capInsets_ = capInsets;
    updateQuads();
}

Size Scale9Sprite::getOriginalSize() const {
    return frame_ ? frame_->getRect().size : Size();
}

Rect Scale9Sprite::effectiveInsets() const {
    Size size = getOriginalSize();
    // Only a rectangle with no size at the origin counts as "not given". One with no size but
    // another origin is taken literally and leaves an empty centre at that point.
    if (capInsets_.size.width <= 0.0f && capInsets_.size.height <= 0.0f && capInsets_.origin == Vec2()) {
        return Rect(size.width / 3.0f, size.height / 3.0f, size.width / 3.0f, size.height / 3.0f);
    }
    // Insets reaching outside the picture are clamped to it.
    float x0 = std::clamp(capInsets_.getMinX(), 0.0f, size.width);
    float y0 = std::clamp(capInsets_.getMinY(), 0.0f, size.height);
    // The far edges are clamped from x0 and y0 upwards, so the centre never gets a negative size.
    // With a picture 30 wide and insets starting at 20 with width 20, x0 is 20 and x1 is 30: the
    // centre is 10 wide and the right cap is 0.
    float x1 = std::clamp(capInsets_.getMaxX(), x0, size.width);
    float y1 = std::clamp(capInsets_.getMaxY(), y0, size.height);
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

float Scale9Sprite::getInsetLeft() const {
    return effectiveInsets().getMinX();
}
float Scale9Sprite::getInsetRight() const {
    return getOriginalSize().width - effectiveInsets().getMaxX();
}
float Scale9Sprite::getInsetTop() const {
    return effectiveInsets().getMinY();
}
float Scale9Sprite::getInsetBottom() const {
    return getOriginalSize().height - effectiveInsets().getMaxY();
}

void Scale9Sprite::setScale9Enabled(bool enabled) {
    scale9Enabled_ = enabled;
    updateQuads();
}

void Scale9Sprite::setContentSize(const Size& size) {
    Node::setContentSize(size);
    updateQuads();
}

namespace {

/// Slice edges along one axis: where the source cuts fall in the destination, with the two caps shrunk evenly
/// when the destination is shorter than both together.
void destinationCuts(float length, float startCap, float endCap, float out[4]) {
    float caps = startCap + endCap;
    // Caps of 40 and 20 in a length of 100 keep k at 1 and give cuts 0, 40, 80, 100. In a length
    // of 30, k is 0.5 and the cuts are 0, 20, 20, 30, so the middle slice vanishes. The test for
    // caps above zero prevents a division by zero.
    float k = caps > length && caps > 0.0f ? length / caps : 1.0f;
    out[0] = 0.0f;
    out[1] = startCap * k;
    out[2] = std::max(out[1], length - endCap * k);
    out[3] = length;
}

} // namespace

void Scale9Sprite::updateQuads() {
    quads_.clear();
    if (!frame_ || frame_->getTexture() == nullptr) {
        return;
    }
    const Texture2D& texture = *frame_->getTexture();
    const float s = frame_->getPixelsPerPoint();
    const Rect region = frame_->getRectInPixels();
    const Size picture = getOriginalSize();
    const Size size = contentSize_;
    // With slicing off the insets play no part; one quad stretches the whole region over the
    // content size.
    if (!scale9Enabled_) {
        Quad quad;
        quads::setPositions(quad, Rect(Vec2(), size));
        quads::setTexCoords(quad, texture, region, frame_->isRotated(), Rect(Vec2(), region.size));
        quads_.push_back(quad);
        return;
    }
    const Rect insets = effectiveInsets();
    // Source cuts in picture points: x from the left, y from the top.
    const float sx[4] = {0.0f, insets.getMinX(), insets.getMaxX(), picture.width};
    const float sy[4] = {0.0f, insets.getMinY(), insets.getMaxY(), picture.height};
    float dx[4];
    float dy[4]; // from the bottom
    destinationCuts(size.width, sx[1], picture.width - sx[2], dx);
    // Destination y runs upwards while the source cuts run down from the top, so the bottom cap is
    // passed as the start cap and the top cap as the end cap.
    destinationCuts(size.height, picture.height - sy[2], sy[1], dy);
    for (int row = 0; row < 3; ++row) { // source rows from the top
        const int drow = 2 - row;       // destination rows from the bottom
        for (int col = 0; col < 3; ++col) {
            Rect dest(dx[col], dy[drow], dx[col + 1] - dx[col], dy[drow + 1] - dy[drow]);
            // Destination rectangles stay in points, but texture coordinates need pixels, so the
            // source cuts are multiplied by the frame's pixels per point.
            Rect src(sx[col] * s, sy[row] * s, (sx[col + 1] - sx[col]) * s, (sy[row + 1] - sy[row]) * s);
            // Slices without area are dropped. Insets that cover the whole picture, for example,
            // make all caps zero and leave only the centre quad.
            if (dest.size.width <= 0.0f || dest.size.height <= 0.0f || src.size.width <= 0.0f ||
                src.size.height <= 0.0f) {
                continue;
            }
            Quad quad;
            quads::setPositions(quad, dest);
            quads::setTexCoords(quad, texture, region, frame_->isRotated(), src);
            quads_.push_back(quad);
        }
    }
}

void Scale9Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    // The list is filled only when updateQuads found a frame with a texture, so this check also
    // guards the use of frame_ below.
    if (quads_.empty()) {
        return;
    }
    Quad* out =
        renderer->allocateQuads(globalZOrder_, frame_->getTexture(), programState_.get(), blend_, quads_.size());
    Color4B color = quads::premultiplied(displayedColor_, displayedOpacity_);
    // The allocation holds exactly one slot per cached quad, and the loop fills each one. Colour
    // goes only into the output, which leaves the cached quads uncoloured.
    for (size_t i = 0; i < quads_.size(); ++i) {
        quads::transform(quads_[i], transform, out[i]);
        quads::setColor(out[i], color);
    }
}

} // namespace engine
