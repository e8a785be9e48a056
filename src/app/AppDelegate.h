#pragma once

#include "engine/app/Application.h"

/// The system's application: asks for the display surface it needs, prepares the engine, the display profile and
/// the session state before the first scene, and reacts to the app going to the background and coming back.
/// Created by the init hook (AppStart) and owned by the engine. Engine thread only.
class AppDelegate : public engine::Application {
public:
    /// The frame a view gets when the host has not made one, in pixels.
    static constexpr float kDefaultFrameWidth = 1280.0f;
    static constexpr float kDefaultFrameHeight = 720.0f;
    /// The engine's shipped list of directories known to exist, one path per line relative to the package root.
    static constexpr const char* kDirCacheFile = "dirCache.cfg";

    /// 8-bit red, green, blue and alpha, 24-bit depth, 8-bit stencil.
    void initGLContextAttrs() override;
    /// The launch: view, the app's host-protocol handlers (HostEntry::install), directory cache, interface type 4,
    /// 60 frames per second, settings-store check, display profile, session state, preferences, first scene. Never
    /// fails.
    bool applicationDidFinishLaunching() override;
    /// Marks the session as in the background, pauses the sounds, then lets the statistics collector (when it
    /// exists) save the session and stop its loop.
    void applicationDidEnterBackground() override;
    /// Marks the session as in the foreground, resumes the sounds, then restarts the statistics collector's loop
    /// (when it exists).
    void applicationWillEnterForeground() override;
};
