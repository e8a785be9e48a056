/*
 * Finds authored items by exact name with linear scans, so a repeated name yields its first entry.
 * The index finders give -1 for a miss, which the pointer getters turn into null. Those pointers
 * lead into the data's own vectors and hold only while the vectors are unchanged.
 */
#include "skeleton/ArmatureData.h"
#include "skeleton/SkeletonData.h"

namespace skeleton {

namespace {

template <typename T> int findByName(const std::vector<T>& items, const std::string& name) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

int ArmatureData::findBone(const std::string& boneName) const {
    return findByName(bones, boneName);
}
int ArmatureData::findSlot(const std::string& slotName) const {
    return findByName(slots, slotName);
}
int ArmatureData::findAnimation(const std::string& animationName) const {
    return findByName(animations, animationName);
}

const AnimationData* ArmatureData::getAnimation(const std::string& animationName) const {
    const int index = findAnimation(animationName);
    return index < 0 ? nullptr : &animations[static_cast<size_t>(index)];
}

const SkinData* ArmatureData::getSkin(const std::string& skinName) const {
    // An unknown non-empty name gives null; it does not fall back to the default skin.
    if (!skinName.empty()) {
        const int index = findByName(skins, skinName);
        return index < 0 ? nullptr : &skins[static_cast<size_t>(index)];
    }
    // Order decides between the two spellings: with skins "red", "default" and "", the second is
    // returned.
    for (const SkinData& skin : skins) {
        if (skin.name.empty() || skin.name == "default") {
            return &skin;
        }
    }
    return skins.empty() ? nullptr : &skins.front();
}

// Matches the stored slot index, not the position in `slots`, so entries may be sparse and in any
// order.
const std::vector<DisplayData>* SkinData::getDisplays(int slotIndex) const {
    for (const SlotDisplays& entry : slots) {
        if (entry.slot == slotIndex) {
            return &entry.displays;
        }
    }
    return nullptr;
}

const ArmatureData* SkeletonData::getArmature(const std::string& armatureName) const {
    const int index = findByName(armatures, armatureName);
    return index < 0 ? nullptr : &armatures[static_cast<size_t>(index)];
}

} // namespace skeleton
