#pragma once

#include "skeleton/Transform.h"

#include <string>

namespace skeleton {

/// A bone as authored. Immutable once parsed.
struct BoneData {
    std::string name;
    /// Index of the parent in the armature's bone list (always before this bone), -1 for a root.
    int parent = -1;
    /// Setup pose relative to the parent, in points and degrees.
    Transform transform;
    /// When false, the parent's rotation and skew (or scale) are left out of this bone's axes; its origin still
    /// follows the parent fully.
    bool inheritRotation = true;
    bool inheritScale = true;
    /// Length in points (for tools and debugging; playback does not use it).
    float length = 0.0f;
};

} // namespace skeleton
