#include "app/AppStart.h"

#include "app/AppDelegate.h"
#include "characters/TouchArmature.h"
#include "engine/app/AppRunner.h"
#include "resources/ArmatureDataDeal.h"
#include "scenes/BasicBgLayoutLayer.h"
#include "scenes/SoundUtil.h"

#include <memory>

void AppStart::initHook() {
    if (!engine::Application::getInstance()) {
        // Content scripts reach the audio adapter, the characters, the resource lists and the background scenes through
        // these bindings.
        registerSoundUtilScriptBindings();
        registerTouchArmatureScriptBindings();
        registerArmatureDataDealScriptBindings();
        registerBasicBgLayoutLayerScriptBindings();
        engine::Application::install(std::make_unique<AppDelegate>());
    }
}

bool AppStart::startWithSurface(int widthPx, int heightPx) {
    initHook();
    return engine::AppRunner::start(widthPx, heightPx);
}

engine::GLContextAttrs AppStart::requestedGLContextAttrs() {
    initHook();
    return engine::AppRunner::requestGLContextAttrs();
}
