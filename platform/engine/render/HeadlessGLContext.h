#pragma once

#include "engine/render/GLContext.h"
#include "engine/render/GLContextAttrs.h"

#include <initializer_list>
#include <memory>

namespace engine {

/// An off-screen GLES2 context through EGL: Mesa's surfaceless platform (falling back to the default display),
/// drawing into a framebuffer object of the frame size so any frame can be read back. The framebuffer has the
/// colour, depth and stencil sizes asked for (at least; no depth or stencil buffer when 0 bits are asked).
/// Used by tests and the headless simulator. Engine thread only.
class HeadlessGLContext : public GLContext {
public:
    /// A current context with a `width` × `height` pixel frame and the buffers of `attrs` (an application's
    /// request, see Application::getGLContextAttrs), or null with a log line when no EGL display or GLES2 context
    /// can be made here (tests then skip).
    static std::unique_ptr<HeadlessGLContext>
    create(int width, int height, const GLContextAttrs& attrs = GLContextAttrs::rgba8Depth24Stencil8());
    ~HeadlessGLContext() override;

    bool makeCurrent() override;
    GLuint getScreenFramebuffer() const override { return framebuffer_; }
    bool resize(int width, int height) override;

    /// The GL renderer string ("llvmpipe ..." under Mesa's software rasterizer).
    const char* getRendererName() const;

private:
    HeadlessGLContext(int width, int height, const GLContextAttrs& attrs) : GLContext(width, height), attrs_(attrs) {}
    bool init();
    GLenum colorFormat() const;
    void attachRenderbuffer(GLuint& name, GLenum format, std::initializer_list<GLenum> attachments);
    bool createFramebuffer();
    void destroyFramebuffer();

    GLContextAttrs attrs_;

    void* display_ = nullptr; // EGLDisplay, kept out of the header so callers need no EGL includes
    void* context_ = nullptr;
    void* surface_ = nullptr;
    GLuint framebuffer_ = 0;
    GLuint colorBuffer_ = 0;
    GLuint depthBuffer_ = 0; ///< depth and stencil when packed
    GLuint stencilBuffer_ = 0;
};

} // namespace engine
