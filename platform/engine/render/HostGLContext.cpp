#include "engine/render/HostGLContext.h"

namespace engine {

HostGLContext::HostGLContext(int width, int height, GLuint framebuffer)
    : GLContext(width, height), framebuffer_(framebuffer) {
    becomeCurrent();
}

bool HostGLContext::makeCurrent() {
    becomeCurrent();
    return true;
}

} // namespace engine
