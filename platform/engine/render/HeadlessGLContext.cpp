#include "engine/render/HeadlessGLContext.h"

#include "engine/base/Log.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2ext.h>

namespace engine {
namespace {

EGLDisplay openDisplay() {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (GLContext::listHasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay != nullptr) {
            EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) {
                return display;
            }
        }
    }
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) {
        return display;
    }
    return EGL_NO_DISPLAY;
}

} // namespace

std::unique_ptr<HeadlessGLContext> HeadlessGLContext::create(int width, int height) {
    if (width <= 0 || height <= 0) {
        logWarning("[render] headless context needs a positive frame size, got %dx%d", width, height);
        return nullptr;
    }
    std::unique_ptr<HeadlessGLContext> context(new HeadlessGLContext(width, height));
    if (!context->init()) {
        return nullptr;
    }
    return context;
}

bool HeadlessGLContext::init() {
    EGLDisplay display = openDisplay();
    if (display == EGL_NO_DISPLAY) {
        logWarning("[render] no EGL display for a headless context (EGL error 0x%x)", eglGetError());
        return false;
    }
    display_ = display;
    const EGLint configAttributes[] = {EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       24,
                                       EGL_STENCIL_SIZE,
                                       8,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES2_BIT,
                                       EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0) {
        logWarning("[render] no EGL config with RGBA8, depth 24, stencil 8 for GLES2");
        return false;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    context_ = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context_ == EGL_NO_CONTEXT) {
        logWarning("[render] cannot create a GLES2 context (EGL error 0x%x)", eglGetError());
        return false;
    }
    // The pbuffer only gives the context something to be current on; drawing goes to our framebuffer object.
    const EGLint surfaceAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    surface_ = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (!makeCurrent()) {
        return false;
    }
    return createFramebuffer();
}

HeadlessGLContext::~HeadlessGLContext() {
    if (display_ == nullptr) {
        return;
    }
    if (context_ != EGL_NO_CONTEXT && makeCurrent()) {
        destroyFramebuffer();
    }
    resignCurrent();
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_ != EGL_NO_SURFACE) {
        eglDestroySurface(display_, surface_);
    }
    if (context_ != EGL_NO_CONTEXT) {
        eglDestroyContext(display_, context_);
    }
    // The display stays initialised: eglInitialize is not counted, so a terminate would end other contexts on
    // it, and unloading the driver makes leak reports of its own allocations unreadable.
}

bool HeadlessGLContext::makeCurrent() {
    EGLSurface surface = surface_ != nullptr ? static_cast<EGLSurface>(surface_) : EGL_NO_SURFACE;
    if (!eglMakeCurrent(display_, surface, surface, context_)) {
        logWarning("[render] cannot make the headless context current (EGL error 0x%x)", eglGetError());
        return false;
    }
    becomeCurrent();
    return true;
}

bool HeadlessGLContext::createFramebuffer() {
    bool rgba8 = hasGLExtension("GL_OES_rgb8_rgba8");
    bool packed = hasGLExtension("GL_OES_packed_depth_stencil");
    bool depth24 = hasGLExtension("GL_OES_depth24");
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenRenderbuffers(1, &colorBuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, rgba8 ? GL_RGBA8_OES : GL_RGBA4, width_, height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
    glGenRenderbuffers(1, &depthStencilBuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencilBuffer_);
    if (packed) {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width_, height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencilBuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencilBuffer_);
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, depth24 ? GL_DEPTH_COMPONENT24_OES : GL_DEPTH_COMPONENT16, width_,
                              height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencilBuffer_);
        glGenRenderbuffers(1, &stencilBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, stencilBuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, width_, height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencilBuffer_);
    }
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        logWarning("[render] headless framebuffer %dx%d incomplete (0x%x)", width_, height_, status);
        destroyFramebuffer();
        return false;
    }
    glViewport(0, 0, width_, height_);
    return true;
}

void HeadlessGLContext::destroyFramebuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &colorBuffer_);
    glDeleteRenderbuffers(1, &depthStencilBuffer_);
    if (stencilBuffer_ != 0) {
        glDeleteRenderbuffers(1, &stencilBuffer_);
    }
    framebuffer_ = colorBuffer_ = depthStencilBuffer_ = stencilBuffer_ = 0;
}

bool HeadlessGLContext::resize(int width, int height) {
    if (width <= 0 || height <= 0 || !makeCurrent()) {
        return false;
    }
    destroyFramebuffer();
    GLContext::resize(width, height);
    return createFramebuffer();
}

const char* HeadlessGLContext::getRendererName() const {
    return reinterpret_cast<const char*>(glGetString(GL_RENDERER));
}

} // namespace engine
