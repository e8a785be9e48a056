/*
 * Turns the XML text of a texture atlas into a shared, read-only TextureAtlasData.
 * parseTextureAtlas sets up a reader and a log and hands readAtlas to readDocument; readAtlas
 * takes the root's attributes first, since the image size they give bounds the regions, then walks
 * the child elements. readRegion fills and checks one region at a time, and a rejected one costs a
 * log line, not the atlas. The name lookup is built last, over the finished region list.
 */
#include "skeleton/TextureAtlasParser.h"

#include "engine/base/Log.h"
#include "skeleton/NameIndex.h"
#include "skeleton/XmlPullReader.h"
#include "skeleton/XmlValues.h"

#include <algorithm>

namespace skeleton {

namespace {

constexpr float kMinScale = 0.01f;
constexpr float kMaxScale = 100.0f;

// On false, `region` may be half filled and must be dropped. `names` holds just the regions
// accepted so far, so a rejected entry does not block a later valid one of the same name.
bool readRegion(const XmlValues& values, const TextureAtlasData& atlas, const NameIndex& names, TextureRegion& region) {
    ParseLog& log = values.log();
    const auto place = [&values] { return values.place().str(); }; // built only for a log line
    region.name = values.text(Attr::name);
    if (region.name.empty()) {
        log.line("%s has no name; left out", place().c_str());
        return false;
    }
    if (names.find(values.text(Attr::name)) >= 0) {
        log.line("%s repeats a name; left out", place().c_str());
        return false;
    }
    if (!values.has(Attr::x) || !values.has(Attr::y) || !values.has(Attr::width) || !values.has(Attr::height)) {
        log.line("%s needs x, y, width and height; left out", place().c_str());
        return false;
    }
    // The fallbacks -1 and 0 fail the range check below, so a value that ends up as its fallback
    // is rejected too.
    region.x = values.integer(Attr::x, -1);
    region.y = values.integer(Attr::y, -1);
    region.width = values.integer(Attr::width, 0);
    region.height = values.integer(Attr::height, 0);
    if (region.x < 0 || region.y < 0 || region.width <= 0 || region.height <= 0) {
        log.line("%s has a negative position or an empty size; left out", place().c_str());
        return false;
    }
    // 64-bit sums: positions near INT_MAX must not wrap past the check.
    if ((atlas.imageWidth > 0 && static_cast<long long>(region.x) + region.width > atlas.imageWidth) ||
        (atlas.imageHeight > 0 && static_cast<long long>(region.y) + region.height > atlas.imageHeight)) {
        // With an image width of 1024, x 1000 and width 100 reach 1100 and are left out. An image
        // size of 0 means not stated and skips the check on that axis.
        log.line("%s (%d,%d %dx%d) lies outside the %dx%d image; left out", place().c_str(), region.x, region.y,
                 region.width, region.height, atlas.imageWidth, atlas.imageHeight);
        return false;
    }
    region.rotated = values.flag(Attr::rotated, false);
    region.frameX = values.integer(Attr::frameX, 0);
    region.frameY = values.integer(Attr::frameY, 0);
    // The frame is in upright axes, so a turned region swaps its stored sides: 30x50 stored gives
    // a default frame of 50x30.
    region.frameWidth = values.integer(Attr::frameWidth, region.rotated ? region.height : region.width);
    region.frameHeight = values.integer(Attr::frameHeight, region.rotated ? region.width : region.height);
    if (region.frameWidth <= 0 || region.frameHeight <= 0) {
        log.line("%s has an empty frame size; left out", place().c_str());
        return false;
    }
    return true;
}

/// Reads the <TextureAtlas> element the reader has just entered, to its end.
std::shared_ptr<TextureAtlasData> readAtlas(XmlPullReader& reader, ParseLog& log) {
    auto atlas = std::make_shared<TextureAtlasData>();
    const Place rootPlace(nullptr, "<TextureAtlas>");
    {
        const XmlValues values(reader, log, rootPlace);
        atlas->name = values.text(Attr::name);
        atlas->imagePath = values.text(Attr::imagePath);
        // A negative size becomes 0, the same as not stated.
        atlas->imageWidth = std::max(0, values.integer(Attr::width, 0));
        atlas->imageHeight = std::max(0, values.integer(Attr::height, 0));
        atlas->format = values.integer(Attr::format, 0);
        // A scale far from any real one would only blow sizes up or crush them to nothing.
        const size_t logged = log.size();
        const float scale = values.number(Attr::scale, 0.0f);
        if (scale >= kMinScale && scale <= kMaxScale) {
            atlas->scale = scale;
        } else if (values.has(Attr::scale) && log.size() == logged) {
            // Reached only if reading the number logged nothing, so one bad value is not reported
            // twice. `scale` stays 0.
            log.line("%s: scale=\"%.*s\" is outside %g..%g; the content scale factor applies instead",
                     rootPlace.str().c_str(), static_cast<int>(values.text(Attr::scale).size()),
                     values.text(Attr::scale).data(), static_cast<double>(kMinScale), static_cast<double>(kMaxScale));
        }
    }
    NameIndex names; // views into the file, so that the map below is filled once, at its final size
    int index = 0;
    while (reader.nextChild()) {
        if (!textIs(reader.name(), "SubTexture")) {
            reader.skipElement();
            continue;
        }
        // Counts rejected SubTextures too, so it can run ahead of the region index: if the second
        // of three is left out, the third has 2 here but region index 1.
        Place place(nullptr, "SubTexture", std::string_view(), index++);
        const XmlValues values(reader, log, place);
        place.name = values.text(Attr::name);
        reader.skipElement();
        TextureRegion region;
        if (readRegion(values, *atlas, names, region)) {
            // Taken before the push, size() is the index the region is about to get.
            names.insert(place.name, static_cast<int>(atlas->regions.size()));
            atlas->regions.push_back(std::move(region));
        }
    }
    atlas->regionIndex.reserve(atlas->regions.size());
    for (size_t i = 0; i < atlas->regions.size(); ++i) {
        atlas->regionIndex.insert(atlas->regions[i].name, i);
    }
    return atlas;
}

} // namespace

std::shared_ptr<const TextureAtlasData> parseTextureAtlas(const char* data, size_t size, const std::string& fileName) {
    XmlPullReader reader(data, size);
    ParseLog log(fileName);
    return readDocument<std::shared_ptr<const TextureAtlasData>>(reader, log, "TextureAtlas", "an atlas",
                                                                 [&] { return readAtlas(reader, log); });
}

} // namespace skeleton
