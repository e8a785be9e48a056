#pragma once

#include "engine/render/GLContextAttrs.h"

/// Start-up of the system inside the engine: the native-library init hook and what the host's GL thread calls
/// when its surface exists. The JNI shims forward here; the simulator and tests call these directly.
/// Engine thread (the host's GL thread) only.
class AppStart {
public:
    /// The init hook: creates the application delegate and installs it as the engine's running application.
    /// Once per process; a later call keeps the installed application.
    static void initHook();
    /// The host's surface exists with this frame size in pixels: runs the init hook when it has not run, then
    /// starts the engine on the GL context current on this thread, drawing into it; without one the application
    /// runs without drawing (the first start launches the application; see engine::AppRunner::start).
    static bool startWithSurface(int widthPx, int heightPx);
    /// What the application asks of the surface (8-bit RGBA, 24-bit depth, 8-bit stencil), for a host that asks
    /// before it makes its surface: runs the init hook when it has not run.
    static engine::GLContextAttrs requestedGLContextAttrs();
};
