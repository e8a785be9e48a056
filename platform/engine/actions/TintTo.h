#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/math/Color.h"

namespace engine {

/// Changes the target's own colour to `color` over `duration` seconds, channel by channel from its colour at the
/// start; ends exactly on it. No reverse. Autoreleased.
class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, const Color3B& color);
    static TintTo* create(float duration, uint8_t red, uint8_t green, uint8_t blue);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    TintTo* clone() const override;

protected:
    TintTo(float duration, const Color3B& color) : ActionInterval(duration), to_(color) {}

    Color3B to_;
    Color3B from_;
};

} // namespace engine
