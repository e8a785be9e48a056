#pragma once

#include "engine/math/AffineTransform.h"

#include <climits>
#include <cstdint>

namespace engine {
class Node;
}

namespace skeleton {

struct BonePose;

/// What an armature's frame walk and its node's draw read of one slot: kept by the armature in one array in draw
/// order (parallel to `Armature::getSlots()`), so that a frame reads slots one after the other instead of
/// following a pointer to each. 64 bytes, as a crowd's poses do not stay cached between frames. The slot
/// writes its entry whenever its bone, shown entry or visibility change; a slot outside an armature keeps an entry
/// of its own. Engine thread only.
struct SlotPose {
    /// Stands for a display index that does not fit `displayIndex`.
    static constexpr int16_t kUnknownDisplayIndex = INT16_MIN;

    /// The bone's pose entry (null without a bone).
    const BonePose* bonePose = nullptr;
    /// The shown entry's authored placement on the bone; null when it has none.
    const engine::AffineTransform* placement = nullptr;
    /// The shown entry's node (null when empty); the slot retains it.
    engine::Node* display = nullptr;
    /// Unique over all slots and new whenever the shown entry or its parts change, so that a cache of a slot's
    /// display that compares it never mistakes another slot or a new node at the same address for the old one.
    uint64_t displaySerial = 0;
    /// Display to armature space (see `Slot::getWorldTransform`).
    engine::AffineTransform world;
    /// The slot's display index (see `Slot::getDisplayIndex`), or kUnknownDisplayIndex when it does not fit.
    int16_t displayIndex = -1;
    bool visible = true;
    bool hasShown = false;
    /// The bone's visibility, kept here by the armature so that a draw need not read the bone.
    bool boneVisible = false;
    /// The shown entry has a child armature (`Slot::getChildArmature`).
    bool hasChildArmature = false;
};
static_assert(sizeof(SlotPose) <= 64, "a slot pose fits a cache line");

} // namespace skeleton
