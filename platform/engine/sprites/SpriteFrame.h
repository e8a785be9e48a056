#pragma once

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/math/Geometry.h"
#include "engine/render/Texture2D.h"

#include <string>

namespace engine {

/// A region of a texture that a sprite shows: the rectangle (on the texture, top-left origin as in the image),
/// whether the region was stored rotated by 90° clockwise (then it occupies height × width on the texture), and,
/// for trimmed pictures, the offset of the trimmed region's centre from the original picture's centre (y up) and
/// the original picture's size.
///
/// Kept in pixels; the point values divide by the frame's pixels per point when they are read: the content scale
/// factor in force, unless the frame was given a density of its own (an atlas that states its scale). Retains its
/// texture. Immutable after creation except through the setters, which only a frame's owner should call.
/// Engine thread only.
class SpriteFrame : public Ref {
public:
    /// Autoreleased; `rect` in points, not rotated, untrimmed. Null for a null texture.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    /// Autoreleased; everything in points. Null for a null texture.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                          const Size& originalSize);
    /// Autoreleased; everything in pixels. Null for a null texture.
    static SpriteFrame* createWithTextureInPixels(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                                  const Vec2& offsetInPixels, const Size& originalSizeInPixels);
    /// Autoreleased; the texture of the picture file (through the shared texture cache), `rect` in points. Null
    /// with a log line when the file cannot be loaded.
    static SpriteFrame* create(const std::string& filename, const Rect& rect);

    /// A new frame with the same texture and geometry; autoreleased.
    SpriteFrame* clone() const;

    Texture2D* getTexture() const { return texture_.get(); }
    void setTexture(Texture2D* texture) { texture_ = texture; }

    const Rect& getRectInPixels() const { return rectInPixels_; }
    Rect getRect() const;
    bool isRotated() const { return rotated_; }
    const Vec2& getOffsetInPixels() const { return offsetInPixels_; }
    Vec2 getOffset() const;
    const Size& getOriginalSizeInPixels() const { return originalSizeInPixels_; }
    Size getOriginalSize() const;

    void setRectInPixels(const Rect& rect) { rectInPixels_ = rect; }
    void setRotated(bool rotated) { rotated_ = rotated; }
    void setOffsetInPixels(const Vec2& offset) { offsetInPixels_ = offset; }
    void setOriginalSizeInPixels(const Size& size) { originalSizeInPixels_ = size; }

    /// Pixels of the texture per point of this frame: its own when set, else the content scale factor in force.
    float getPixelsPerPoint() const;
    /// A density of the frame's own (finite and above zero); anything else goes back to the content scale factor.
    void setPixelsPerPoint(float pixelsPerPoint);

    /// The region the frame covers on its texture, in pixels (width and height swapped when rotated).
    Rect getTextureRegionInPixels() const;

private:
    SpriteFrame() = default;

    RefPtr<Texture2D> texture_;
    Rect rectInPixels_;
    bool rotated_ = false;
    Vec2 offsetInPixels_;
    Size originalSizeInPixels_;
    float pixelsPerPoint_ = 0.0f; ///< 0: the content scale factor
};

} // namespace engine
