/*
 * Translates a host's surface, frame, touch and pause events into calls on the installed
 * Application and the Director. The start call prepares the view and the drawing context, then
 * launches the application; the events that follow pass through a shared check that drops them
 * until then. State lives in file-level variables, so there is one run per process at a time, and
 * reset returns it to the beginning. A repeated start refreshes the context and frame size but
 * does not launch again.
 */
#include "engine/app/AppRunner.h"

#include "engine/app/Application.h"
#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/render/HeadlessGLContext.h"
#include "engine/render/HostGLContext.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"

#include <memory>

namespace engine {
namespace {

bool started = false;
bool paused = false;
// At most one of these is set: the host's context the engine adopted, or the off-screen one it made.
std::unique_ptr<HostGLContext> hostContext;
std::unique_ptr<HeadlessGLContext> headlessContext;

// Gate for host events: besides the started flag it checks the application, which can be destroyed
// separately while started is still true.
bool ready(const char* what) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!started || !Application::getInstance()) {
        logWarning("[app] %s before the surface started; ignored", what);
        return false;
    }
    return true;
}

GLView* view(const char* what) {
    if (!ready(what)) {
        return nullptr;
    }
    GLView* glView = Director::getInstance()->getOpenGLView();
    if (!glView) {
        logWarning("[app] %s without a view; ignored", what);
    }
    return glView;
}

bool validSize(int widthPx, int heightPx) {
    if (widthPx <= 0 || heightPx <= 0) {
        logError("[app] surface of %dx%d pixels refused: sizes must be positive", widthPx, heightPx);
        return false;
    }
    return true;
}

// Draws into the context current on this thread, adopting the host's when the engine has none.
void attachDrawing(int widthPx, int heightPx) {
    // This has to come before the current-context test below, since a new host context is adopted
    // only when the engine has none.
    if (hostContext && !hostContext->isPlatformContextCurrent()) {
        // The host lost its surface and made a new context: the old GL names are gone with it.
        logInfo("[app] the host made a new GL context; GL objects are made again in it");
        hostContext.reset();
    }
    if (!GLContext::getCurrent()) {
        hostContext = HostGLContext::adoptCurrent(widthPx, heightPx);
        if (!hostContext) {
            logWarning("[app] no GL context is current on the GL thread; frames run without drawing");
            // Returning here leaves the director without a new renderer, while the rest of start
            // goes on and launches the application.
            return;
        }
    }
    Director* director = Director::getInstance();
    if (!director->getRenderer()) {
        auto* renderer = new Renderer();
        director->setRenderer(renderer);
        // Gives up the reference that came from new, leaving the director to keep the renderer
        // alive.
        renderer->release();
    }
}

void applyFrameSize(int widthPx, int heightPx) {
    if (GLView* glView = Director::getInstance()->getOpenGLView()) {
        glView->setFrameSize(Size(static_cast<float>(widthPx), static_cast<float>(heightPx)));
    }
    GLContext* context = GLContext::getCurrent();
    // The context is resized only when a dimension differs, so a repeated event with the same size
    // costs nothing. A refusal is logged, and the view keeps the new size.
    if (context && (context->getWidth() != widthPx || context->getHeight() != heightPx) &&
        !context->resize(widthPx, heightPx)) {
        logWarning("[app] the GL context could not take the frame size %dx%d", widthPx, heightPx);
    }
}

} // namespace

GLContextAttrs AppRunner::requestGLContextAttrs() {
    ENGINE_ASSERT_ENGINE_THREAD();
    Application* application = Application::getInstance();
    if (!application) {
        logWarning("[app] context attributes asked for before an application is installed; defaults answered");
        return GLContextAttrs();
    }
    // The hook stores its wishes through setGLContextAttrs, so it must run before they are read
    // back.
    application->initGLContextAttrs();
    return Application::getGLContextAttrs();
}

