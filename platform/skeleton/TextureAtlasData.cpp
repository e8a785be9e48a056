#include "skeleton/TextureAtlasData.h"

namespace skeleton {

const TextureRegion* TextureAtlasData::getRegion(const std::string& regionName) const {
    const auto it = regionIndex.find(regionName);
    return it == regionIndex.end() ? nullptr : &regions[it->second];
}

} // namespace skeleton
