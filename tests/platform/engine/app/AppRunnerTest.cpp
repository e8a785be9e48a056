/*
 * Drives the application runner the way a host program would and checks what appears in pixels
 * against where touches land. A helper creates a plain EGL context for the engine to adopt, and a
 * small test application fills its design area with red, so reading a pixel back shows whether
 * that point belongs to the design area. The usual order is: create the host surface, install the
 * application, start the runner, step a frame, then read pixels or send touches. Application,
 * director and runner are shared by the whole process, so they are reset around each test. Tests
 * that need a GL context skip themselves when the machine can't provide one.
 */
#include "engine/app/AppRunner.h"

#include "engine/app/Application.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/events/Touch.h"
#include "engine/render/GLContext.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "support/LogCapture.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

using engine::AppRunner;
using engine::GLContextAttrs;
using engine::ResolutionPolicy;

// What a host does before it calls the engine: an EGL pbuffer of the frame size with a GLES2 context, current on
// this thread, made with plain EGL so the engine knows nothing of it until it adopts it.
class HostSurface {
public:
    // Returns null when any EGL step fails, which the tests take as the sign to skip or stop. On
    // success the new context is current on the calling thread, as AppRunner::start() needs in
    // order to adopt it.
    static std::unique_ptr<HostSurface> make(int width, int height) {
        std::unique_ptr<HostSurface> surface(new HostSurface());
        return surface->init() && surface->resize(width, height) ? std::move(surface) : nullptr;
    }
    ~HostSurface() {
        // EGL postpones destroying a surface or context that is still current, so both are unbound
        // first. The display is left initialised, because it is shared by everything in the
        // process that uses it.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface_ != EGL_NO_SURFACE) {
            eglDestroySurface(display_, surface_);
        }
        if (context_ != EGL_NO_CONTEXT) {
            eglDestroyContext(display_, context_);
        }
    }

    // A new pbuffer for the same context, as a host's surface changes size and keeps its context.
    bool resize(int width, int height) {
        const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        EGLSurface made = eglCreatePbufferSurface(display_, config_, attributes);
        // The new surface is made current before the old one is destroyed, so the context changes
        // over directly and its GL objects survive.
        if (made == EGL_NO_SURFACE || !eglMakeCurrent(display_, made, made, context_)) {
            return false;
        }
        if (surface_ != EGL_NO_SURFACE) {
            eglDestroySurface(display_, surface_);
        }
        surface_ = made;
        // Kept for isRedAt(), which needs the current height to flip y.
        height_ = height;
        return true;
    }

    // Whether the pixel under a frame point (pixels, top-left origin) is the opaque red the test scene draws.
    bool isRedAt(float x, float yFromTop) const {
        unsigned char rgba[4] = {};
        // Framebuffer 0 is the pbuffer itself; drawing may have left another one bound, and
        // glReadPixels reads from whichever is bound.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadPixels(static_cast<GLint>(x), height_ - 1 - static_cast<GLint>(yFromTop), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba);
        return rgba[0] == 255 && rgba[1] == 0 && rgba[2] == 0 && rgba[3] == 255;
    }

private:
    HostSurface() = default;

    bool init() {
        // Asking without a display returns the client extensions, or null where EGL does not
        // support that query, so the pointer is tested before it is searched.
        const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (extensions && std::strstr(extensions, "EGL_MESA_platform_surfaceless") && getPlatformDisplay) {
            // The surfaceless platform works without a window system, which suits build machines.
            // If it is not offered or does not initialise, the default display is tried next.
            display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        }
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
            display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
            if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
                return false;
            }
        }
        // The config has 8 bits per colour channel, so the opaque red comes back as exactly 255,
        // 0, 0, 255. Depth and stencil are not requested, as the checks look at colour alone.
        const EGLint configAttributes[] = {EGL_RED_SIZE,
                                           8,
                                           EGL_GREEN_SIZE,
                                           8,
                                           EGL_BLUE_SIZE,
                                           8,
                                           EGL_ALPHA_SIZE,
                                           8,
                                           EGL_SURFACE_TYPE,
                                           EGL_PBUFFER_BIT,
                                           EGL_RENDERABLE_TYPE,
                                           EGL_OPENGL_ES2_BIT,
                                           EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(display_, configAttributes, &config_, 1, &count) || count == 0) {
            return false;
        }
        eglBindAPI(EGL_OPENGL_ES_API);
        // EGL creates a version 1 context unless told otherwise, and the shaders of GLES2 need
        // version 2.
        const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        context_ = eglCreateContext(display_, config_, EGL_NO_CONTEXT, contextAttributes);
        return context_ != EGL_NO_CONTEXT;
    }

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLConfig config_ = nullptr;
    EGLContext context_ = EGL_NO_CONTEXT;
    EGLSurface surface_ = EGL_NO_SURFACE;
    int height_ = 0;
};

