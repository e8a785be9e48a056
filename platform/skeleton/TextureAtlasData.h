#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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
    /// the untrimmed size, in the upright picture's axes also when `rotated`. Without trimming, frame = (0, 0)
    /// and the picture's own size.
    int frameX = 0;
    int frameY = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    /// The picture is stored turned a quarter turn clockwise.
    bool rotated = false;
};

/// An atlas's region names to their indices: an open-addressing table of hashes (`NameIndex::hash`) and indices,
/// which compares names in the regions themselves, so that it holds no string. Filled once its regions are in
/// place; a name added twice is found at its first index.
class RegionIndex {
public:
    /// Files region `index` under `name`.
    void insert(std::string_view name, size_t index);
    /// Room for `count` names without regrowing.
    void reserve(size_t count);
    /// The index of the region named `name` (whose hash is `hash`) in `regions`, or -1.
    int find(const std::vector<TextureRegion>& regions, std::string_view name, size_t hash) const;

private:
    struct Entry {
        uint32_t tag = 0;   ///< the hash's low bits
        int32_t index = -1; ///< -1: empty
    };
    void grow(size_t slots);
    /// Puts `entry` in the first free slot from its hash on (there is one: the table is at most half full).
    void place(const Entry& entry);

    std::vector<Entry> entries_;
    size_t count_ = 0;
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
    /// Image pixels per point as the file states it (a picture packed at half size says 0.5): region sizes
    /// divided by it are points. 0 when not stated; the engine's content scale factor applies then.
    float scale = 0.0f;
    std::vector<TextureRegion> regions;
    RegionIndex regionIndex;

    /// The named region, or null.
    const TextureRegion* getRegion(const std::string& regionName) const;
    /// The same for a name whose `NameIndex::hash` is known (one hash for a search through several atlases).
    const TextureRegion* getRegion(std::string_view regionName, size_t hash) const;
};

} // namespace skeleton