bool AppRunner::startHeadless(int widthPx, int heightPx) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // start refuses a bad size or a missing application with its own log line.
    if (!started && Application::getInstance() && widthPx > 0 && heightPx > 0) {
        // Made before start so that attachDrawing finds a current context and adopts none from a
        // host. If creation yields nothing, start still runs, without drawing. The started test
        // keeps a second call from replacing a context that is in use.
        headlessContext = HeadlessGLContext::create(widthPx, heightPx, requestGLContextAttrs());
    }
    return start(widthPx, heightPx);
}

bool AppRunner::start(int widthPx, int heightPx) {
    ENGINE_ASSERT_ENGINE_THREAD();
    Application* application = Application::getInstance();
    if (!application) {
        logError("[app] the surface started but no application is installed; the init hook did not run");
        return false;
    }
    if (!validSize(widthPx, heightPx)) {
        return false;
    }
    if (started) {
        logInfo("[app] surface made again (%dx%d); the application keeps running", widthPx, heightPx);
        attachDrawing(widthPx, heightPx);
        applyFrameSize(widthPx, heightPx);
        return true;
    }
    // Runs even if a host has already asked through requestGLContextAttrs, so an application's
    // hook can be called more than once before launch and should tolerate that.
    application->initGLContextAttrs();
    Director* director = Director::getInstance();
    // A view the caller installed earlier is kept as it is, with its own frame size.
    if (!director->getOpenGLView()) {
        director->setOpenGLView(GLView::create(Size(static_cast<float>(widthPx), static_cast<float>(heightPx))));
    }
    attachDrawing(widthPx, heightPx);
    // Set before the launch so that calls the application makes back into this class while
    // launching pass the ready check.
    started = true;
    paused = false;
    // A failed launch is only logged: started stays true, start returns true and frames continue
    // to be accepted.
    if (!application->applicationDidFinishLaunching()) {
        logError("[app] the application did not launch");
    }
    return true;
}

bool AppRunner::isStarted() {
    return started;
}

void AppRunner::resize(int widthPx, int heightPx) {
    if (ready("resize") && validSize(widthPx, heightPx)) {
        applyFrameSize(widthPx, heightPx);
    }
}

void AppRunner::stepFrame() {
    if (ready("frame step")) {
        Director::getInstance()->mainLoop();
    }
}

void AppRunner::stepFrame(float dt) {
    if (ready("frame step")) {
        Director::getInstance()->stepFrame(dt);
    }
}

void AppRunner::touchBegin(int id, float x, float y) {
    // A single pointer is passed as arrays of one, using the addresses of the parameters, which
    // are valid only during this call.
    if (GLView* glView = view("touch")) {
        glView->handleTouchesBegin(1, &id, &x, &y);
    }
}

void AppRunner::touchEnd(int id, float x, float y) {
    if (GLView* glView = view("touch")) {
        glView->handleTouchesEnd(1, &id, &x, &y);
    }
}

void AppRunner::touchesMove(int count, const int ids[], const float xs[], const float ys[]) {
    if (GLView* glView = view("touch")) {
        glView->handleTouchesMove(count, ids, xs, ys);
    }
}

void AppRunner::touchesCancel(int count, const int ids[], const float xs[], const float ys[]) {
    if (GLView* glView = view("touch")) {
        glView->handleTouchesCancel(count, ids, xs, ys);
    }
}

void AppRunner::pause() {
    if (!ready("pause") || paused) {
        return;
    }
    // The flag changes before the callbacks, so a pause requested from inside them is ignored
    // instead of nesting.
    paused = true;
    Application::getInstance()->applicationDidEnterBackground();
    Director::getInstance()->pause();
}

void AppRunner::resume() {
    if (!ready("resume") || !paused) {
        return;
    }
    // Undoes pause in the opposite order, so the director is already running when the application
    // reacts.
    paused = false;
    Director::getInstance()->resume();
    Application::getInstance()->applicationWillEnterForeground();
}

bool AppRunner::isPaused() {
    return paused;
}

// The application, the director and its view are left alone; Application::destroyInstance is a
// separate step. The next start counts as a first one and launches again.
void AppRunner::reset() {
    started = false;
    paused = false;
    hostContext.reset();
    headlessContext.reset();
}

} // namespace engine
