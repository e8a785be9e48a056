#include "app/AppStart.h"

#include "app/AppDelegate.h"
#include "engine/app/AppRunner.h"
#include "scenes/SoundUtil.h"

#include <memory>

void AppStart::initHook() {
    if (!engine::Application::getInstance()) {
        // Content scripts reach the audio adapter through these bindings.
        registerSoundUtilScriptBindings();
        engine::Application::install(std::make_unique<AppDelegate>());
    }
}

bool AppStart::startWithSurface(int widthPx, int heightPx) {
    initHook();
    return engine::AppRunner::start(widthPx, heightPx);
}
