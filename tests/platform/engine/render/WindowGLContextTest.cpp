#include "RenderTestSupport.h"

#include "engine/render/HostGLContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/WindowGLContext.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace engine;
using namespace rendertest;

namespace {

// SDL's off-screen video driver stands in for a display, so the windowed path runs on a machine without one.
TEST(WindowGLContextTest, DrawsIntoAnOffscreenWindow) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    std::unique_ptr<WindowGLContext> window = WindowGLContext::create("test", 32, 16);
    if (!window) {
        GTEST_SKIP() << "SDL gives no GLES2 window here";
    }
    EXPECT_EQ(window->getWidth(), 32);
    EXPECT_EQ(window->getHeight(), 16);
    EXPECT_EQ(GLContext::getCurrent(), window.get());
    Renderer renderer;
    renderer.setClearColor(Color4F(1, 0, 0, 1));
    renderer.beginFrame(Mat4::orthographic(0, 32, 0, 16, -1, 1));
    renderer.flush();
    Image frame = renderer.readScreen();
    renderer.endFrame();
    ASSERT_EQ(frame.getWidth(), 32);
    EXPECT_EQ(hex(frame.getPixel(3, 3)), "ff0000ff");
    window.reset();
    EXPECT_EQ(GLContext::getCurrent(), nullptr);
}

TEST(HostGLContextTest, UsesTheHostsCurrentContextAndFramebuffer) {
    // The headless context plays the host here: it makes a context current, the host wrapper only records it.
    std::unique_ptr<HeadlessGLContext> host = HeadlessGLContext::create(8, 8);
    if (!host) {
        GTEST_SKIP() << "no EGL display or GLES2 context on this machine";
    }
    uint64_t hostId = host->getId();
    {
        HostGLContext wrapper(8, 8, host->getScreenFramebuffer());
        EXPECT_NE(GLContext::getCurrentId(), hostId);
        Renderer renderer;
        renderer.setClearColor(Color4F(0, 0, 1, 1));
        renderer.beginFrame(Mat4::orthographic(0, 8, 0, 8, -1, 1));
        renderer.endFrame();
        EXPECT_EQ(hex(renderer.readScreen().getPixel(1, 1)), "0000ffff");
    }
    EXPECT_EQ(GLContext::getCurrent(), nullptr);
}

} // namespace
