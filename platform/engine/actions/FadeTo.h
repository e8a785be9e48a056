#pragma once

#include "engine/actions/ActionInterval.h"

#include <cstdint>

namespace engine {

/// Changes the target's own opacity (0..255) to `opacity` over `duration` seconds, from its value at the start;
/// ends exactly on it. No reverse. Autoreleased.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    FadeTo* clone() const override;

protected:
    FadeTo(float duration, uint8_t opacity) : ActionInterval(duration), to_(opacity) {}

    uint8_t to_;
    uint8_t from_ = 255;
};

/// Fades the target to full opacity. Reverse: a FadeOut. Autoreleased.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    FadeIn* clone() const override;
    FadeTo* reverse() const override;

protected:
    explicit FadeIn(float duration) : FadeTo(duration, 255) {}
};

/// Fades the target to zero opacity. Reverse: a FadeIn. Autoreleased.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    FadeOut* clone() const override;
    FadeTo* reverse() const override;

protected:
    explicit FadeOut(float duration) : FadeTo(duration, 0) {}
};

} // namespace engine
