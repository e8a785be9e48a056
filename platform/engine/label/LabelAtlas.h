#pragma once

#include "engine/base/RefPtr.h"
#include "engine/render/Quad.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"

#include <string>
#include <vector>

namespace engine {

class SpriteFrame;

/// A text drawn from a character map: one picture holding equal cells of `itemWidth` × `itemHeight` points, laid
/// out left to right in rows from the top-left corner, the first cell showing `startChar`, the next `startChar` + 1
/// and so on. Each byte of the text is one glyph; a byte below `startChar` or past the last whole cell of the
/// picture leaves its place empty. The content size is (text length × itemWidth, itemHeight) whatever the picture
/// holds; the anchor point is (0, 0).
///
/// All glyphs are quads of the one texture with the built-in program and premultiplied-alpha blending, so a label
/// is one draw call and batches with sprites of the same picture. The node's displayed colour and opacity tint
/// the glyphs.
///
/// The character map may also be a sprite frame, a region of a sprite sheet: the cells then fill that region, and
/// the label batches with the sheet's other pictures. The frame must be stored upright and untrimmed (the grid
/// starts at its corner); a turned or trimmed one draws nothing, with a log line.
///
/// A character map that cannot be found gives a label of the same content size that draws nothing, with one
/// "[label]" log line; one that is not a picture is reported by the decoder. Engine thread only.
class LabelAtlas : public Node {
public:
    /// Autoreleased, never null. Item sizes are points (pixels through the content scale factor); a non-positive
    /// item size is reported with a log line and draws nothing.
    static LabelAtlas* create(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                              int startChar);
    /// The same over the region of `charMap` (its texture is retained; null draws nothing, with a log line).
    static LabelAtlas* create(const std::string& text, SpriteFrame* charMap, int itemWidth, int itemHeight,
                              int startChar);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }

    /// Retained; null when the character map could not be loaded.
    Texture2D* getTexture() const { return texture_.get(); }
    int getItemWidth() const { return itemWidth_; }
    int getItemHeight() const { return itemHeight_; }
    int getStartChar() const { return startChar_; }
    /// The glyphs that draw (those in the map), node space, left to right; colour filled in at draw.
    const std::vector<Quad>& getQuads() const { return quads_; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    LabelAtlas() = default;
    bool initWithCharMap(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                         int startChar);
    bool initWithCharMap(const std::string& text, SpriteFrame* charMap, int itemWidth, int itemHeight, int startChar);

private:
    /// Takes the item sizes; false (with a log line naming `origin`) when they are not positive.
    bool initItems(const std::string& origin, int itemWidth, int itemHeight, int startChar);
    void updateQuads();

    std::string text_;
    RefPtr<Texture2D> texture_;
    Rect region_; ///< pixels of texture_ the cells fill; empty: the whole texture
    int itemWidth_ = 0;
    int itemHeight_ = 0;
    int startChar_ = 0;
    std::vector<Quad> quads_;
};

} // namespace engine
