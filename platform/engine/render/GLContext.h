#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace engine {

/// A GLES2 context the engine draws into. Three kinds exist: `HeadlessGLContext` (EGL, off-screen, for tests
/// and the headless simulator), `WindowGLContext` (an SDL2 window) and `HostGLContext` (a context the host made
/// current itself, as on Android).
///
/// The engine keeps track of the context that is current on the engine thread; GL objects (textures, programs,
/// buffers) remember the context they were made in and are re-made or dropped when another one is current, so a
/// lost or replaced context never makes the engine use stale names. Without any current context the engine runs
/// headless: nothing issues GL calls, textures keep their sizes. Engine thread only.
class GLContext {
public:
    virtual ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    /// Makes this context current on the calling thread and the engine's current context. False (with a log
    /// line) when the platform refuses.
    virtual bool makeCurrent() = 0;
    /// Shows the frame (windowed contexts); off-screen contexts do nothing.
    virtual void swapBuffers() {}

    /// The framebuffer that stands for the screen (an off-screen framebuffer object for headless contexts, 0 for a
    /// window) and its size in pixels.
    virtual GLuint getScreenFramebuffer() const { return 0; }
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    /// Another frame size in pixels; headless contexts re-make their framebuffer. Resizing a window is its owner's.
    virtual bool resize(int width, int height);

    /// A number unique to this context for the life of the process (never 0).
    uint64_t getId() const { return id_; }

    /// The current context, or null when the engine runs without GL.
    static GLContext* getCurrent();
    /// The id of the current context, 0 when there is none.
    static uint64_t getCurrentId();
    /// True when `id` names the current context (and it is not 0): GL names made under `id` are valid.
    static bool isCurrentId(uint64_t id) { return id != 0 && id == getCurrentId(); }
    /// Whether the current GL context offers the extension; false without one.
    static bool hasGLExtension(const char* name);
    /// Whether the space-separated extension list holds exactly `name`.
    static bool listHasExtension(const char* list, const char* name);

protected:
    GLContext(int width, int height);
    /// Records this context as the current one; subclasses call it after a successful make-current.
    void becomeCurrent();
    /// Forgets this context if it is the current one; subclasses call it before destroying the platform context.
    void resignCurrent();

    int width_;
    int height_;

private:
    uint64_t id_;
};

} // namespace engine
