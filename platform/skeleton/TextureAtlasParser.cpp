#include "skeleton/TextureAtlasParser.h"

#include "engine/base/Log.h"
#include "skeleton/XmlValues.h"

#include <cstring>
#include <pugixml.hpp>

namespace skeleton {

namespace {

/// Built only for a log line.
std::string where(const XmlValues& values) {
    return values.place().str();
}

bool readRegion(const XmlValues& values, const TextureAtlasData& atlas, TextureRegion& region) {
    const char* file = values.file().c_str();
    region.name = values.text("name");
    if (region.name.empty()) {
        engine::logWarning("[skeleton] %s: %s has no name; left out", file, where(values).c_str());
        return false;
    }
    if (atlas.regionIndex.count(region.name)) {
        engine::logWarning("[skeleton] %s: %s repeats a name; left out", file, where(values).c_str());
        return false;
    }
    if (!values.has("x") || !values.has("y") || !values.has("width") || !values.has("height")) {
        engine::logWarning("[skeleton] %s: %s needs x, y, width and height; left out", file, where(values).c_str());
        return false;
    }
    region.x = values.integer("x", -1);
    region.y = values.integer("y", -1);
    region.width = values.integer("width", 0);
    region.height = values.integer("height", 0);
    if (region.x < 0 || region.y < 0 || region.width <= 0 || region.height <= 0) {
        engine::logWarning("[skeleton] %s: %s has a negative position or an empty size; left out", file,
                           where(values).c_str());
        return false;
    }
    // 64-bit sums: positions near INT_MAX must not wrap past the check.
    if ((atlas.imageWidth > 0 && static_cast<long long>(region.x) + region.width > atlas.imageWidth) ||
        (atlas.imageHeight > 0 && static_cast<long long>(region.y) + region.height > atlas.imageHeight)) {
        engine::logWarning("[skeleton] %s: %s (%d,%d %dx%d) lies outside the %dx%d image; left out", file,
                           where(values).c_str(), region.x, region.y, region.width, region.height, atlas.imageWidth,
                           atlas.imageHeight);
        return false;
    }
    region.rotated = values.flag("rotated", false);
    region.frameX = values.integer("frameX", 0);
    region.frameY = values.integer("frameY", 0);
    region.frameWidth = values.integer("frameWidth", region.rotated ? region.height : region.width);
    region.frameHeight = values.integer("frameHeight", region.rotated ? region.width : region.height);
    if (region.frameWidth <= 0 || region.frameHeight <= 0) {
        engine::logWarning("[skeleton] %s: %s has an empty frame size; left out", file, where(values).c_str());
        return false;
    }
    return true;
}

} // namespace

std::shared_ptr<const TextureAtlasData> parseTextureAtlas(const char* data, size_t size, const std::string& fileName) {
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(data, size);
    if (!result) {
        engine::logWarning("[skeleton] %s: not an atlas: %s at byte %td", fileName.c_str(), result.description(),
                           result.offset);
        return nullptr;
    }
    const pugi::xml_node root = document.child("TextureAtlas");
    if (!root) {
        engine::logWarning("[skeleton] %s: not an atlas: no <TextureAtlas> root", fileName.c_str());
        return nullptr;
    }
    auto atlas = std::make_shared<TextureAtlasData>();
    const Place rootPlace{nullptr, "<TextureAtlas>"};
    const XmlValues rootValues(fileName, root, rootPlace);
    atlas->name = rootValues.text("name");
    atlas->imagePath = rootValues.text("imagePath");
    atlas->imageWidth = std::max(0, rootValues.integer("width", 0));
    atlas->imageHeight = std::max(0, rootValues.integer("height", 0));
    atlas->format = rootValues.integer("format", 0);
    int index = 0;
    for (const pugi::xml_node node : root.children("SubTexture")) {
        const Place place{nullptr, "SubTexture", node.attribute("name").as_string(), index++};
        const XmlValues values(fileName, node, place);
        TextureRegion region;
        if (readRegion(values, *atlas, region)) {
            atlas->regionIndex.emplace(region.name, atlas->regions.size());
            atlas->regions.push_back(std::move(region));
        }
    }
    return atlas;
}

} // namespace skeleton
