#pragma once

#include "skeleton/TextureAtlasData.h"

#include <cstddef>
#include <memory>
#include <string>

namespace skeleton {

/// Parses a texture atlas in the common sub-texture XML form (see docs/skeleton-format.md):
/// `<TextureAtlas imagePath=".." [name width height format scale]>` holding
/// `<SubTexture name x y width height [frameX frameY frameWidth frameHeight rotated]/>`.
/// Returns the whole atlas, or null with a log line for malformed XML or a wrong root. A bad region (missing or
/// non-positive size, negative position, outside the stated image size, a repeated name) is left out with a log
/// line naming `fileName` and the region; the rest is kept. Pure: any thread.
std::shared_ptr<const TextureAtlasData> parseTextureAtlas(const char* data, size_t size, const std::string& fileName);

} // namespace skeleton
