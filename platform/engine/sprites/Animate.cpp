/*
 * Turns an action's progress from 0 to 1 into frame changes on a sprite. The constructor works out
 * where in a loop each frame starts, startWithTarget resets the playback position, update moves it
 * forward, and stop gives back the original frame if one was kept. splitTimes_ and the animation's
 * frame list are indexed together, so they must keep the same length.
 */
#include "engine/sprites/Animate.h"

#include "engine/base/Log.h"
#include "engine/sprites/Sprite.h"

#include <algorithm>

namespace engine {

namespace {
// Zero loops count as one, and update applies the same rule; the two must agree for progress to
// map onto whole loops.
float durationOf(const Animation* animation) {
    return animation ? animation->getDuration() * float(std::max(1u, animation->getLoops())) : 0.0f;
}
} // namespace

Animate::Animate(Animation* animation) : ActionInterval(durationOf(animation)), animation_(animation) {
    float total = animation->getTotalDelayUnits();
    float accumulated = 0.0f;
    for (const RefPtr<AnimationFrame>& frame : animation->getFrames()) {
        // Delay units 1, 2, 1 total 4 and give starts 0, 0.25 and 0.75. With a total of zero every
        // start is 0, which avoids the division.
        splitTimes_.push_back(total > 0.0f ? accumulated / total : 0.0f);
        accumulated += frame->getDelayUnits();
    }
}

Animate* Animate::create(Animation* animation) {
    if (animation == nullptr) {
        logWarning("[sprites] Animate without an animation");
        return nullptr;
    }
    auto* action = new Animate(animation);
    action->autorelease();
    return action;
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    sprite_ = dynamic_cast<Sprite*>(target);
    if (sprite_ == nullptr && target != nullptr) {
        logWarning("[sprites] Animate runs only on a Sprite; ignored");
    }
    // Stays null unless the animation asks for restoring, and stop relies on that to leave the
    // last frame showing.
    originalFrame_ = sprite_ && animation_->getRestoreOriginalFrame() ? sprite_->getSpriteFrame() : nullptr;
    nextFrame_ = 0;
    executedLoops_ = 0;
    currentFrame_ = -1;
}

void Animate::stop() {
    if (sprite_ && originalFrame_) {
        sprite_->setSpriteFrame(originalFrame_.get());
    }
    originalFrame_.reset();
    sprite_ = nullptr;
    ActionInterval::stop();
}

void Animate::update(float t) {
    const auto& frames = animation_->getFrames();
    if (sprite_ == nullptr || frames.empty()) {
        return;
    }
    // Handled apart because with two loops t = 1 would scale to 2.0 and begin a third loop at its
    // first frame.
    if (t >= 1.0f) {
        currentFrame_ = int(frames.size()) - 1;
        sprite_->setSpriteFrame(frames.back()->getSpriteFrame());
        return;
    }
    unsigned loops = std::max(1u, animation_->getLoops());
    float scaled = std::max(0.0f, t) * float(loops);
    unsigned loop = unsigned(scaled);
    if (loop > executedLoops_) {
        nextFrame_ = 0;
        executedLoops_ = loop;
    }
    float within = scaled - float(loop);
    // Catches up over frames whose start has passed, and only the last one reaches the sprite.
    // With starts 0, 0.25, 0.75 and two loops, t = 0.625 scales to 1.25: loop 1, within 0.25, so
    // frame 1 is shown.
    while (nextFrame_ < frames.size() && splitTimes_[nextFrame_] <= within) {
        currentFrame_ = int(nextFrame_);
        ++nextFrame_;
    }
    if (currentFrame_ >= 0 && !sprite_->isFrameDisplayed(frames[size_t(currentFrame_)]->getSpriteFrame())) {
        sprite_->setSpriteFrame(frames[size_t(currentFrame_)]->getSpriteFrame());
    }
}

Animate* Animate::clone() const {
    return create(animation_->clone());
}

// Each frame is cloned with its own delay units, so units 1, 3 become 3, 1 and the total duration
// is unchanged.
Animate* Animate::reverse() const {
    std::vector<AnimationFrame*> frames;
    for (auto it = animation_->getFrames().rbegin(); it != animation_->getFrames().rend(); ++it) {
        frames.push_back((*it)->clone());
    }
    Animation* reversed = Animation::create(frames, animation_->getDelayPerUnit(), animation_->getLoops());
    reversed->setRestoreOriginalFrame(animation_->getRestoreOriginalFrame());
    return create(reversed);
}

} // namespace engine
