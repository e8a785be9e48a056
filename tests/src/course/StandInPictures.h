#pragma once

// Pictures of a chosen size and colour written into a test's package, for screens whose content pack pictures
// are not part of the repository.

#include "engine/math/Color.h"
#include "engine/render/Image.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace coursetest {

/// Writes a `width` × `height` PNG of one opaque colour at `path`, making its folders. False when it cannot.
inline bool writeStandInPicture(const std::string& path, int width, int height, const engine::Color4B& color) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = color.r;
        rgba[i + 1] = color.g;
        rgba[i + 2] = color.b;
        rgba[i + 3] = color.a;
    }
    engine::Image image;
    return image.initWithRawData(rgba.data(), width, height, false) && image.saveToPNG(path);
}

} // namespace coursetest
