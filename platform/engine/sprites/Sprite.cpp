/*
 * Keeps one textured quad per sprite in node space and submits it, transformed and coloured, on
 * each draw. The factories pass through an init method and then finish, which hands out an
 * autoreleased sprite even when loading failed. Setters for the picture, its flips and the content
 * size store their state and call updateQuad, which derives the position and texture coordinates
 * from it. The Node overrides forward to the base class and then call changed, so that code
 * holding a copy of the quad can tell when to read the sprite again.
 */
#include "engine/sprites/Sprite.h"

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/QuadGeometry.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace engine {

namespace {

// Takes a sprite fresh from new and gives up ownership through autorelease. When `ok` is false,
// init may not have run at all, as with a missing texture or a null frame, so it is run here to
// give the node its anchor and an empty quad.
Sprite* finish(Sprite* sprite, bool ok) {
    // A failed init still gives a usable, empty sprite: screens with missing pictures show a gap, not a crash.
    if (!ok) {
        sprite->init();
    }
    sprite->autorelease();
    return sprite;
}

Rect wholeTexture(const Texture2D* texture) {
    return Rect(Vec2(), texture->getContentSize());
}

} // namespace

Sprite* Sprite::create() {
    auto* sprite = new Sprite();
    return finish(sprite, sprite->init());
}

Sprite* Sprite::create(const std::string& filename) {
    auto* sprite = new Sprite();
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    if (texture == nullptr) {
        logWarning("[sprites] sprite: cannot load %s; the sprite stays empty", filename.c_str());
        return finish(sprite, false);
    }
    return finish(sprite, sprite->initWithTexture(texture, wholeTexture(texture), false));
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    auto* sprite = new Sprite();
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    if (texture == nullptr) {
        logWarning("[sprites] sprite: cannot load %s; the sprite stays empty", filename.c_str());
        return finish(sprite, false);
    }
    return finish(sprite, sprite->initWithTexture(texture, rect, false));
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    auto* sprite = new Sprite();
    if (texture == nullptr) {
        logWarning("[sprites] sprite without a texture; the sprite stays empty");
        return finish(sprite, false);
    }
    return finish(sprite, sprite->initWithTexture(texture, wholeTexture(texture), false));
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    auto* sprite = new Sprite();
    if (texture == nullptr) {
        logWarning("[sprites] sprite without a texture; the sprite stays empty");
        return finish(sprite, false);
    }
    return finish(sprite, sprite->initWithTexture(texture, rect, rotated));
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    auto* sprite = new Sprite();
    return finish(sprite, sprite->initWithSpriteFrame(frame));
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (frame == nullptr) {
        logWarning("[sprites] no sprite frame named \"%s\"; the sprite stays empty", name.c_str());
    }
    // The null frame is passed on: initWithSpriteFrame refuses it and finish then produces the
    // empty sprite.
    return createWithSpriteFrame(frame);
}

bool Sprite::init() {
    if (!Node::init()) {
        return false;
    }
    setAnchorPoint(Vec2(0.5f, 0.5f));
    updateQuad();
    return true;
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!init()) {
        return false;
    }
    // The texture is stored first because setTextureRect ends in updateQuad, which computes
    // texture coordinates only when a texture is present.
    texture_ = texture;
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (frame == nullptr) {
        logWarning("[sprites] sprite from a null frame; the sprite stays empty");
        return false;
    }
    // The frame's quad is the only one made: an empty sprite's first would be thrown away at once.
    if (!Node::init()) {
        return false;
    }
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setSpriteFrame(frame);
    return true;
}

void Sprite::setTexture(Texture2D* texture) {
    texture_ = texture;
    // A sprite whose rectangle has no size in either direction takes the whole texture and its
    // size. Otherwise the rectangle and content size stay, and only the quad is rebuilt for the
    // new texture.
    if (texture != nullptr && rect_.size.width <= 0.0f && rect_.size.height <= 0.0f) {
        setTextureRect(wholeTexture(texture));
        return;
    }
    updateQuad();
}

void Sprite::setTexture(const std::string& filename) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    if (texture == nullptr) {
        logWarning("[sprites] setTexture: cannot load %s", filename.c_str());
        return;
    }
    setTexture(texture);
}

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    // The frame must be dropped before updateQuad runs, since a held frame would supply the pixel
    // region instead of the new `rect`.
    frame_.reset();
    unflippedOffset_ = Vec2();
    rect_ = rect;
    rectRotated_ = rotated;
    // This calls the base setter because the override in this class would build the quad once
    // more, before the final call below.
    Node::setContentSize(untrimmedSize);
    updateQuad();
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (frame == nullptr) {
        logWarning("[sprites] setSpriteFrame with a null frame; ignored");
        return;
    }
    // What setTextureRect would set, with the frame's offset, and the quad made once.
    texture_ = frame->getTexture();
    rect_ = frame->getRect();
    rectRotated_ = frame->isRotated();
    Node::setContentSize(frame->getOriginalSize());
    unflippedOffset_ = frame->getOffset();
    // Stored before updateQuad, which asks the held frame for its pixel rectangle. The flip flags
    // are left alone, so a flipped sprite stays flipped when its frame changes.
    frame_ = frame;
    updateQuad();
}

void Sprite::setSpriteFrame(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (frame == nullptr) {
        logWarning("[sprites] setSpriteFrame: no sprite frame named \"%s\"", name.c_str());
        return;
    }
    setSpriteFrame(frame);
}