// Launches a 100 x 100 point design area under a policy, filled with opaque red, so a readback shows where the
// design area landed.
class TestApplication : public engine::Application {
public:
    TestApplication(ResolutionPolicy policy, const GLContextAttrs& attrs) : policy_(policy), attrs_(attrs) {}

    void initGLContextAttrs() override { setGLContextAttrs(attrs_); }
    bool applicationDidFinishLaunching() override {
        engine::Director* director = engine::Director::getInstance();
        // The view is used without a check, so the runner must have given the director one before
        // it launches the application.
        director->getOpenGLView()->setDesignResolutionSize(100, 100, policy_);
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(engine::LayerColor::create(engine::Color4B(255, 0, 0, 255)));
        director->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

private:
    ResolutionPolicy policy_;
    GLContextAttrs attrs_;
};

class AppRunnerTest : public ::testing::Test {
protected:
    void SetUp() override { resetEngine(); }
    // The engine goes first, then the pool is cleared, so objects that were autoreleased during
    // the test do not live on into the next one.
    void TearDown() override {
        resetEngine();
        engine::PoolManager::getInstance().getCurrentPool()->clear();
    }

    // Also called between the cases of a table test, since a runner, application and director left
    // over from one case would carry its policy and context into the next.
    static void resetEngine() {
        AppRunner::reset();
        engine::Application::destroyInstance();
        engine::Director::destroyInstance();
    }

    // Has to come before AppRunner::start(), which launches the installed application.
    static void install(ResolutionPolicy policy = ResolutionPolicy::SHOW_ALL,
                        const GLContextAttrs& attrs = GLContextAttrs::rgba8Depth24Stencil8()) {
        engine::Application::install(std::make_unique<TestApplication>(policy, attrs));
    }

    // Each touch began at a frame point, as the listener saw it in design points (by touch id).
    static std::map<int, engine::Vec2> touchDesignPoints(const std::vector<engine::Vec2>& framePoints) {
        // Keyed by touch id, which is the index of the frame point, so a caller can match results
        // to its points whatever the order of delivery.
        std::map<int, engine::Vec2> seen;
        auto* listener = engine::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [&seen](engine::Touch* touch, engine::Event*) {
            seen[touch->getId()] = touch->getLocation();
            // Declines the touch, so no move or end has to follow and the points do not affect one
            // another.
            return false;
        };
        engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
        for (size_t i = 0; i < framePoints.size(); ++i) {
            AppRunner::touchBegin(static_cast<int>(i), framePoints[i].x, framePoints[i].y);
        }
        // A frame of zero length gives the runner the chance to deliver the touches without moving
        // time forward. It has to come before the listener is removed.
        AppRunner::stepFrame(0.0f);
        // The callback holds a reference to the local map, so the listener must be gone before
        // this function returns.
        dispatcher->removeEventListener(listener);
        return seen;
    }

