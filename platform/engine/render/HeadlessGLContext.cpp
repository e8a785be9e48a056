/*
 * Builds an EGL context that needs no window and a framebuffer object that serves as its screen.
 * Creation runs in a fixed order: display, config, context, pbuffer, making it current, then the
 * framebuffer, whose GL calls and extension checks need a current context. Each step stores its
 * handle in a member, so a failure halfway just returns false and the destructor releases what
 * exists. Resizing keeps the EGL objects and rebuilds only the framebuffer and its renderbuffers.
 */
#include "engine/render/HeadlessGLContext.h"

#include "engine/base/Log.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2ext.h>

#include <initializer_list>

namespace engine {
namespace {

EGLDisplay openDisplay() {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (GLContext::listHasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        // This is an extension entry point, so its address is looked up at run time instead of
        // being linked.
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay != nullptr) {
            EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            // A display that cannot be initialised is not fatal here; control drops through to the
            // default display below.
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

std::unique_ptr<HeadlessGLContext> HeadlessGLContext::create(int width, int height, const GLContextAttrs& attrs) {
    if (width <= 0 || height <= 0) {
        logWarning("[render] headless context needs a positive frame size, got %dx%d", width, height);
        return nullptr;
    }
    std::unique_ptr<HeadlessGLContext> context(new HeadlessGLContext(width, height, attrs));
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
    // Stored before anything else can fail, because the destructor does nothing while display_ is
    // null.
    display_ = display;
    const EGLint configAttributes[] = {EGL_RED_SIZE,
                                       attrs_.redBits,
                                       EGL_GREEN_SIZE,
                                       attrs_.greenBits,
                                       EGL_BLUE_SIZE,
                                       attrs_.blueBits,
                                       EGL_ALPHA_SIZE,
                                       attrs_.alphaBits,
                                       EGL_DEPTH_SIZE,
                                       attrs_.depthBits,
                                       EGL_STENCIL_SIZE,
                                       attrs_.stencilBits,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES2_BIT,
                                       EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The sizes are minimums, and EGL reports success even when nothing matches, so count has to
    // be checked too.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0) {
        logWarning("[render] no EGL config for GLES2 with RGBA %d/%d/%d/%d, depth %d, stencil %d", attrs_.redBits,
                   attrs_.greenBits, attrs_.blueBits, attrs_.alphaBits, attrs_.depthBits, attrs_.stencilBits);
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
    // A failed pbuffer is not an error by itself: makeCurrent then tries the context without a
    // surface, which works where the driver supports surfaceless contexts, and otherwise init
    // fails there.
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
    // GL names can only be deleted while their own context is current. After a failed
    // createFramebuffer this is a second cleanup, which does no harm because the names are already
    // 0 and GL ignores deleting framebuffer 0.
    if (context_ != EGL_NO_CONTEXT && makeCurrent()) {
        destroyFramebuffer();
    }
    resignCurrent();
    // EGL postpones destroying a context or surface that is still current, so both are unbound
    // first.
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
    // Reached only once EGL has accepted the switch, so a failed call leaves the engine's record
    // of the current context as it was.
    becomeCurrent();
    return true;
}

GLenum HeadlessGLContext::colorFormat() const {
    // Wide means that some channel asks for more than the 16-bit formats are tested for here. With
    // the extension 8/8/8/8 gives GL_RGBA8_OES; 5/6/5/0 is not wide and has no alpha, so it gives
    // GL_RGB565.
    const bool wide = attrs_.redBits > 5 || attrs_.greenBits > 6 || attrs_.blueBits > 5 || attrs_.alphaBits > 4;
    if (wide && hasGLExtension("GL_OES_rgb8_rgba8")) {
        return GL_RGBA8_OES;
    }
    return attrs_.alphaBits > 0 || wide ? GL_RGBA4 : GL_RGB565;
}

// Expects the target framebuffer to be bound already. The new name goes straight into the caller's
// member, where destroyFramebuffer finds it even if the framebuffer turns out incomplete.
void HeadlessGLContext::attachRenderbuffer(GLuint& name, GLenum format, std::initializer_list<GLenum> attachments) {
    glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    glRenderbufferStorage(GL_RENDERBUFFER, format, width_, height_);
    for (GLenum attachment : attachments) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, name);
    }
}

bool HeadlessGLContext::createFramebuffer() {
    // The framebuffer object is the frame, so it, not the 1x1 pbuffer, carries the requested sizes.
    const bool depth24 = attrs_.depthBits > 16 && hasGLExtension("GL_OES_depth24");
    const bool stencil = attrs_.stencilBits > 0;
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    attachRenderbuffer(colorBuffer_, colorFormat(), {GL_COLOR_ATTACHMENT0});
    // Depth 24 with stencil 8 becomes one shared buffer when the extension exists, attached at
    // both points, and stencilBuffer_ stays 0. Without it, or when only one of the two is wanted,
    // each gets its own buffer.
    if (stencil && attrs_.depthBits > 0 && hasGLExtension("GL_OES_packed_depth_stencil")) {
        attachRenderbuffer(depthBuffer_, GL_DEPTH24_STENCIL8_OES, {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT});
    } else {
        if (attrs_.depthBits > 0) {
            attachRenderbuffer(depthBuffer_, depth24 ? GL_DEPTH_COMPONENT24_OES : GL_DEPTH_COMPONENT16,
                               {GL_DEPTH_ATTACHMENT});
        }
        if (stencil) {
            attachRenderbuffer(stencilBuffer_, GL_STENCIL_INDEX8, {GL_STENCIL_ATTACHMENT});
        }
    }
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        logWarning("[render] headless framebuffer %dx%d incomplete (0x%x)", width_, height_, status);
        destroyFramebuffer();
        return false;
    }
    // A context's viewport starts at the size of the first surface it is made current on, here the
    // 1x1 pbuffer, so it must be set to the frame size.
    glViewport(0, 0, width_, height_);
    return true;
}

void HeadlessGLContext::destroyFramebuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer_);
    for (GLuint* buffer : {&colorBuffer_, &depthBuffer_, &stencilBuffer_}) {
        // Names are zeroed after deletion, so a repeated call skips them and a buffer that is not
        // re-created never keeps a stale name.
        if (*buffer != 0) {
            glDeleteRenderbuffers(1, buffer);
            *buffer = 0;
        }
    }
    framebuffer_ = 0;
}

bool HeadlessGLContext::resize(int width, int height) {
    if (width <= 0 || height <= 0 || !makeCurrent()) {
        return false;
    }
    // A bad size or failed switch has returned by now with the old frame intact. From here its
    // contents are lost, and the new framebuffer may have another name, so getScreenFramebuffer
    // must be asked again.
    destroyFramebuffer();
    // Must come before createFramebuffer, which allocates its storage from width_ and height_.
    GLContext::resize(width, height);
    return createFramebuffer();
}

const char* HeadlessGLContext::getRendererName() const {
    // Needs a current context; the string belongs to GL and must not be freed.
    return reinterpret_cast<const char*>(glGetString(GL_RENDERER));
}

} // namespace engine
