#pragma once

// The synthetic character the skeletal and legacy benchmarks draw: 40 bones in a tree (bone i hangs from bone
// (i - 1) / 2), a 16×16 picture on each out of eight in one 128×16 texture, and four looping movements that turn,
// move and scale every bone and switch two pictures half way. Main thread only (the texture goes into the
// director's cache).

#include "skeleton/TextureAtlasData.h"

#include <memory>
#include <ostream>
#include <string>

namespace engine {
class Texture2D;
}

namespace bench {

constexpr int kFortyBones = 40;
constexpr int kFortyBonePictures = 8;
constexpr int kFortyBoneMovements = 4;

/// Frames of movement `movement` ("m0" to "m3").
int fortyBoneDuration(int movement);
/// Whether bone `bone` switches its picture half way through every movement.
bool fortyBoneSwitches(int bone);
/// The name of bone `bone` and, but for the root, its parent and setup placement, as XML attributes (with a
/// leading space); the same in both engines' formats.
void writeFortyBoneSetup(std::ostream& xml, int bone);

/// The character in the skeletal runtime's format ("c40", pictures "p0" to "p7").
std::string fortyBoneSkeleton();

/// The skeletal runtime's atlas of the eight pictures in "c40.png". Inline, so that only the benchmarks that link
/// the skeletal runtime need it.
inline std::shared_ptr<skeleton::TextureAtlasData> fortyBoneAtlas() {
    auto atlas = std::make_shared<skeleton::TextureAtlasData>();
    atlas->name = "c40";
    atlas->imagePath = "c40.png";
    atlas->imageWidth = 128;
    atlas->imageHeight = 16;
    for (int i = 0; i < kFortyBonePictures; ++i) {
        skeleton::TextureRegion region;
        region.name = "p" + std::to_string(i);
        region.x = 16 * i;
        region.width = 16;
        region.height = 16;
        atlas->regionIndex.insert(region.name, atlas->regions.size());
        atlas->regions.push_back(region);
    }
    return atlas;
}

/// The pictures' texture, added to the director's texture cache as "c40.png" (owned by the cache).
engine::Texture2D* addFortyBoneTexture();

} // namespace bench
