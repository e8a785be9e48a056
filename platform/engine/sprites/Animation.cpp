/*
 * Builds and copies the frame sequences that Animate plays. Frames are appended through addFrame,
 * which ignores null, so a sprite frame that could not be made drops out instead of leaving a hole
 * in the list. The factories return autoreleased objects, so a caller that keeps one must retain
 * it.
 */
#include "engine/sprites/Animation.h"

#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"

namespace engine {

AnimationFrame* AnimationFrame::create(SpriteFrame* frame, float delayUnits, const ValueMap& userInfo) {
    if (frame == nullptr) {
        logWarning("[sprites] animation frame without a sprite frame");
        return nullptr;
    }
    auto* result = new AnimationFrame();
    result->frame_ = frame;
    result->delayUnits_ = delayUnits;
    result->userInfo_ = userInfo;
    result->autorelease();
    return result;
}

// The copy refers to the same SpriteFrame. If setSpriteFrame has set that to null, create returns
// null here and Animation::clone leaves the frame out.
AnimationFrame* AnimationFrame::clone() const {
    return create(frame_.get(), delayUnits_, userInfo_);
}

Animation* Animation::create() {
    auto* animation = new Animation();
    animation->autorelease();
    return animation;
}

Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delay, unsigned loops) {
    Animation* animation = create();
    for (SpriteFrame* frame : frames) {
        animation->addSpriteFrame(frame);
    }
    animation->delayPerUnit_ = delay;
    animation->loops_ = loops;
    return animation;
}

Animation* Animation::create(const std::vector<AnimationFrame*>& frames, float delayPerUnit, unsigned loops) {
    Animation* animation = create();
    for (AnimationFrame* frame : frames) {
        animation->addFrame(frame);
    }
    animation->delayPerUnit_ = delayPerUnit;
    animation->loops_ = loops;
    return animation;
}

Animation* Animation::clone() const {
    Animation* copy = create();
    for (const RefPtr<AnimationFrame>& frame : frames_) {
        copy->addFrame(frame->clone());
    }
    copy->delayPerUnit_ = delayPerUnit_;
    copy->loops_ = loops_;
    // The settings are copied one by one, so a field added to the class has to be added here as
    // well.
    copy->restoreOriginalFrame_ = restoreOriginalFrame_;
    return copy;
}

// For a null sprite frame, AnimationFrame::create logs and returns null, and addFrame then drops
// it.
void Animation::addSpriteFrame(SpriteFrame* frame) {
    addFrame(AnimationFrame::create(frame, 1.0f));
}

void Animation::addSpriteFrameWithFile(const std::string& filename) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    if (texture == nullptr) {
        logWarning("[sprites] animation: cannot load %s; no frame added", filename.c_str());
        return;
    }
    // The rectangle starts at the origin and spans the texture's content size, so the frame shows
    // the whole picture.
    addSpriteFrameWithTexture(texture, Rect(Vec2(), texture->getContentSize()));
}

void Animation::addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect) {
    addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

void Animation::addFrame(AnimationFrame* frame) {
    if (frame != nullptr) {
        frames_.emplace_back(frame);
    }
}

// Summed anew on each call, so changes to a frame's delay units count at once. Units 1, 2, 1 give
// 4, and with 0.1 seconds per unit getDuration returns 0.4. An empty animation gives 0.
float Animation::getTotalDelayUnits() const {
    float total = 0.0f;
    for (const RefPtr<AnimationFrame>& frame : frames_) {
        total += frame->getDelayUnits();
    }
    return total;
}

} // namespace engine
