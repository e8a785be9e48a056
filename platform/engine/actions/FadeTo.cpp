/*
 * Fades a node's opacity from the value it has at the start to a fixed byte value. The full and
 * zero fades only preset that goal and share the start and update code, and each one's reverse is
 * the other.
 */
#include "engine/actions/FadeTo.h"

#include "engine/actions/ActionUtil.h"
#include "engine/scene/Node.h"

namespace engine {

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    return detail::autoreleased(new FadeTo(duration, opacity));
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (target_) {
        // Rounded to the nearest step: from 255 to 0 at t = 0.5 gives 127.5, set as 128.
        target_->setOpacity(detail::lerpByte(from_, to_, t));
    }
}

FadeTo* FadeTo::clone() const {
    return create(duration_, to_);
}

FadeIn* FadeIn::create(float duration) {
    return detail::autoreleased(new FadeIn(duration));
}
FadeIn* FadeIn::clone() const {
    return create(duration_);
}
// Goes to zero, not back to the opacity before the fade: a node faded in from 100 ends at 0.
FadeTo* FadeIn::reverse() const {
    return FadeOut::create(duration_);
}

FadeOut* FadeOut::create(float duration) {
    return detail::autoreleased(new FadeOut(duration));
}
FadeOut* FadeOut::clone() const {
    return create(duration_);
}
FadeTo* FadeOut::reverse() const {
    return FadeIn::create(duration_);
}

} // namespace engine
