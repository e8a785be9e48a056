#pragma once

#include "engine/render/GLContextAttrs.h"
#include "engine/render/Image.h"
#include "engine/render/WindowGLContext.h"

#include <memory>

namespace sim {

/// The simulator's SDL2 window: a GLES2 context the app draws into, the mouse as the first finger (button down,
/// drag, up through engine::AppRunner's touch calls) and the window's content read back from the display.
/// Engine thread only.
class SimWindow {
public:
    /// A shown window of `width` × `height` pixels with its context current, or null with a log line.
    static std::unique_ptr<SimWindow> open(int width, int height, const engine::GLContextAttrs& attrs);

    /// Hands every waiting window event to the app: the left button as touch 0 in frame pixels. False once the
    /// user closed the window (or pressed Escape).
    bool pumpEvents();
    /// What the display shows of the window now (the frame after its buffer swap), opaque RGBA; empty with a log
    /// line where the display cannot be read (only X11 can).
    engine::Image screenshot() const;
    /// Where frame pixel (x, y) (origin top-left) lies in the window's own coordinates, for injected mouse events.
    void frameToWindow(float x, float y, int& windowX, int& windowY) const;

    engine::WindowGLContext& context() { return *context_; }
    uint32_t windowId() const;

private:
    explicit SimWindow(std::unique_ptr<engine::WindowGLContext> context) : context_(std::move(context)) {}
    /// Frame pixels per window unit, horizontally and vertically.
    void scale(float& x, float& y) const;

    std::unique_ptr<engine::WindowGLContext> context_;
    bool fingerDown_ = false;
};

} // namespace sim
