#include "engine/app/AppRunner.h"

#include "engine/app/Application.h"
#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"

namespace engine {
namespace {

bool started = false;
bool paused = false;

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

} // namespace

bool AppRunner::start(int widthPx, int heightPx) {
    ENGINE_ASSERT_ENGINE_THREAD();
    Application* application = Application::getInstance();
    if (!application) {
        logError("[app] the surface started but no application is installed; the init hook did not run");
        return false;
    }
    if (widthPx <= 0 || heightPx <= 0) {
        logError("[app] surface of %dx%d pixels refused: sizes must be positive", widthPx, heightPx);
        return false;
    }
    if (started) {
        logInfo("[app] surface made again (%dx%d); the application keeps running", widthPx, heightPx);
        return true;
    }
    application->initGLContextAttrs();
    Director* director = Director::getInstance();
    if (!director->getOpenGLView()) {
        director->setOpenGLView(GLView::create(Size(static_cast<float>(widthPx), static_cast<float>(heightPx))));
    }
    started = true;
    paused = false;
    if (!application->applicationDidFinishLaunching()) {
        logError("[app] the application did not launch");
    }
    return true;
}

bool AppRunner::isStarted() {
    return started;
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
    paused = true;
    Application::getInstance()->applicationDidEnterBackground();
    Director::getInstance()->pause();
}

void AppRunner::resume() {
    if (!ready("resume") || !paused) {
        return;
    }
    paused = false;
    Director::getInstance()->resume();
    Application::getInstance()->applicationWillEnterForeground();
}

bool AppRunner::isPaused() {
    return paused;
}

void AppRunner::reset() {
    started = false;
    paused = false;
}

} // namespace engine
