/*
 * Blends each colour channel between the colour read at start and the requested one, and writes
 * the result to the target on every update.
 */
#include "engine/actions/TintTo.h"

#include "engine/actions/ActionUtil.h"
#include "engine/scene/Node.h"

namespace engine {

TintTo* TintTo::create(float duration, const Color3B& color) {
    return detail::autoreleased(new TintTo(duration, color));
}

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    return create(duration, Color3B(red, green, blue));
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Read at start rather than at creation, so the blend begins from whatever colour the target
    // has by then.
    from_ = target->getColor();
}

void TintTo::update(float t) {
    if (target_) {
        target_->setColor(Color3B(detail::lerpByte(from_.r, to_.r, t), detail::lerpByte(from_.g, to_.g, t),
                                  detail::lerpByte(from_.b, to_.b, t)));
    }
}

TintTo* TintTo::clone() const {
    return create(duration_, to_);
}

} // namespace engine
