// A refresh file over arbitrary text: its lines cut, the sequence line read into actions, and the whole file run
// on a layer without NPCs (files it names are missing). It must end or wait, never crash.
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "resources/ArmatureDataDeal.h"
#include "scenes/BasicBgLayoutLayer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string folder;
    static bool ready = [] {
        engine::setLogSink([](engine::LogLevel, const std::string&) {});
        engine::Director::getInstance()->setOpenGLView(engine::GLView::create(engine::Size(1280, 720)));
        char pattern[] = "/tmp/refresh-fuzz-XXXXXX";
        folder = std::string(mkdtemp(pattern)) + "/";
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(folder);
        ArmatureDataDeal::setInterfaceType(INTERFACE_TYPE_1280);
        ArmatureDataDeal::sharedDataDeal();
        return true;
    }();
    (void)ready;
    engine::PoolManager::ScopedPool pool;
    // A fresh layer per input: what one file merges must not pile up for the next.
    BasicBgLayoutLayer* layer = BasicBgLayoutLayer::create("", "scene/", "speech/", INTERFACE_TYPE_1280);
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const std::string& line : BasicBgLayoutLayer::splitRefreshLines(text)) {
        layer->parseRefreshActions(line);
    }
    if (FILE* file = std::fopen((folder + "r.cfg").c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    engine::FileUtils::getInstance()->purgeCachedEntries();
    int ends = 0;
    layer->refreshAction("r.cfg", [&ends]() { ++ends; });
    layer->stopCurRefreshAction();
    layer->refreshAction("missing.cfg", nullptr);
    return 0;
}
