/*
 * Holds colours as plain value types that default to white, opaque where there is an alpha. Byte
 * and float channels convert by the factor 255: bytes to floats in the constructors here, floats
 * to bytes by rounding in an out-of-line one. Comparisons are exact for each channel.
 */
#pragma once

#include <cstdint>

namespace engine {

// Declared ahead because Color4B's converting constructor names it before its definition.
struct Color4F;

/// Colour with 8-bit channels, no alpha.
struct Color3B {
    uint8_t r = 255, g = 255, b = 255;
    constexpr Color3B() = default;
    constexpr Color3B(uint8_t red, uint8_t green, uint8_t blue) : r(red), g(green), b(blue) {}
    constexpr bool operator==(const Color3B& c) const { return r == c.r && g == c.g && b == c.b; }
    constexpr bool operator!=(const Color3B& c) const { return !(*this == c); }

    static const Color3B WHITE, BLACK, RED, GREEN, BLUE, YELLOW, GRAY;
};

/// Colour with 8-bit channels and alpha.
struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr Color4B() = default;
    constexpr Color4B(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) : r(red), g(green), b(blue), a(alpha) {}
    constexpr Color4B(const Color3B& c, uint8_t alpha) : r(c.r), g(c.g), b(c.b), a(alpha) {}
    // Must be asked for explicitly, as rounding to 256 steps loses precision.
    explicit Color4B(const Color4F& c);
    constexpr bool operator==(const Color4B& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    constexpr bool operator!=(const Color4B& c) const { return !(*this == c); }

    static const Color4B WHITE, BLACK, TRANSPARENT;
};

/// Colour with float channels in 0..1.
struct Color4F {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    constexpr Color4F() = default;
    constexpr Color4F(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    constexpr explicit Color4F(const Color4B& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}
    // `alpha` is already a 0..1 float and is not divided, unlike the byte channels: a red of 51
    // becomes 0.2, while an alpha of 0.5 stays 0.5.
    constexpr Color4F(const Color3B& c, float alpha) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(alpha) {}
    constexpr bool operator==(const Color4F& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    constexpr bool operator!=(const Color4F& c) const { return !(*this == c); }

    static const Color4F WHITE, BLACK;
};

} // namespace engine
