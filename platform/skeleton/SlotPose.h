#pragma once

#include "engine/math/AffineTransform.h"

#include <cstdint>

namespace engine {
class Node;
}

namespace skeleton {

class Armature;
class Bone;
struct BonePose;

/// What an armature's frame walk and its node's draw read of one slot: kept by the armature in one array in draw
/// order (parallel to `Armature::getSlots()`), so that a frame reads slots one after the other instead of
/// following a pointer to each. The slot writes its entry whenever its bone, shown entry or visibility change; a
/// slot outside an armature keeps an entry of its own. Engine thread only.
struct SlotPose {
    Bone* bone = nullptr;
    /// The bone's pose entry (null without a bone).
    const BonePose* bonePose = nullptr;
    /// The shown entry's authored placement on the bone; null when it has none.
    const engine::AffineTransform* placement = nullptr;
    /// The shown entry's node and child armature (null when empty); the slot retains them.
    engine::Node* display = nullptr;
    Armature* childArmature = nullptr;
    /// Unique over all slots and new whenever the shown entry or its parts change, so that a cache of a slot's
    /// display that compares it never mistakes another slot or a new node at the same address for the old one.
    uint64_t displaySerial = 0;
    /// Display to armature space (see `Slot::getWorldTransform`).
    engine::AffineTransform world;
    /// The slot's display index (see `Slot::getDisplayIndex`).
    int displayIndex = -1;
    bool visible = true;
    bool hasShown = false;
    /// The bone's visibility, kept here by the armature so that a draw need not read the bone.
    bool boneVisible = false;
};

} // namespace skeleton
