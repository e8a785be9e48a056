/*
 * Opens one SDL window with its GL context, feeds the window's events to the app and reads its
 * visible content back through X11. Two coordinate systems meet here: SDL speaks in window units,
 * the app in frame pixels, and `scale` gives the ratio that `pumpEvents` multiplies by and
 * `frameToWindow` divides by. `pumpEvents` turns the left mouse button into touch 0, with
 * `fingerDown_` carrying the state of the press from one call to the next. `screenshot` does not
 * touch the GL context; it asks the X server for the window's pixels.
 */
#include "sim/roads/SimWindow.h"

#include "engine/app/AppRunner.h"
#include "engine/base/Log.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(PELORIN_SIM_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

#include <vector>

namespace sim {

std::unique_ptr<SimWindow> SimWindow::open(int width, int height, const engine::GLContextAttrs& attrs) {
    std::unique_ptr<engine::WindowGLContext> context =
        engine::WindowGLContext::create("pelorin-sim", width, height, attrs);
    if (!context) {
        return nullptr; // logged by the context
    }
    // The constructor is private, so `std::make_unique` could not reach it; the new object takes
    // over the context.
    return std::unique_ptr<SimWindow>(new SimWindow(std::move(context)));
}

uint32_t SimWindow::windowId() const {
    return SDL_GetWindowID(context_->getWindow());
}

void SimWindow::scale(float& x, float& y) const {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(context_->getWindow(), &width, &height);
    // A context 2560 pixels wide in a window 1280 units wide gives 2. A window size of zero gives
    // 1 instead of a division by zero.
    x = width > 0 ? static_cast<float>(context_->getWidth()) / static_cast<float>(width) : 1.0f;
    y = height > 0 ? static_cast<float>(context_->getHeight()) / static_cast<float>(height) : 1.0f;
}

void SimWindow::frameToWindow(float x, float y, int& windowX, int& windowY) const {
    float sx = 1.0f;
    float sy = 1.0f;
    scale(sx, sy);
    // The cast drops the fraction: at a scale of 2, frame x 101 becomes 50, which `pumpEvents`
    // would report as 100.
    windowX = static_cast<int>(x / sx);
    windowY = static_cast<int>(y / sy);
}

bool SimWindow::pumpEvents() {
    float sx = 1.0f;
    float sy = 1.0f;
    scale(sx, sy);
    // Closing only clears this flag; the loop still drains the rest of the queue before the caller
    // hears of it.
    bool open = true;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT:
            open = false;
            break;
        case SDL_KEYUP:
            if (event.key.keysym.sym == SDLK_ESCAPE) {
                open = false;
            }
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                open = false;
            } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                context_->resize(0, 0);
                // Must follow the context's resize, since the size passed on is read from the
                // context.
                engine::AppRunner::resize(context_->getWidth(), context_->getHeight());
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // A press while the finger is already down is ignored, so each begin is followed by an
            // end before the next begin.
            if (event.button.button == SDL_BUTTON_LEFT && !fingerDown_) {
                fingerDown_ = true;
                engine::AppRunner::touchBegin(0, event.button.x * sx, event.button.y * sy);
            }
            break;
        case SDL_MOUSEMOTION:
            if (fingerDown_) {
                // `touchesMove` takes parallel arrays; with a count of one, the addresses of
                // single locals serve.
                const int id = 0;
                const float x = event.motion.x * sx;
                const float y = event.motion.y * sy;
                engine::AppRunner::touchesMove(1, &id, &x, &y);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            // A release counts only after a press seen here, so the app gets no end without a
            // begin.
            if (event.button.button == SDL_BUTTON_LEFT && fingerDown_) {
                fingerDown_ = false;
                engine::AppRunner::touchEnd(0, event.button.x * sx, event.button.y * sy);
            }
            break;
        default:
            break;
        }
    }
    return open;
}

engine::Image SimWindow::screenshot() const {
    engine::Image image;
#if defined(PELORIN_SIM_X11)
    SDL_SysWMinfo info;
    // SDL reads this version to learn which layout of the struct the caller was built with, and
    // fails the query if it is not filled in.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(context_->getWindow(), &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        engine::logWarning("[sim] the window's content can be read on X11 only");
        return image;
    }
    Display* display = info.info.x11.display;
    // Waits until the server has handled the requests sent so far on this connection. `False`
    // keeps the queued events, which SDL still has to read.
    XSync(display, False);
    XWindowAttributes attributes;
    // The size comes from the server because `XGetImage` raises an error when the rectangle
    // reaches outside the window.
    if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0) {
        engine::logWarning("[sim] the display does not describe the window");
        return image;
    }
    XImage* shot = XGetImage(display, info.info.x11.window, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (shot == nullptr) {
        engine::logWarning("[sim] the display gave no picture of the window");
        return image;
    }
    // `__builtin_ctzl` is undefined for zero, so the masks are checked before the loop relies on
    // them.
    if (shot->red_mask == 0 || shot->green_mask == 0 || shot->blue_mask == 0) {
        engine::logWarning("[sim] the window's visual has no colour masks; its content cannot be read");
        XDestroyImage(shot);
        return image;
    }
    std::vector<uint8_t> rgba(static_cast<size_t>(shot->width) * static_cast<size_t>(shot->height) * 4);
    for (int y = 0; y < shot->height; ++y) {
        for (int x = 0; x < shot->width; ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            uint8_t* out = rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(shot->width) + x) * 4;
            // The mask picks the channel and its trailing zeros give the shift: with a red mask of
            // 0xff0000 the shift is 16, and pixel 0x336699 yields 0x33.
            out[0] = static_cast<uint8_t>((pixel & shot->red_mask) >> __builtin_ctzl(shot->red_mask));
            out[1] = static_cast<uint8_t>((pixel & shot->green_mask) >> __builtin_ctzl(shot->green_mask));
            out[2] = static_cast<uint8_t>((pixel & shot->blue_mask) >> __builtin_ctzl(shot->blue_mask));
            out[3] = 255;
        }
    }
    image.initWithRawData(rgba.data(), shot->width, shot->height, true);
    // Xlib's image belongs to the caller; it is freed only after its width and height have been
    // used above.
    XDestroyImage(shot);
#else
    engine::logWarning("[sim] this build reads no window content (no X11)");
#endif
    return image;
}

} // namespace sim
