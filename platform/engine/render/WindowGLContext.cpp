#include "engine/render/WindowGLContext.h"

#include "engine/base/Log.h"

#include <SDL.h>

namespace engine {

std::unique_ptr<WindowGLContext> WindowGLContext::create(const std::string& title, int width, int height,
                                                         const GLContextAttrs& attrs) {
    std::unique_ptr<WindowGLContext> context(new WindowGLContext(width, height));
    if (!context->init(title, attrs)) {
        return nullptr;
    }
    return context;
}

bool WindowGLContext::init(const std::string& title, const GLContextAttrs& attrs) {
    if ((SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            logWarning("[render] no video device for a window: %s", SDL_GetError());
            return false;
        }
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attrs.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attrs.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attrs.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attrs.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attrs.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attrs.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The attributes above choose the library (GLES through EGL). One extra load of it keeps SDL from unloading
    // the driver with the last window: the driver leaks a little on every unload, and the next window would load
    // it again.
    static const bool libraryLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    if (!libraryLoaded) {
        logWarning("[render] cannot load the GL library for a window: %s", SDL_GetError());
        return false;
    }
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width_, height_,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) {
        logWarning("[render] cannot open a %dx%d GL window: %s", width_, height_, SDL_GetError());
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr) {
        logWarning("[render] cannot create a GLES2 context for the window: %s", SDL_GetError());
        return false;
    }
    SDL_GL_SetSwapInterval(1);
    if (!makeCurrent()) {
        return false;
    }
    return resize(width_, height_);
}

WindowGLContext::~WindowGLContext() {
    resignCurrent();
    if (context_ != nullptr) {
        SDL_GL_DeleteContext(context_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    // SDL's video and GL library stay loaded for the process (see init).
}

bool WindowGLContext::makeCurrent() {
    if (SDL_GL_MakeCurrent(window_, context_) != 0) {
        logWarning("[render] cannot make the window context current: %s", SDL_GetError());
        return false;
    }
    becomeCurrent();
    return true;
}

void WindowGLContext::swapBuffers() {
    SDL_GL_SwapWindow(window_);
}

bool WindowGLContext::resize(int, int) {
    // A high-density display gives more pixels than the window's size in screen units.
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    return GLContext::resize(width, height);
}

} // namespace engine
