#pragma once

#include "skeleton/ColorTransform.h"

#include <string>

namespace skeleton {

enum class BlendMode { Normal, Add, Multiply, Screen };

/// A slot as authored: where a bone's displays are drawn. Immutable once parsed.
struct SlotData {
    std::string name;
    /// Index in the armature's bone list.
    int bone = 0;
    /// Display shown at setup; -1 shows nothing.
    int displayIndex = 0;
    ColorTransform color;
    BlendMode blendMode = BlendMode::Normal;
    /// Draw order: lower first; equal z keeps the order of the file.
    int zOrder = 0;
};

} // namespace skeleton
