#pragma once

#include "skeleton/SkeletonData.h"

#include <cstddef>
#include <memory>
#include <string>

namespace skeleton {

/// The longest movement accepted, in frames (about 70 minutes at 24 frames per second).
constexpr int kMaxAnimationFrames = 100000;

/// Parses a skeleton file (our XML, see docs/skeleton-format.md), multiplying every length (positions, pivots,
/// bone lengths, translation keys) by `scale`.
///
/// Returns the whole data, or null with a log line for malformed XML, a wrong root or a file without any usable
/// armature. Bad pieces are left out with a log line naming `fileName` and the place, and the rest is kept: bones
/// with a missing parent or in a parent cycle (and their descendants), slots on unknown bones, skin entries for
/// unknown slots, movements with a negative or huge duration, timelines naming unknown bones or slots, keys and
/// events outside the movement or out of order, repeated names. A display entry that cannot be read is kept as an
/// empty entry so that display indices stay as authored. Pure: any thread.
std::shared_ptr<const SkeletonData> parseSkeletonData(const char* data, size_t size, const std::string& fileName,
                                                      float scale = 1.0f);

} // namespace skeleton
