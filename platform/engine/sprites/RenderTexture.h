#pragma once

#include "engine/base/RefPtr.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTarget.h"
#include "engine/scene/Node.h"
#include "engine/sprites/Sprite.h"

#include <string>

namespace engine {

class Renderer;

/// An off-screen picture nodes can be drawn into, shown by its sprite (a child, anchored in the middle at this
/// node's origin, flipped so the picture stands upright).
///
///     rt->beginWithClear(0, 0, 0, 0);
///     node->visit(rt->getRenderer(), Mat4::IDENTITY, Node::FlagsTransformDirty); // points (0,0)..size map to the
///     picture rt->end(); Image picture = rt->newImage();   // flushes the renderer and reads the pixels back
///
/// Drawing goes through the director's renderer as render-target commands: begun during a visit, it runs in draw
/// order with the frame; begun between frames, it runs at the next flush (newImage, saveToFile or
/// Renderer::flush), which must come before the next frame starts, since a frame's start drops what was queued.
/// Without a GL context nothing is drawn and read-backs are empty. Engine thread only.
class RenderTexture : public Node {
public:
    /// Autoreleased; `width` × `height` points (pixels = points × content scale factor). Null (with a log line)
    /// for a size that is not positive.
    static RenderTexture* create(int width, int height);

    /// Starts drawing into the picture, keeping what it holds (depth and stencil are cleared).
    void begin();
    /// Starts drawing after clearing the picture to the colour (components 0..1, straight alpha).
    void beginWithClear(float r, float g, float b, float a);
    void end();
    /// Clears the picture to the colour now (a begin and end with nothing between).
    void clear(float r, float g, float b, float a);

    /// The renderer drawing goes through (the director's); null when none is attached.
    Renderer* getRenderer() const;
    Sprite* getSprite() const { return sprite_.get(); }
    RenderTarget* getRenderTarget() const { return target_.get(); }

    /// Flushes the renderer and reads the picture (top row first); empty with a log line without a GL context.
    /// Call it outside a visit.
    Image newImage();
    /// Writes newImage() as a PNG to `fileName` inside the writable folder. A name that is absolute or climbs out
    /// of the folder ("..") is refused with a log line. False on any failure.
    bool saveToFile(const std::string& fileName, bool withAlpha = true);

protected:
    RenderTexture() = default;
    void beginWith(bool clearColor, const Color4F& color);

    RefPtr<RenderTarget> target_;
    RefPtr<Sprite> sprite_;
    bool begun_ = false;
};

} // namespace engine
