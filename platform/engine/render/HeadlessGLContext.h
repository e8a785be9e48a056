#pragma once

#include "engine/render/GLContext.h"

#include <memory>

namespace engine {

/// An off-screen GLES2 context through EGL: Mesa's surfaceless platform (falling back to the default display),
/// 8-bit RGBA, 24-bit depth, 8-bit stencil, drawing into a framebuffer object of the frame size so any frame can
/// be read back. Used by tests and the headless simulator. Engine thread only.
class HeadlessGLContext : public GLContext {
public:
    /// A current context with a `width` × `height` pixel frame, or null with a log line when no EGL display or
    /// GLES2 context can be made here (tests then skip).
    static std::unique_ptr<HeadlessGLContext> create(int width, int height);
    ~HeadlessGLContext() override;

    bool makeCurrent() override;
    GLuint getScreenFramebuffer() const override { return framebuffer_; }
    bool resize(int width, int height) override;

    /// The GL renderer string ("llvmpipe ..." under Mesa's software rasterizer).
    const char* getRendererName() const;

private:
    HeadlessGLContext(int width, int height) : GLContext(width, height) {}
    bool init();
    bool createFramebuffer();
    void destroyFramebuffer();

    void* display_ = nullptr; // EGLDisplay, kept out of the header so callers need no EGL includes
    void* context_ = nullptr;
    void* surface_ = nullptr;
    GLuint framebuffer_ = 0;
    GLuint colorBuffer_ = 0;
    GLuint depthStencilBuffer_ = 0;
    GLuint stencilBuffer_ = 0;
};

} // namespace engine
