#pragma once

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/math/Mat4.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"

#include <GLES2/gl2.h>

#include <string>

namespace engine {

/// An off-screen target the renderer can draw into (render textures, screenshots): an RGBA8888 texture plus depth
/// and stencil, so clipping works inside it. Its projection maps its content size in points to the whole texture.
/// The texture's rows are bottom first, as GL draws them; `readPixels` returns them top first like any image.
/// Without a GL context it keeps its size and reads back nothing. Ref-counted; engine thread only.
class RenderTarget : public Ref {
public:
    /// Autoreleased; null for a size that is not positive. Pixels.
    static RenderTarget* create(int pixelsWide, int pixelsHigh);
    ~RenderTarget() override;

    /// The colour texture (retained by the target).
    Texture2D* getTexture() const { return texture_.get(); }
    int getPixelsWide() const { return texture_->getPixelsWide(); }
    int getPixelsHigh() const { return texture_->getPixelsHigh(); }

    const Mat4& getProjection() const { return projection_; }
    void setProjection(const Mat4& projection) { projection_ = projection; }

    /// Binds the framebuffer (made under the current context when needed) and sets the viewport to the whole
    /// target. False without a context or when the framebuffer is incomplete. Renderer use.
    bool bind();
    /// The pixels drawn so far (flush the renderer first); empty with a log line without a context.
    Image readPixels();
    bool saveToPNG(const std::string& path);

private:
    RenderTarget() = default;
    bool makeFramebuffer();
    void deleteFramebuffer();

    RefPtr<Texture2D> texture_;
    Mat4 projection_;
    GLuint framebuffer_ = 0;
    GLuint depthStencil_ = 0;
    uint64_t contextId_ = 0;
};

} // namespace engine
