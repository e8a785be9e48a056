#pragma once

#include "armature/ArmatureData.h"

#include <cstddef>
#include <memory>
#include <string>

namespace armature {

/// Reads a legacy armature file (the XML form of docs/legacy-armature-format.md) from `size` bytes at `bytes`.
/// `origin` names the file in the log line.
///
/// Returns the whole data set, or null with one "[armature]" warning naming the file, the line and what was wrong:
/// no half-read data. Unknown elements and attributes are skipped. Any thread (it touches nothing shared).
std::shared_ptr<const ArmatureFileData> readArmatureFile(const char* bytes, size_t size, const std::string& origin);

/// Limits the reader enforces, so that outside files cannot ask for unbounded memory or work.
struct ArmatureFileLimits {
    static constexpr int MaxBones = 1024;          ///< per armature
    static constexpr int MaxDisplays = 256;        ///< per bone
    static constexpr int MaxMovements = 1024;      ///< per animation
    static constexpr int MaxFrames = 10000;        ///< per bone track
    static constexpr int MaxDuration = 1000000;    ///< frames
    static constexpr float MaxCoordinate = 1.0e6f; ///< points and degrees
    static constexpr float MaxScale = 1.0e4f;
    static constexpr size_t MaxNameLength = 1024;
};

} // namespace armature
