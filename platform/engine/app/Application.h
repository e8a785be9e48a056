#pragma once

#include "engine/render/GLContextAttrs.h"

#include <memory>

namespace engine {

/// The application the engine drives: created by the native-library init hook and installed here, then launched
/// once the surface exists and told each time the host pauses or resumes (see AppRunner).
/// Engine thread (the host's GL thread) only.
class Application {
public:
    virtual ~Application() = default;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    /// The installed application; null before the init hook ran.
    static Application* getInstance();
    /// Installs the running application; the engine owns it for the process. Replacing one deletes the old one.
    static void install(std::unique_ptr<Application> application);
    /// Deletes the installed application and restores the default context attributes (tests, full restart).
    static void destroyInstance();

    /// What the surface is asked for; the host (or the headless context) reads it when it makes the surface.
    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();

    /// Before the surface is made: set the attributes with setGLContextAttrs. The default asks for nothing.
    virtual void initGLContextAttrs() {}
    /// Once, after the surface (and the director's view) exists. False when the application cannot run.
    virtual bool applicationDidFinishLaunching() = 0;
    /// Each time the host pauses the app, before the director pauses.
    virtual void applicationDidEnterBackground() = 0;
    /// Each time the host resumes the app, after the director resumed.
    virtual void applicationWillEnterForeground() = 0;

protected:
    Application() = default;
};

} // namespace engine
