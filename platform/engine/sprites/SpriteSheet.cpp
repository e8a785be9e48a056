/*
 * Turns a sprite sheet's dictionary into a name-sorted list of frames in pixels.
 * SpriteSheet::parse settles the format, then hands each entry to readFrame, which reads that
 * format's keys through small helpers, checks the numbers and brings the formats to one
 * SpriteFrameInfo layout. A bad frame is logged and dropped while the rest go on; an unknown
 * format or a missing frames dictionary fails the sheet. Texture bounds are left to
 * rejectFramesOutside, a second step for when the texture's size is known.
 */
#include "engine/sprites/SpriteSheet.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine {

namespace {

/// Reads exactly `count` numbers separated by braces, commas and blanks.
bool parseNumbers(const std::string& text, float* out, int count) {
    const char* p = text.c_str();
    int found = 0;
    while (*p != '\0') {
        char c = *p;
        if (c == '{' || c == '}' || c == ',' || c == ' ' || c == '\t') {
            ++p;
            continue;
        }
        // Checked before the write, so a surplus number fails the text instead of running past the
        // end of out.
        if (found == count) {
            return false;
        }
        char* end = nullptr;
        float value = std::strtof(p, &end);
        // An unmoved end means no number starts here. The finite test is needed because strtof
        // also accepts "inf" and "nan" and turns "1e999" into infinity.
        if (end == p || !std::isfinite(value)) {
            return false;
        }
        out[found++] = value;
        p = end;
    }
    // Too few numbers fail too, an empty text included; out may then be partly filled, so callers
    // use it only after true.
    return found == count;
}

// A missing key reads as Value::Null, so callers treat absent and null entries alike. The result
// refers into the map and must not outlive it.
const Value& member(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

bool readNumber(const ValueMap& map, const char* key, float& out, bool required) {
    const Value& value = member(map, key);
    if (value.isNull()) {
        // An absent number becomes 0 and fails only when required; one that is present but of a
        // wrong type fails even when optional.
        out = 0.0f;
        return !required;
    }
    if (!value.isNumber() && value.getType() != Value::Type::String) {
        return false;
    }
    out = value.asFloat();
    return std::isfinite(out);
}

bool readGeometry(const ValueMap& map, const char* key, int count, float* out, bool required) {
    const Value& value = member(map, key);
    if (value.isNull()) {
        std::fill(out, out + count, 0.0f);
        return !required;
    }
    return value.getType() == Value::Type::String && parseNumbers(value.asString(), out, count);
}

/// Fills `info` from one frame dictionary; what is wrong with it (for the log line) when it cannot.
const char* readFrame(const ValueMap& frame, int format, SpriteFrameInfo& info) {
    // The returned texts are literals that complete the log sentence in parse, after the frame's
    // name; null means success.
    const char* malformed = "has missing or malformed geometry";
    float rect[4] = {};
    float offset[2] = {};
    float source[2] = {};
    switch (format) {
    case 0:
        if (!readNumber(frame, "x", rect[0], true) || !readNumber(frame, "y", rect[1], true) ||
            !readNumber(frame, "width", rect[2], true) || !readNumber(frame, "height", rect[3], true) ||
            !readNumber(frame, "offsetX", offset[0], false) || !readNumber(frame, "offsetY", offset[1], false) ||
            !readNumber(frame, "originalWidth", source[0], false) ||
            !readNumber(frame, "originalHeight", source[1], false)) {
            return malformed;
        }
        // Only the magnitude of an original size counts here: -64 is read as 64.
        source[0] = std::fabs(source[0]);
        source[1] = std::fabs(source[1]);
        break;
    case 1:
    case 2:
        if (!readGeometry(frame, "frame", 4, rect, true) || !readGeometry(frame, "offset", 2, offset, false) ||
            !readGeometry(frame, "sourceSize", 2, source, false)) {
            return malformed;
        }
        // Format 1 shares this branch but stays unrotated even if its entry has a "rotated" key.
        info.rotated = format == 2 && member(frame, "rotated").asBool();
        break;
    case 3: {
        float size[2] = {};
        if (!readGeometry(frame, "textureRect", 4, rect, true) ||
            !readGeometry(frame, "spriteOffset", 2, offset, false) ||
            !readGeometry(frame, "spriteSourceSize", 2, source, false) ||
            !readGeometry(frame, "spriteSize", 2, size, false)) {
            return malformed;
        }
        info.rotated = member(frame, "textureRotated").asBool();
        // "spriteSize" is the picture's own size; a rotated frame's rectangle may give it as stored (turned).
        if (!member(frame, "spriteSize").isNull()) {
            // With a sprite size of 30 by 50, a rectangle of 30 by 50 matches, and one of 50 by 30
            // matches only if the frame is rotated.
            bool same = rect[2] == size[0] && rect[3] == size[1];
            bool turned = info.rotated && rect[2] == size[1] && rect[3] == size[0];
            if (!same && !turned) {
                return "has a rectangle of another size than its sprite size";
            }
            // From here on the rectangle holds the unrotated size whichever way the sheet wrote
            // it, so later code can swap the sides exactly once.
            rect[2] = size[0];
            rect[3] = size[1];
        }
        // The trimmed picture must fit inside its source picture where the offset puts it; a rounded offset may
        // stray half a pixel.
        if (source[0] > 0.0f && source[1] > 0.0f &&
            (rect[2] > source[0] || rect[3] > source[1] || std::fabs(offset[0]) > (source[0] - rect[2]) / 2.0f + 0.5f ||
             std::fabs(offset[1]) > (source[1] - rect[3]) / 2.0f + 0.5f)) {
            // A source width of 100 and a picture width of 60 leave 20 on each side, so a
            // horizontal offset of 20.5 passes and 21 ends here.
            return "does not fit inside its source size";
        }
        for (const Value& alias : member(frame, "aliases").asValueVector()) {
            // An alias that is empty or not a string is dropped without rejecting the frame.
            if (alias.getType() == Value::Type::String && !alias.asString().empty()) {
                info.aliases.push_back(alias.asString());
            }
        }
        break;
    }
    default:
        return malformed;
    }
    // Applies to all formats. Position 0 is valid; rejecting negative positions here lets
    // rejectFramesOutside test just the right and bottom edges.
    if (rect[0] < 0.0f || rect[1] < 0.0f || rect[2] <= 0.0f || rect[3] <= 0.0f) {
        return "has a negative position or an empty size";
    }
    info.rect = Rect(rect[0], rect[1], rect[2], rect[3]);
    info.offset = Vec2(offset[0], offset[1]);
    // A missing source size means the picture was not trimmed.
    info.originalSize = source[0] > 0.0f && source[1] > 0.0f ? Size(source[0], source[1]) : info.rect.size;
    return nullptr;
}

} // namespace

bool SpriteSheet::parsePoint(const std::string& text, Vec2& point) {
    float v[2];
    // The output is assigned only after a successful parse, so a failed call leaves the caller's
    // value as it was. parseSize and parseRect do the same.
    if (!parseNumbers(text, v, 2)) {
        return false;
    }
    point = Vec2(v[0], v[1]);
    return true;
}

bool SpriteSheet::parseSize(const std::string& text, Size& size) {
    float v[2];
    if (!parseNumbers(text, v, 2)) {
        return false;
    }
    size = Size(v[0], v[1]);
    return true;
}

bool SpriteSheet::parseRect(const std::string& text, Rect& rect) {
    float v[4];
    if (!parseNumbers(text, v, 4)) {
        return false;
    }
    rect = Rect(v[0], v[1], v[2], v[3]);
    return true;
}

bool SpriteSheet::parse(const ValueMap& dict, const std::string& origin, SpriteSheet& sheet) {
    // Clears whatever a reused sheet held, so the failing returns below leave no old frames
    // behind.
    sheet = SpriteSheet();
    const ValueMap& metadata = member(dict, "metadata").asValueMap();
    const Value& format = member(metadata, "format");
    // A sheet without a stated format is read as format 0.
    sheet.format = format.isNull() ? 0 : format.asInt();
    if (sheet.format < 0 || sheet.format > 3) {
        logWarning("[sprites] %s: unsupported sprite sheet format %d", origin.c_str(), sheet.format);
        sheet.format = 0;
        return false;
    }
    const Value& frames = member(dict, "frames");
    if (frames.getType() != Value::Type::Map) {
        logWarning("[sprites] %s: no \"frames\" dictionary", origin.c_str());
        return false;
    }
    std::string texture = member(metadata, "realTextureFileName").asString();
    if (texture.empty()) {
        texture = member(metadata, "textureFileName").asString();
    }
    sheet.textureFileName = texture;
    // The stated size is optional: an absent or malformed one becomes zero and parsing goes on.
    if (!parseSize(member(metadata, "size").asString(), sheet.textureSize)) {
        sheet.textureSize = Size();
    }

    for (const auto& [name, value] : frames.asValueMap()) {
        SpriteFrameInfo info;
        info.name = name;
        const char* wrong = value.getType() == Value::Type::Map ? readFrame(value.asValueMap(), sheet.format, info)
                                                                : "is not a dictionary";
        if (wrong != nullptr) {
            logWarning("[sprites] %s: frame \"%s\" %s; skipped", origin.c_str(), name.c_str(), wrong);
            // Skipping a frame does not fail the sheet; parse returns true even when no frame is
            // left.
            continue;
        }
        sheet.frames.push_back(std::move(info));
    }
    // Makes the order independent of how the dictionary iterates.
    std::sort(sheet.frames.begin(), sheet.frames.end(),
              [](const SpriteFrameInfo& a, const SpriteFrameInfo& b) { return a.name < b.name; });
    return true;
}

size_t SpriteSheet::rejectFramesOutside(const Size& texturePixels, const std::string& origin) {
    auto outside = [&](const SpriteFrameInfo& info) {
        // A rotated 30 by 50 picture at x 80 reaches 80 + 50 = 130 and is rejected on a texture
        // 128 wide, though its unrotated width would fit.
        float w = info.rotated ? info.rect.size.height : info.rect.size.width;
        float h = info.rotated ? info.rect.size.width : info.rect.size.height;
        // A region that ends exactly on the texture's edge counts as inside.
        if (info.rect.getMinX() + w <= texturePixels.width && info.rect.getMinY() + h <= texturePixels.height) {
            return false;
        }
        logWarning("[sprites] %s: frame \"%s\" (%g,%g %gx%g%s) lies outside its %gx%g texture; skipped", origin.c_str(),
                   info.name.c_str(), info.rect.origin.x, info.rect.origin.y, info.rect.size.width,
                   info.rect.size.height, info.rotated ? ", rotated" : "", texturePixels.width, texturePixels.height);
        return true;
    };
    size_t before = frames.size();
    // remove_if keeps the remaining frames in order, so the list stays sorted, and tests each
    // frame once, which gives one log line per rejected frame.
    frames.erase(std::remove_if(frames.begin(), frames.end(), outside), frames.end());
    return before - frames.size();
}

} // namespace engine
