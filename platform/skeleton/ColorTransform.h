#pragma once

namespace skeleton {

/// A slot's colour: each channel is shown as channel * multiplier + offset. Multipliers 0..1, offsets in 8-bit
/// channel units (-255..255).
struct ColorTransform {
    float alphaMultiplier = 1.0f;
    float redMultiplier = 1.0f;
    float greenMultiplier = 1.0f;
    float blueMultiplier = 1.0f;
    float alphaOffset = 0.0f;
    float redOffset = 0.0f;
    float greenOffset = 0.0f;
    float blueOffset = 0.0f;

    static constexpr int kChannels = 8;
    /// The eight values in declaration order (multipliers, then offsets), for timelines that blend them.
    void toArray(float* out) const;
    static ColorTransform fromArray(const float* values);
    bool operator==(const ColorTransform& c) const;
};

} // namespace skeleton
