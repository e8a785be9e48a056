#pragma once

#include "engine/render/GLContext.h"

#include <memory>

namespace engine {

/// Wraps a GLES2 context the host created and made current itself (the Android surface): the engine draws into
/// `framebuffer` (normally 0) of the given pixel size and never creates, switches or destroys the context.
/// When the host loses its surface it destroys this object; when it gets a new context it makes a new one, so GL
/// objects of the old context are re-made. Engine thread only.
class HostGLContext : public GLContext {
public:
    /// The host's context must already be current on the calling thread; this one becomes the engine's current.
    HostGLContext(int width, int height, GLuint framebuffer = 0);

    /// A wrapper of the EGL context current on the calling thread (drawing into framebuffer 0), made the engine's
    /// current; null when the thread has none (the engine then runs without drawing).
    static std::unique_ptr<HostGLContext> adoptCurrent(int width, int height);
    /// Whether the platform context this wraps is still the one current on the calling thread (false once the
    /// host made another current, e.g. after it lost and re-made its surface).
    bool isPlatformContextCurrent() const;

    /// Only records this as the engine's current context: the host owns the platform side.
    bool makeCurrent() override;
    GLuint getScreenFramebuffer() const override { return framebuffer_; }

private:
    GLuint framebuffer_;
    void* platformContext_; // EGLContext current at construction, kept out of the header
};

} // namespace engine
