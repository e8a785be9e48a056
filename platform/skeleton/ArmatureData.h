#pragma once

#include "skeleton/AnimationData.h"
#include "skeleton/BoneData.h"
#include "skeleton/SkinData.h"
#include "skeleton/SlotData.h"

#include <string>
#include <vector>

namespace skeleton {

/// An armature as authored. Immutable once parsed; armatures built from it point into it.
struct ArmatureData {
    std::string name;
    /// Every bone comes after its parent.
    std::vector<BoneData> bones;
    /// In the order of the file; instances draw them by z-order.
    std::vector<SlotData> slots;
    std::vector<SkinData> skins;
    /// In the order of the file (movement indices count in this order).
    std::vector<AnimationData> animations;

    /// Index of the named item, -1 when absent.
    int findBone(const std::string& boneName) const;
    int findSlot(const std::string& slotName) const;
    int findAnimation(const std::string& animationName) const;
    const AnimationData* getAnimation(const std::string& animationName) const;
    /// The named skin; for an empty name the skin named "default" or "", else the first. Null when none fits.
    const SkinData* getSkin(const std::string& skinName) const;
};

} // namespace skeleton
