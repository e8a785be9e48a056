// The background scene's file reader over arbitrary text, on a layer that already holds characters for [name]
// positions: it must answer true or false and leave finite entries, never crash.
#include "characters/TouchArmature.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "resources/ArmatureDataDeal.h"
#include "scenes/BasicBgLayoutLayer.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static BasicBgLayoutLayer* layer = [] {
        engine::setLogSink([](engine::LogLevel, const std::string&) {});
        engine::Director::getInstance()->setOpenGLView(engine::GLView::create(engine::Size(1280, 720)));
        ArmatureDataDeal::setInterfaceType(INTERFACE_TYPE_1280);
        ArmatureDataDeal::sharedDataDeal();
        BasicBgLayoutLayer* made = BasicBgLayoutLayer::create("", "scene/", "speech/", INTERFACE_TYPE_1280);
        made->retain();
        return made;
    }();
    engine::PoolManager::ScopedPool pool;
    const std::string text(reinterpret_cast<const char*>(data), size);
    BgSceneFile scene;
    layer->parseSceneText(text, "fuzz.cfg", scene);
    for (const auto& entry : scene.npcs) {
        if (entry.first.empty() || entry.second.npcId.empty()) {
            __builtin_trap();
        }
    }
    return 0;
}
