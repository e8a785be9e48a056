#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace skeleton {

/// One picture in an atlas image. Pixels of the image, origin at its top-left corner, y down.
struct TextureRegion {
    std::string name;
    /// The area the picture occupies in the image as stored (turned, when `rotated`).
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    /// Trimming: where the stored area sits inside the untrimmed picture (frameX, frameY are usually <= 0) and
    /// the untrimmed size. Without trimming, frame = (0, 0) and the picture's own size.
    int frameX = 0;
    int frameY = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    /// The picture is stored turned a quarter turn clockwise.
    bool rotated = false;
};

/// A parsed texture atlas (the common sub-texture XML form). Immutable once parsed and shared
/// (`std::shared_ptr<const TextureAtlasData>`); reading it is safe from any thread.
struct TextureAtlasData {
    std::string name;
    /// As written in the file (relative to the atlas file's folder, usually).
    std::string imagePath;
    /// Image size in pixels when the file states it, else 0.
    int imageWidth = 0;
    int imageHeight = 0;
    /// Pixel format code as written (0 when absent): 1 RGBA8888, 2 BGRA8888, 3 RGBA4444, 4 RGB888, 5 RGB565,
    /// 6 RGB5A1; the loader that makes the texture decides what it means.
    int format = 0;
    std::vector<TextureRegion> regions;
    std::unordered_map<std::string, size_t> regionIndex;

    /// The named region, or null.
    const TextureRegion* getRegion(const std::string& regionName) const;
};

} // namespace skeleton
