/*
 * Ties the engine's current context to an EGL context made elsewhere, remembering its handle at
 * construction so that a later switch on the thread can be noticed.
 */
#include "engine/render/HostGLContext.h"

#include <EGL/egl.h>

namespace engine {

HostGLContext::HostGLContext(int width, int height, GLuint framebuffer)
    : GLContext(width, height), framebuffer_(framebuffer), platformContext_(eglGetCurrentContext()) {
    becomeCurrent();
}

std::unique_ptr<HostGLContext> HostGLContext::adoptCurrent(int width, int height) {
    if (eglGetCurrentContext() == EGL_NO_CONTEXT) {
        return nullptr;
    }
    return std::make_unique<HostGLContext>(width, height);
}

bool HostGLContext::isPlatformContextCurrent() const {
    // A wrapper constructed while no context was current answers false forever.
    return platformContext_ != EGL_NO_CONTEXT && eglGetCurrentContext() == platformContext_;
}

bool HostGLContext::makeCurrent() {
    becomeCurrent();
    return true;
}

} // namespace engine
