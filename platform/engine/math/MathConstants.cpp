/*
 * Defines the shared constants declared in the maths types, plus the float-to-byte colour
 * conversion. The constants' initialisers are constant expressions, so start-up code in other
 * files can read them whatever the initialisation order.
 */
#include "engine/math/AffineTransform.h"
#include "engine/math/Color.h"
#include "engine/math/Mat4.h"

#include <cmath>

namespace engine {

const Vec2 Vec2::ZERO(0, 0);
const Vec2 Vec2::ONE(1, 1);
const Vec2 Vec2::ANCHOR_MIDDLE(0.5f, 0.5f);
const Vec2 Vec2::ANCHOR_BOTTOM_LEFT(0, 0);
const Size Size::ZERO(0, 0);
const Rect Rect::ZERO(0, 0, 0, 0);

const Color3B Color3B::WHITE(255, 255, 255), Color3B::BLACK(0, 0, 0), Color3B::RED(255, 0, 0),
    Color3B::GREEN(0, 255, 0), Color3B::BLUE(0, 0, 255), Color3B::YELLOW(255, 255, 0), Color3B::GRAY(166, 166, 166);
const Color4B Color4B::WHITE(255, 255, 255, 255), Color4B::BLACK(0, 0, 0, 255), Color4B::TRANSPARENT(0, 0, 0, 0);
const Color4F Color4F::WHITE(1, 1, 1, 1), Color4F::BLACK(0, 0, 0, 1);

// Rounding to nearest turns 0.5 into 128 (from 127.5) and brings a byte divided by 255 back to
// itself. Channels are expected in 0..1, as nothing clamps them.
Color4B::Color4B(const Color4F& c)
    : r(static_cast<uint8_t>(std::lround(c.r * 255))), g(static_cast<uint8_t>(std::lround(c.g * 255))),
      b(static_cast<uint8_t>(std::lround(c.b * 255))), a(static_cast<uint8_t>(std::lround(c.a * 255))) {}

const AffineTransform AffineTransform::IDENTITY{};
const Mat4 Mat4::IDENTITY{};

} // namespace engine
