#pragma once

namespace engine {

/// Drives the installed Application the way a host's GL thread does: the Android host through the library's
/// JNI shims, the simulator and tests by calling these directly. Sizes and touch positions are frame pixels
/// (origin top-left, y down), times seconds. Everything here runs on the engine thread, which is the host's GL
/// thread; calls before `start` are ignored with a log line. Rendering is optional: without an attached renderer
/// frames step the scene graph and draw nothing.
class AppRunner {
public:
    /// The host's surface exists with this frame size. The first call asks the application for its context
    /// attributes, installs a view of this frame size when the director has none, and launches the application.
    /// A later call (the host made its surface again) launches nothing and keeps the view. False (with a log line)
    /// without an installed application or with a non-positive size.
    static bool start(int widthPx, int heightPx);
    static bool isStarted();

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

    /// Forgets that the application was started (tests, full restart with a new director).
    static void reset();
};

} // namespace engine
