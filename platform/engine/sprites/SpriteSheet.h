#pragma once

#include "engine/base/Value.h"
#include "engine/math/Geometry.h"

#include <string>
#include <vector>

namespace engine {

/// One frame as a sprite sheet describes it; pixels, rectangle with a top-left origin on the texture, the size
/// being the picture's own (unrotated) size.
struct SpriteFrameInfo {
    std::string name;
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size originalSize;
    std::vector<std::string> aliases; ///< other names of the same frame (format 3)
};

/// The contents of a sprite-sheet property list: a "frames" dictionary in one of the formats 0 to 3 and an
/// optional "metadata" dictionary ("format", "textureFileName" / "realTextureFileName", "size").
///
/// Format 0: x, y, width, height, offsetX, offsetY, originalWidth, originalHeight (numbers).
/// Formats 1 and 2: "frame" "{{x,y},{w,h}}", "offset" "{x,y}", "sourceSize" "{w,h}"; format 2 adds "rotated".
/// Format 3: "textureRect", "spriteOffset", "spriteSize", "spriteSourceSize", "textureRotated", "aliases". The
/// picture's size is "spriteSize"; the rectangle must have that size (or that size turned, for a rotated
/// frame), and a trimmed picture must fit inside its source size where its offset puts it.
///
/// A plain value; parsing touches no engine state, so it may run on any thread.
struct SpriteSheet {
    int format = 0;
    /// The texture named by the metadata ("realTextureFileName" first), as written; empty when none.
    std::string textureFileName;
    /// The texture size the metadata states (pixels); zero when absent.
    Size textureSize;
    /// Sorted by name.
    std::vector<SpriteFrameInfo> frames;

    /// Reads `dict` (a sheet's root dictionary). A frame with missing, malformed or inconsistent geometry is left
    /// out with a log line naming `origin`, the frame and what is wrong; no "frames" dictionary or an unknown format
    /// gives false, no frames and a log line.
    static bool parse(const ValueMap& dict, const std::string& origin, SpriteSheet& sheet);

    /// Leaves out, with one log line each, the frames whose region does not lie inside a texture of
    /// `texturePixels`. Returns how many were left out.
    size_t rejectFramesOutside(const Size& texturePixels, const std::string& origin);

    /// "{x,y}", "{w,h}" and "{{x,y},{w,h}}" as sheets write them; false for anything else or a non-finite number.
    static bool parsePoint(const std::string& text, Vec2& point);
    static bool parseSize(const std::string& text, Size& size);
    static bool parseRect(const std::string& text, Rect& rect);
};

} // namespace engine
