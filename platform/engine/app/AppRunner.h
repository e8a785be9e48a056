#pragma once

#include "engine/render/GLContextAttrs.h"

namespace engine {

/// Drives the installed Application the way a host's GL thread does: the Android host through the library's
/// JNI shims, the simulator and tests by calling these directly. Sizes and touch positions are frame pixels
/// (origin top-left, y down), times seconds. Everything here runs on the engine thread, which is the host's GL
/// thread; calls before `start` are ignored with a log line.
///
/// Drawing: `start` draws into the GL context current on the calling thread. An engine context already current
/// (a window or headless context the caller made) is used as it is; otherwise an EGL context the host made current
/// is adopted (HostGLContext). Either way a renderer is attached to the director unless it has one. Without any
/// current context, frames step the scene graph and draw nothing (one log line at start). Each frame the renderer
/// draws into the view's viewport (GLView::getViewPortRect), so the resolution policy letterboxes what is drawn
/// the same way it converts touches.
class AppRunner {
public:
    /// What the application asks of the surface (it sets this in initGLContextAttrs), for a host that asks before
    /// it makes its surface. Without an installed application, the defaults with a log line.
    static GLContextAttrs requestGLContextAttrs();

    /// The host's surface exists with this frame size. The first call asks the application for its context
    /// attributes, installs a view of this frame size when the director has none, takes the current context for
    /// drawing (see above) and launches the application. A later call (the host made its surface again) launches
    /// nothing and keeps the view with the new frame size; a host context made since replaces the adopted one, so
    /// GL objects are re-made in it. False (with a log line) without an installed application or with a
    /// non-positive size.
    static bool start(int widthPx, int heightPx);
    /// As start, on an off-screen surface the engine makes itself (headless simulator, tests): a HeadlessGLContext
    /// of this frame size with the application's context attributes, owned until `reset`. Without EGL here the
    /// application runs without drawing, with a log line.
    static bool startHeadless(int widthPx, int heightPx);
    static bool isStarted();

    /// The host's surface changed size: the view's frame size (and with it the viewport and touch conversion) and
    /// the current context's frame size follow. Non-positive sizes are refused with a log line.
    static void resize(int widthPx, int heightPx);

    /// One frame with the real time since the previous one (what the host's render callback calls).
    static void stepFrame();
    /// One frame of `dt` seconds (tests, scripted runs).
    static void stepFrame(float dt);

    /// One pointer went down or up.
    static void touchBegin(int id, float x, float y);
    static void touchEnd(int id, float x, float y);
    /// Every pointer that moved, or every pointer the platform cancelled; `count` entries in each array.
    static void touchesMove(int count, const int ids[], const float xs[], const float ys[]);
    static void touchesCancel(int count, const int ids[], const float xs[], const float ys[]);

    /// The host paused the app: the application's background reaction, then the director pauses. A second pause
    /// without a resume in between is ignored.
    static void pause();
    /// The host resumed the app: the director resumes, then the application's foreground reaction. Ignored when
    /// not paused.
    static void resume();
    static bool isPaused();

    /// Forgets that the application was started and drops the context it adopted or made (tests, full restart
    /// with a new director).
    static void reset();
};

} // namespace engine
