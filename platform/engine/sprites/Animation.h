#pragma once

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Value.h"
#include "engine/sprites/SpriteFrame.h"

#include <string>
#include <vector>

namespace engine {

/// One frame of an animation: a sprite frame (retained), how many delay units it lasts and free user data.
/// Engine thread only.
class AnimationFrame : public Ref {
public:
    /// Autoreleased; null (with a log line) for a null frame.
    static AnimationFrame* create(SpriteFrame* frame, float delayUnits, const ValueMap& userInfo = {});
    AnimationFrame* clone() const;

    SpriteFrame* getSpriteFrame() const { return frame_.get(); }
    void setSpriteFrame(SpriteFrame* frame) { frame_ = frame; }
    float getDelayUnits() const { return delayUnits_; }
    void setDelayUnits(float units) { delayUnits_ = units; }
    const ValueMap& getUserInfo() const { return userInfo_; }
    void setUserInfo(const ValueMap& info) { userInfo_ = info; }

private:
    AnimationFrame() = default;
    RefPtr<SpriteFrame> frame_;
    float delayUnits_ = 1.0f;
    ValueMap userInfo_;
};

/// A sequence of frames for `Animate`: each frame lasts its delay units × the delay per unit (seconds); the whole
/// runs `loops` times. With `restoreOriginalFrame` the sprite gets its frame back when the animation stops.
/// Retains its frames. Engine thread only.
class Animation : public Ref {
public:
    /// Autoreleased, as are all below. Empty, delay 0, one loop.
    static Animation* create();
    /// One delay unit per frame, `delay` seconds each.
    static Animation* createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delay = 0.0f,
                                             unsigned loops = 1);
    static Animation* create(const std::vector<AnimationFrame*>& frames, float delayPerUnit, unsigned loops = 1);
    Animation* clone() const;

    /// Appends a frame of one delay unit.
    void addSpriteFrame(SpriteFrame* frame);
    /// The whole picture file as a frame (shared texture cache); a missing file adds nothing (log line).
    void addSpriteFrameWithFile(const std::string& filename);
    void addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect);
    /// Appends (retains) a frame.
    void addFrame(AnimationFrame* frame);

    const std::vector<RefPtr<AnimationFrame>>& getFrames() const { return frames_; }
    float getTotalDelayUnits() const;
    /// Seconds per delay unit.
    float getDelayPerUnit() const { return delayPerUnit_; }
    void setDelayPerUnit(float seconds) { delayPerUnit_ = seconds; }
    /// Seconds of one loop.
    float getDuration() const { return getTotalDelayUnits() * delayPerUnit_; }
    unsigned getLoops() const { return loops_; }
    void setLoops(unsigned loops) { loops_ = loops; }
    bool getRestoreOriginalFrame() const { return restoreOriginalFrame_; }
    void setRestoreOriginalFrame(bool restore) { restoreOriginalFrame_ = restore; }

private:
    Animation() = default;
    std::vector<RefPtr<AnimationFrame>> frames_;
    float delayPerUnit_ = 0.0f;
    unsigned loops_ = 1;
    bool restoreOriginalFrame_ = false;
};

} // namespace engine
