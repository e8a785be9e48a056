#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/base/RefPtr.h"
#include "engine/sprites/Animation.h"

#include <vector>

namespace engine {

class Sprite;

/// Plays an Animation on a Sprite: over the animation's duration × loops (seconds), each frame is shown from its
/// start time on; the last update shows the last frame. When the animation restores its original frame, the
/// sprite gets back the frame it had at the start when the action stops. Any other target is left alone (log
/// line). Retains the animation. Autoreleased.
class Animate : public ActionInterval {
public:
    /// Null (with a log line) for a null animation.
    static Animate* create(Animation* animation);

    Animation* getAnimation() const { return animation_.get(); }

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Animate* clone() const override;
    /// The frames in reverse order.
    Animate* reverse() const override;

    /// The frame index shown last (-1 before the first).
    int getCurrentFrameIndex() const { return currentFrame_; }

protected:
    explicit Animate(Animation* animation);

    RefPtr<Animation> animation_;
    std::vector<float> splitTimes_; ///< start of each frame, as a fraction of one loop
    RefPtr<SpriteFrame> originalFrame_;
    Sprite* sprite_ = nullptr;
    size_t nextFrame_ = 0;
    unsigned executedLoops_ = 0;
    int currentFrame_ = -1;
};

} // namespace engine
