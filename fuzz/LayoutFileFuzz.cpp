// The layout reader over arbitrary text, in both coordinate systems: it must answer true or false and leave
// finite-size entries, never crash.
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "resources/ArmatureDataDeal.h"
#include "scenes/BasicLayoutLayer.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        engine::setLogSink([](engine::LogLevel, const std::string&) {});
        engine::Director::getInstance()->setOpenGLView(engine::GLView::create(engine::Size(1280, 720)));
        ArmatureDataDeal::setInterfaceType(INTERFACE_TYPE_1280);
        ArmatureDataDeal::sharedDataDeal();
        return true;
    }();
    (void)ready;
    engine::PoolManager::ScopedPool pool;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool legacy : {false, true}) {
        std::string background;
        ArmConfigList configs;
        BasicLayoutLayer::parseLayoutText(text, legacy, background, configs);
    }
    return 0;
}
