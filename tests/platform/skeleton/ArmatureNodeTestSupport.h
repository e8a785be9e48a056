#pragma once

// Shared set-up of the armature node and engine factory tests: the runtime's "hero" fixture loaded into an engine
// factory, with a generated picture for its atlas (every region a flat colour with a darker frame, so that
// rotation, trimming and placement show in screenshots).

#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "skeleton/EngineFactory.h"
#include "skeleton/SkeletonParser.h"
#include "skeleton/TextureAtlasParser.h"

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace armnode_test {

inline std::string heroFixture(const std::string& name) {
    return std::string(PELORIN_SOURCE_DIR) + "/tests/data/skeleton/" + name;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// `atlas`'s picture: each region filled with its own colour and framed by a darker line.
inline engine::Image makeAtlasPicture(const skeleton::TextureAtlasData& atlas) {
    static const uint8_t kColours[][3] = {{230, 90, 60},   {80, 170, 230},  {250, 200, 70}, {120, 210, 110},
                                          {200, 110, 220}, {240, 240, 240}, {60, 60, 200},  {250, 140, 170}};
    const int width = atlas.imageWidth > 0 ? atlas.imageWidth : 256;
    const int height = atlas.imageHeight > 0 ? atlas.imageHeight : 256;
    std::vector<uint8_t> rgba(static_cast<size_t>(width * height * 4), 0);
    for (size_t r = 0; r < atlas.regions.size(); ++r) {
        const skeleton::TextureRegion& region = atlas.regions[r];
        const uint8_t* colour = kColours[r % (sizeof(kColours) / sizeof(kColours[0]))];
        for (int y = region.y; y < region.y + region.height && y < height; ++y) {
            for (int x = region.x; x < region.x + region.width && x < width; ++x) {
                const bool edge = x == region.x || y == region.y || x == region.x + region.width - 1 ||
                                  y == region.y + region.height - 1;
                // A notch in the stored top-left corner shows which way a picture is turned.
                const bool notch = x < region.x + 4 && y < region.y + 4;
                uint8_t* p = &rgba[static_cast<size_t>((y * width + x) * 4)];
                for (int c = 0; c < 3; ++c) {
                    p[c] = notch ? 20 : edge ? static_cast<uint8_t>(colour[c] / 2) : colour[c];
                }
                p[3] = 255;
            }
        }
    }
    engine::Image image;
    image.initWithRawData(rgba.data(), width, height, true);
    return image;
}

/// The regions of `atlas` named in `names` (all when empty), as an atlas of their own with picture `imagePath`.
inline std::shared_ptr<skeleton::TextureAtlasData>
subAtlas(const skeleton::TextureAtlasData& atlas, const std::set<std::string>& names, const std::string& imagePath) {
    auto part = std::make_shared<skeleton::TextureAtlasData>();
    part->name = imagePath;
    part->imagePath = imagePath;
    part->imageWidth = atlas.imageWidth;
    part->imageHeight = atlas.imageHeight;
    for (const skeleton::TextureRegion& region : atlas.regions) {
        if (names.empty() || names.count(region.name)) {
            part->regionIndex.insert(region.name, part->regions.size());
            part->regions.push_back(region);
        }
    }
    return part;
}

/// Puts `image` into the director's texture cache under `key`, with nearest filtering.
inline void cacheTexture(const engine::Image& image, const std::string& key) {
    engine::Texture2D* texture = engine::Director::getInstance()->getTextureCache()->addImage(image, key);
    texture->setAliasTexParameters();
}

inline std::shared_ptr<const skeleton::TextureAtlasData> parseHeroAtlas() {
    const std::string xml = readFile(heroFixture("hero_atlas.xml"));
    return skeleton::parseTextureAtlas(xml.data(), xml.size(), "hero_atlas.xml");
}

/// A factory with the hero skeleton. With `pages` 1 the hero atlas is loaded from its file (its picture generated
/// into the texture cache under the path the factory resolves); with 2 its regions are split over two atlases of
/// two pictures: the body and arm on the first, the rest on the second.
inline std::unique_ptr<skeleton::EngineFactory> makeHeroFactory(int pages = 1) {
    auto factory = std::make_unique<skeleton::EngineFactory>();
    factory->loadSkeletonData(heroFixture("hero.xml"), "hero");
    if (pages == 1) {
        auto atlas = factory->loadTextureAtlas(heroFixture("hero_atlas.xml"), "hero");
        cacheTexture(makeAtlasPicture(*atlas), factory->getTextureAtlasImagePath("hero"));
        return factory;
    }
    const auto atlas = parseHeroAtlas();
    const engine::Image picture = makeAtlasPicture(*atlas);
    factory->addTextureAtlas(subAtlas(*atlas, {"body", "arm"}, "page1.png"), "page1");
    factory->addTextureAtlas(
        subAtlas(*atlas, {"head", "head_blink", "head_party", "mouth_closed", "mouth_open", "blade"}, "page2.png"),
        "page2");
    cacheTexture(picture, "page1.png");
    cacheTexture(picture, "page2.png");
    return factory;
}

} // namespace armnode_test
