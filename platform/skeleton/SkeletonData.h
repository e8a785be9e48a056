#pragma once

#include "skeleton/ArmatureData.h"
#include "skeleton/KeyStore.h"

#include <string>
#include <vector>

namespace skeleton {

/// A parsed skeleton file: its armatures and the frame rate their movements are written in. Immutable once
/// parsed and shared (`std::shared_ptr<const SkeletonData>`) by the factory and every armature built from it.
/// Reading it is safe from any thread.
struct SkeletonData {
    std::string name;
    /// Frames per second of every movement's keys.
    float frameRate = 24.0f;
    std::vector<ArmatureData> armatures;
    /// The keys of every movement's tracks.
    KeyStore keys;

    const ArmatureData* getArmature(const std::string& armatureName) const;
};

} // namespace skeleton
