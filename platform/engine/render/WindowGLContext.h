#pragma once

#include "engine/render/GLContext.h"
#include "engine/render/GLContextAttrs.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace engine {

/// A GLES2 context in an SDL2 window, for interactive runs, with the buffer sizes asked for (at least), vsync when
/// available. The window's own framebuffer (0) is the screen. Engine thread only.
class WindowGLContext : public GLContext {
public:
    /// A shown window of `width` × `height` pixels with its context current, or null with a log line (no video
    /// device, no GLES2 driver, no visual with the sizes of `attrs`, an application's request as
    /// Application::getGLContextAttrs answers it).
    static std::unique_ptr<WindowGLContext>
    create(const std::string& title, int width, int height,
           const GLContextAttrs& attrs = GLContextAttrs::rgba8Depth24Stencil8());
    ~WindowGLContext() override;

    bool makeCurrent() override;
    void swapBuffers() override;
    /// Reads the drawable size again (after the user resized the window).
    bool resize(int width, int height) override;

    SDL_Window* getWindow() const { return window_; }

private:
    WindowGLContext(int width, int height) : GLContext(width, height) {}
    bool init(const std::string& title, const GLContextAttrs& attrs);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr; // SDL_GLContext
};

} // namespace engine
