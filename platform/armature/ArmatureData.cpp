/*
 * Finds bones, movements, armatures and animations by name and eases the progress between keys.
 * The searches scan in stored order, so the first of several equal names wins, and the pointers
 * returned point into the file data and last no longer than it does.
 */
#include "armature/ArmatureData.h"

#include <cmath>

namespace armature {

int ArmatureData::findBone(const std::string& boneName) const {
    for (size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].name == boneName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int AnimationData::findMovement(const std::string& movementName) const {
    for (size_t i = 0; i < movements.size(); ++i) {
        if (movements[i].name == movementName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

const ArmatureData* ArmatureFileData::getArmature(const std::string& armatureName) const {
    for (const ArmatureData& data : armatures) {
        if (data.name == armatureName) {
            return &data;
        }
    }
    return nullptr;
}

const AnimationData* ArmatureFileData::getAnimation(const std::string& animationName) const {
    for (const AnimationData& data : animations) {
        if (data.name == animationName) {
            return &data;
        }
    }
    return nullptr;
}

float easeProgress(TweenType type, float p) {
    switch (type) {
    case TweenType::None:
        // Zero progress keeps the earlier key's values in full.
        return 0.0f;
    case TweenType::Linear:
        return p;
    case TweenType::QuadIn:
        return p * p;
    case TweenType::QuadOut:
        return p * (2.0f - p);
    case TweenType::QuadInOut:
        // Two parabolas that meet at 0.5: p = 0.25 gives 0.125 and p = 0.75 gives 0.875.
        return p < 0.5f ? 2.0f * p * p : 1.0f - 2.0f * (1.0f - p) * (1.0f - p);
    case TweenType::SineInOut:
        return 0.5f - 0.5f * std::cos(p * 3.14159265358979f);
    }
    return p;
}

} // namespace armature