SpriteFrame* Sprite::getSpriteFrame() const {
    if (frame_) {
        return frame_.get();
    }
    if (!texture_) {
        return nullptr;
    }
    // Without a held frame, each call builds a new one from the current state. The unflipped
    // offset is passed, so the sprite's flips do not end up in the frame.
    return SpriteFrame::createWithTexture(texture_.get(), rect_, rectRotated_, unflippedOffset_, contentSize_);
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (frame == nullptr) {
        return false;
    }
    // Compares by value, so a different frame object with the same texture, rectangle and rotation
    // also counts as displayed. Offset and original size are not compared.
    return frame->getTexture() == texture_.get() && frame->getRect() == rect_ && frame->isRotated() == rectRotated_;
}

void Sprite::setFlippedX(bool flipped) {
    // Setting the same value again neither rebuilds the quad nor counts as a change.
    if (flippedX_ != flipped) {
        flippedX_ = flipped;
        updateQuad();
    }
}

void Sprite::setFlippedY(bool flipped) {
    if (flippedY_ != flipped) {
        flippedY_ = flipped;
        updateQuad();
    }
}

// The picture is not stretched: rect_ keeps its size and updateQuad only places it again. A 40 by
// 40 picture without an offset in a content size of 100 by 100 starts at (30, 30).
void Sprite::setContentSize(const Size& size) {
    Node::setContentSize(size);
    updateQuad();
}

Sprite::ChangeFlag* Sprite::ChangeFlag::create() {
    auto* flag = new ChangeFlag();
    flag->autorelease();
    return flag;
}

void Sprite::setPosition(const Vec2& position) {
    Node::setPosition(position);
    // Raises the flag at once, even though the dirty transform is counted again when it is next
    // read. One move can therefore add more than one to the count, so counts should be compared
    // for being different, not for the size of the step.
    changed();
}

void Sprite::setAnchorPoint(const Vec2& anchor) {
    Node::setAnchorPoint(anchor);
    changed();
}

void Sprite::setIgnoreAnchorPointForPosition(bool ignore) {
    Node::setIgnoreAnchorPointForPosition(ignore);
    changed();
}

void Sprite::setScale(float scaleX, float scaleY) {
    Node::setScale(scaleX, scaleY);
    changed();
}

void Sprite::setRotation(float degrees) {
    Node::setRotation(degrees);
    changed();
}

void Sprite::setSkewX(float degrees) {
    Node::setSkewX(degrees);
    changed();
}

void Sprite::setSkewY(float degrees) {
    Node::setSkewY(degrees);
    changed();
}

void Sprite::setVisible(bool visible) {
    Node::setVisible(visible);
    changed();
}

void Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    // The displayed opacity also depends on the parent's, so counting here covers a fade higher up
    // the tree as well as the sprite's own. It matters because the opacity is written into the
    // vertices.
    changed();
}

void Sprite::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    changed();
}

void Sprite::addChild(Node* child, int localZOrder) {
    Node::addChild(child, localZOrder);
    changed();
}

void Sprite::removeChild(Node* child, bool cleanup) {
    Node::removeChild(child, cleanup);
    changed();
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup) {
    Node::removeAllChildrenWithCleanup(cleanup);
    changed();
}

const Mat4& Sprite::getNodeToParentTransform() const {
    // Every change of geometry marks the transform dirty; whoever cleans it counts the change.
    if (transformDirty_) {
        // The dirty flag is read before the base call, which is what cleans it. Further reads of a
        // clean transform add nothing to the count.
        changed();
    }
    return Node::getNodeToParentTransform();
}

void Sprite::updateQuad() {
    // Counting here covers all callers, so setters that end in updateQuad need no call of their
    // own.
    changed();
    Vec2 relative = unflippedOffset_;
    if (flippedX_) {
        relative.x = -relative.x;
    }
    if (flippedY_) {
        relative.y = -relative.y;
    }
    // Turns an offset between centres into the position of the bottom-left corner. A picture 60
    // wide in a content width of 100 with offset 10 starts at 10 + 20 = 30, leaving 10 on its
    // right. Flipped, the offset is -10 and it starts at 10, leaving 30: the margins swap as in a
    // mirror.
    offsetPosition_ = Vec2(relative.x + (contentSize_.width - rect_.size.width) / 2.0f,
                           relative.y + (contentSize_.height - rect_.size.height) / 2.0f);
    quads::setPositions(quad_, Rect(offsetPosition_, rect_.size));
    if (texture_) {
        // A frame's own pixels: its density need not be the content scale factor.
        float s = Texture2D::getContentScaleFactor();
        // Without a frame, the rectangle in points is scaled to pixels: with a scale factor of 2,
        // an origin of 10 and a width of 20 become 20 and 40.
        Rect region = frame_ ? frame_->getRectInPixels() : Rect(rect_.origin * s, rect_.size * s);
        quads::setTexCoords(quad_, *texture_, region, rectRotated_, Rect(Vec2(), region.size));
        // Flips swap coordinates that setTexCoords has just written afresh, so repeated rebuilds
        // do not undo an earlier flip.
        if (flippedX_) {
            quads::flipX(quad_);
        }
        if (flippedY_) {
            quads::flipY(quad_);
        }
    }
}

Quad Sprite::getQuad() const {
    // Colours a copy, because quad_ itself holds no valid colour.
    Quad quad = quad_;
    quads::setColor(quad, quads::premultiplied(displayedColor_, displayedOpacity_));
    return quad;
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    // Only the rectangle decides whether anything is drawn; the texture may be null here and is
    // passed on as it is.
    if (rect_.size.width <= 0.0f || rect_.size.height <= 0.0f) {
        return;
    }
    Quad* out = renderer->allocateQuads(globalZOrder_, texture_.get(), programState_.get(), blend_, 1);
    // The transform is applied to the output slot and quad_ stays in node space, so moving the
    // sprite does not require updateQuad.
    quads::transform(quad_, transform, *out);
    quads::setColor(*out, quads::premultiplied(displayedColor_, displayedOpacity_));
}

} // namespace engine