    testing_support::LogCapture log_;
};

// No host surface is made here. Starting still succeeds and frames can be stepped, but there is no
// renderer, and the warning must appear exactly once, not again for the frame.
TEST_F(AppRunnerTest, WithoutACurrentContextTheApplicationRunsWithoutDrawing) {
    install();
    ASSERT_TRUE(AppRunner::start(400, 200));
    AppRunner::stepFrame(1.0f / 60.0f);
    EXPECT_EQ(engine::Director::getInstance()->getRenderer(), nullptr);
    EXPECT_EQ(engine::GLContext::getCurrent(), nullptr);
    EXPECT_EQ(log_.count(engine::LogLevel::Warning, "no GL context is current"), 1u) << log_.text();
}

TEST_F(AppRunnerTest, ContextAttributesAreTheApplicationsRequest) {
    // Nothing is installed yet, so the answer is the default attributes together with a log
    // message.
    EXPECT_EQ(AppRunner::requestGLContextAttrs(), GLContextAttrs());
    EXPECT_TRUE(log_.contains("before an application is installed")) << log_.text();
    // In order: red, green, blue, alpha, depth and stencil bits.
    GLContextAttrs lean{5, 6, 5, 0, 0, 0};
    install(ResolutionPolicy::SHOW_ALL, lean);
    EXPECT_EQ(AppRunner::requestGLContextAttrs(), lean);
}

// Where the design area lands (red) and where touches land in design points must agree: a touch is inside the
// 100 x 100 design area exactly where the frame shows it, including at the letterboxed corners.
TEST_F(AppRunnerTest, TheHostsContextDrawsTheViewportThatTouchesAreConvertedWith) {
    struct Point {
        // Coordinates ending in .5 are pixel centres. At 99.5 and 100.5 they pick the last pixel
        // of the bar and the first pixel of the design area, so an error of a single pixel shows.
        float x, y;    // frame pixels, top-left origin
        bool inDesign; // what the policy puts there
    };
    struct Case {
        const char* name;
        ResolutionPolicy policy;
        int width, height;
        std::vector<Point> points;
    };
    // Example for SHOW_ALL: the scale is the smaller of 400/100 and 200/100, so 2, and the area is
    // 200 wide with 100 left over on each side. A touch at x = 100.5 becomes (100.5 - 100) / 2 =
    // 0.25, and one at 99.5 becomes -0.25, outside. NO_BORDER takes the larger scale, 4, and
    // EXACT_FIT uses 4 across and 2 down.
    const std::vector<Case> cases = {
        // Scale 2, design area at x 100..300: bars left and right.
        {"SHOW_ALL landscape",
         ResolutionPolicy::SHOW_ALL,
         400,
         200,
         {{100.5f, 199.5f, true},
          {99.5f, 199.5f, false},
          {299.5f, 0.5f, true},
          {300.5f, 0.5f, false},
          {200, 100, true},
          {10, 100, false}}},
        // Scale 4: the design area overhangs the frame top and bottom, so everything shown is inside it.
        {"NO_BORDER landscape",
         ResolutionPolicy::NO_BORDER,
         400,
         200,
         {{0.5f, 0.5f, true}, {399.5f, 199.5f, true}, {200, 100, true}}},
        {"EXACT_FIT landscape", ResolutionPolicy::EXACT_FIT, 400, 200, {{0.5f, 0.5f, true}, {399.5f, 199.5f, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case installs its own policy and must not find the previous engine state.
        resetEngine();
        // Made before start(), because the runner adopts whichever context is current at that
        // moment. It lives until the end of the loop body, so its pixels can still be read after
        // the touches.
        std::unique_ptr<HostSurface> host = HostSurface::make(c.width, c.height);
        if (!host) {
            GTEST_SKIP() << "no EGL display or GLES2 pbuffer context on this machine";
        }
        install(c.policy);
        ASSERT_TRUE(AppRunner::start(c.width, c.height));
        ASSERT_NE(engine::Director::getInstance()->getRenderer(), nullptr);
        AppRunner::stepFrame(0.0f);
        std::vector<engine::Vec2> framePoints;
        for (const Point& p : c.points) {
            framePoints.emplace_back(p.x, p.y);
        }
        std::map<int, engine::Vec2> design = touchDesignPoints(framePoints);
        // A missing id would be inserted by operator[] below as a default point, which could pass
        // for a touch inside the area, so the count is checked first.
        ASSERT_EQ(design.size(), c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i) {
            const Point& p = c.points[i];
            const engine::Vec2& d = design[static_cast<int>(i)];
            const bool touchInside = d.x >= 0 && d.x <= 100 && d.y >= 0 && d.y <= 100;
            // The pixel and the touch are checked separately against the table, which tells a
            // wrong viewport apart from a wrong touch conversion.
            EXPECT_EQ(host->isRedAt(p.x, p.y), p.inDesign) << "pixel at (" << p.x << ", " << p.y << ")";
            EXPECT_EQ(touchInside, p.inDesign)
                << "touch at (" << p.x << ", " << p.y << ") landed at (" << d.x << ", " << d.y << ")";
        }
    }
}

TEST_F(AppRunnerTest, AResizeMovesTheViewportTheFrameAndTouches) {
    std::unique_ptr<HostSurface> host = HostSurface::make(400, 200);
    if (!host) {
        GTEST_SKIP() << "no EGL display or GLES2 pbuffer context on this machine";
    }
    install(ResolutionPolicy::SHOW_ALL);
    ASSERT_TRUE(AppRunner::start(400, 200));
    // The host changes its surface first and then tells the runner, so the engine sets its
    // viewport for a surface that already has the new size.
    ASSERT_TRUE(host->resize(200, 400));
    AppRunner::resize(200, 400);
    // A negative size must be logged and ignored; the checks below still expect 200 x 400 from the
    // call before.
    AppRunner::resize(-1, 400);
    EXPECT_TRUE(log_.contains("-1x400 pixels refused")) << log_.text();
    engine::GLContext* context = engine::GLContext::getCurrent();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->getWidth(), 200);
    EXPECT_EQ(context->getHeight(), 400);
    EXPECT_EQ(engine::Director::getInstance()->getOpenGLView()->getFrameSize().height, 400);

    // Portrait now: scale 2, the design area at y 100..300 from the top, bars above and below.
    AppRunner::stepFrame(0.0f);
    EXPECT_FALSE(host->isRedAt(100, 99.5f));
    EXPECT_TRUE(host->isRedAt(100, 100.5f));
    EXPECT_TRUE(host->isRedAt(0.5f, 299.5f));
    EXPECT_FALSE(host->isRedAt(0.5f, 300.5f));
    std::map<int, engine::Vec2> design = touchDesignPoints({{100, 100.5f}, {0.5f, 299.5f}});
    // Design y counts upwards from the bottom of the area at frame y 300: (300 - 100.5) / 2 =
    // 99.75. The second point gives 0.5 / 2 = 0.25 across and (300 - 299.5) / 2 = 0.25 up.
    EXPECT_NEAR(design[0].y, 99.75f, 1e-4f);
    EXPECT_NEAR(design[1].x, 0.25f, 1e-4f);
    EXPECT_NEAR(design[1].y, 0.25f, 1e-4f);
}

// Starting again with the same host context must keep the engine's context id, so GL objects stay
// usable; a different host context must lead to a new id. The first surface stays alive
// throughout, so the two contexts exist side by side and can't share a handle.
TEST_F(AppRunnerTest, ASurfaceMadeAgainAdoptsANewHostContextOnly) {
    std::unique_ptr<HostSurface> first = HostSurface::make(400, 200);
    if (!first) {
        GTEST_SKIP() << "no EGL display or GLES2 pbuffer context on this machine";
    }
    install(ResolutionPolicy::EXACT_FIT);
    ASSERT_TRUE(AppRunner::start(400, 200));
    const uint64_t adopted = engine::GLContext::getCurrentId();
    ASSERT_NE(adopted, 0u);
    ASSERT_TRUE(AppRunner::start(400, 200));
    EXPECT_EQ(engine::GLContext::getCurrentId(), adopted) << "the same host context is kept";

    // The host lost its surface and made a new context: GL objects are made again in it, and drawing goes on.
    std::unique_ptr<HostSurface> second = HostSurface::make(400, 200);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(AppRunner::start(400, 200));
    EXPECT_NE(engine::GLContext::getCurrentId(), adopted);
    AppRunner::stepFrame(0.0f);
    // Red in the middle of the new surface shows that the objects needed for drawing exist in the
    // new context.
    EXPECT_TRUE(second->isRedAt(200, 100));
    // After a reset the engine reports no current context, even though the host's own context
    // still exists.
    AppRunner::reset();
    EXPECT_EQ(engine::GLContext::getCurrent(), nullptr);
}

// The off-screen surface the engine makes itself has the buffers the application asks for.
TEST_F(AppRunnerTest, AHeadlessStartMakesTheContextTheApplicationAsksFor) {
    struct Case {
        GLContextAttrs attrs;
        bool depth, stencil;
    };
    // In order: depth and stencil both wanted, depth alone, and neither with 565 colour and no
    // alpha.
    const std::vector<Case> cases = {
        {GLContextAttrs::rgba8Depth24Stencil8(), true, true},
        {GLContextAttrs{8, 8, 8, 8, 16, 0}, true, false},
        {GLContextAttrs{5, 6, 5, 0, 0, 0}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.attrs.depthBits) + ", stencil " + std::to_string(c.attrs.stencilBits));
        resetEngine();
        install(ResolutionPolicy::SHOW_ALL, c.attrs);
        ASSERT_TRUE(AppRunner::startHeadless(400, 200));
        engine::GLContext* context = engine::GLContext::getCurrent();
        // start has already succeeded at this point; having no context means the machine offers no
        // GL, so there are no buffers to examine.
        if (!context) {
            GTEST_SKIP() << "no EGL display or GLES2 context on this machine";
        }
        // GL reports depth and stencil bits for the framebuffer that is bound, so the engine's
        // off-screen one has to be bound before asking.
        glBindFramebuffer(GL_FRAMEBUFFER, context->getScreenFramebuffer());
        GLint depthBits = 0, stencilBits = 0;
        glGetIntegerv(GL_DEPTH_BITS, &depthBits);
        glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
        // A driver may give more bits than asked for, so at least the requested number counts as
        // success. With 0 requested, the first half holds for any number and the second decides:
        // the buffer must then have no bits.
        EXPECT_EQ(depthBits >= c.attrs.depthBits && depthBits > 0, c.depth) << depthBits << " depth bits";
        EXPECT_EQ(stencilBits >= c.attrs.stencilBits && stencilBits > 0, c.stencil) << stencilBits << " stencil bits";

        AppRunner::stepFrame(0.0f);
        engine::Image frame = engine::Director::getInstance()->getRenderer()->readScreen();
        ASSERT_EQ(frame.getWidth(), 400);
        // The shift drops the lowest byte, alpha, and leaves red, green and blue, so opaque red
        // compares as 0xff0000.
        EXPECT_EQ(frame.getPixel(200, 100) >> 8, 0xff0000u) << "design area drawn";
        // With SHOW_ALL in a 400 x 200 frame the design area covers x 100 to 300, so x = 50 lies
        // in the left bar and must stay black.
        EXPECT_EQ(frame.getPixel(50, 100) >> 8, 0u) << "letterbox bar left clear";
    }
}

} // namespace
