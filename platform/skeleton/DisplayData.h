#pragma once

#include "engine/math/AffineTransform.h"
#include "engine/math/Vec2.h"
#include "skeleton/Transform.h"

#include <string>

namespace skeleton {

enum class DisplayKind {
    Image,    ///< a picture named `name` (an atlas region or sprite frame name)
    Armature, ///< a child armature named `name`, from the same skeleton data
    Node,     ///< an engine node attached at run time; nothing is built for it
};

/// One entry of a slot's display list in a skin. Immutable once parsed.
struct DisplayData {
    DisplayKind kind = DisplayKind::Image;
    std::string name;
    /// Image pivot in points from the image's top-left corner, x right, y down (the sprite is anchored at
    /// (pivot.x / width, 1 - pivot.y / height)).
    engine::Vec2 pivot;
    /// Placement relative to the slot's bone.
    Transform transform;
    /// `transform` as a matrix, computed when parsed.
    engine::AffineTransform matrix;
};

} // namespace skeleton
