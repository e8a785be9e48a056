/*
 * Draws text as equal cells cut from one texture, either a whole picture or an upright, untrimmed
 * sprite frame. Both init paths store the cell metrics, try to set texture_ (and region_ for a
 * frame), then call setString, which sizes the node and rebuilds the quads. A failed map leaves
 * texture_ null, and that alone makes updateQuads produce nothing and draw return early. Quads are
 * held in node space and get their transform and colour at each draw.
 */
#include "engine/label/LabelAtlas.h"

#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/QuadGeometry.h"
#include "engine/sprites/SpriteFrame.h"

#include <algorithm>
#include <cmath>

namespace engine {

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                               int startChar) {
    auto* label = new LabelAtlas();
    label->initWithCharMap(text, charMapFile, itemWidth, itemHeight, startChar);
    label->autorelease();
    return label;
}

LabelAtlas* LabelAtlas::create(const std::string& text, SpriteFrame* charMap, int itemWidth, int itemHeight,
                               int startChar) {
    auto* label = new LabelAtlas();
    label->initWithCharMap(text, charMap, itemWidth, itemHeight, startChar);
    label->autorelease();
    return label;
}

// Stores the sizes even when it rejects them, since setString reads them afterwards and clamps
// negative ones to 0.
bool LabelAtlas::initItems(const std::string& origin, int itemWidth, int itemHeight, int startChar) {
    setAnchorPoint(Vec2(0.0f, 0.0f));
    itemWidth_ = itemWidth;
    itemHeight_ = itemHeight;
    startChar_ = startChar;
    if (itemWidth <= 0 || itemHeight <= 0) {
        logWarning("[label] character map %s: item size %dx%d is not positive; the label draws nothing", origin.c_str(),
                   itemWidth, itemHeight);
        return false;
    }
    return true;
}

bool LabelAtlas::initWithCharMap(const std::string& text, SpriteFrame* charMap, int itemWidth, int itemHeight,
                                 int startChar) {
    if (!Node::init()) {
        return false;
    }
    if (initItems("(sprite frame)", itemWidth, itemHeight, startChar)) {
        // Each failing case only logs and falls through to setString, so the label keeps its text
        // and content size without a texture.
        if (charMap == nullptr || charMap->getTexture() == nullptr) {
            logWarning("[label] character map: no sprite frame; the label draws nothing");
        } else if (charMap->isRotated() || charMap->getOriginalSizeInPixels() != charMap->getRectInPixels().size ||
                   charMap->getOffsetInPixels() != Vec2()) {
            // The grid is counted from the picture's corner, which a turned or trimmed region no longer holds.
            logWarning("[label] character map: the sprite frame is turned or trimmed; the label draws nothing");
        } else {
            texture_ = charMap->getTexture();
            region_ = charMap->getRectInPixels();
        }
    }
    setString(text);
    return true;
}

bool LabelAtlas::initWithCharMap(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                                 int startChar) {
    if (!Node::init()) {
        return false;
    }
    if (initItems(charMapFile, itemWidth, itemHeight, startChar)) {
        if (!FileUtils::getInstance()->isFileExist(charMapFile)) {
            // Checked here so that a missing map is one line of ours, not the cache's as well.
            logWarning("[label] character map %s not found; the label draws nothing", charMapFile.c_str());
        } else {
            // region_ stays empty on this path, which makes updateQuads lay the grid over the
            // whole texture.
            texture_ = Director::getInstance()->getTextureCache()->addImage(charMapFile);
        }
    }
    // Has to follow the texture assignment, because setString builds the quads from it.
    setString(text);
    return true;
}

void LabelAtlas::setString(const std::string& text) {
    text_ = text;
    // Counts bytes, not characters: "12:30" with 16-point cells is 80 points wide, and a two-byte
    // UTF-8 character takes two places.
    const float width = float(text_.size()) * float(std::max(itemWidth_, 0));
    setContentSize(Size(width, float(std::max(itemHeight_, 0))));
    updateQuads();
}

void LabelAtlas::updateQuads() {
    quads_.clear();
    if (!texture_ || itemWidth_ <= 0 || itemHeight_ <= 0) {
        return;
    }
    // Item sizes are points while the map is measured in texture pixels. The factor is read only
    // here, so existing quads keep it until the next setString.
    const float scale = Texture2D::getContentScaleFactor();
    const float cellWide = float(itemWidth_) * scale;
    const float cellHigh = float(itemHeight_) * scale;
    const Rect map = region_.size.width > 0.0f && region_.size.height > 0.0f
                         ? region_
                         : Rect(0.0f, 0.0f, float(texture_->getPixelsWide()), float(texture_->getPixelsHigh()));
    // Rounding down drops a partial cell at the edge: a 100-pixel map with 16-point cells at scale
    // 2 has 32-pixel cells, so 3 columns and 4 unused pixels.
    const int columns = int(std::floor(map.size.width / cellWide));
    const int rows = int(std::floor(map.size.height / cellHigh));
    // A map smaller than one cell stops here, before columns is used as a divisor.
    if (columns <= 0 || rows <= 0) {
        return;
    }
    const long cells = long(columns) * long(rows);
    for (size_t i = 0; i < text_.size(); ++i) {
        // The unsigned cast keeps bytes above 127 from turning negative where char is signed. With
        // startChar 48, the digit "7" (55) gives index 7; in a map of 4 columns that is column 3,
        // row 1.
        const long index = long(static_cast<unsigned char>(text_[i])) - long(startChar_);
        if (index < 0 || index >= cells) {
            continue;
        }
        const int column = int(index % columns);
        const int row = int(index / columns);
        Quad quad;
        // The position comes from the byte index i, not from the number of quads so far, so
        // skipped bytes leave a gap.
        quads::setPositions(quad, Rect(float(i) * float(itemWidth_), 0.0f, float(itemWidth_), float(itemHeight_)));
        const Rect region(map.origin.x + float(column) * cellWide, map.origin.y + float(row) * cellHigh, cellWide,
                          cellHigh);
        quads::setTexCoords(quad, *texture_, region, false, Rect(Vec2(), region.size));
        quads_.push_back(quad);
    }
}

void LabelAtlas::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    // Quads exist only when there is a texture, so this test also covers a missing map.
    if (renderer == nullptr || quads_.empty()) {
        return;
    }
    const Color4B color = quads::premultiplied(displayedColor_, displayedOpacity_);
    Quad* out =
        renderer->allocateQuads(globalZOrder_, texture_.get(), nullptr, BlendFunc::ALPHA_PREMULTIPLIED, quads_.size());
    for (const Quad& quad : quads_) {
        quads::transform(quad, transform, *out);
        quads::setColor(*out, color);
        ++out;
    }
}

} // namespace engine
