/*
 * Holds the single installed application and the context attributes requested for its surface,
 * both as process-wide state.
 */
#include "engine/app/Application.h"

#include "engine/base/EngineThread.h"

namespace engine {
namespace {
std::unique_ptr<Application> installed;
GLContextAttrs contextAttrs;
} // namespace

Application* Application::getInstance() {
    return installed.get();
}

void Application::install(std::unique_ptr<Application> application) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // Attributes set earlier survive a replacement; only destroyInstance restores the defaults.
    installed = std::move(application);
}

void Application::destroyInstance() {
    installed.reset();
    contextAttrs = GLContextAttrs();
}

void Application::setGLContextAttrs(const GLContextAttrs& attrs) {
    contextAttrs = attrs;
}

GLContextAttrs Application::getGLContextAttrs() {
    return contextAttrs;
}

} // namespace engine
