// Any bytes as label text, with any wrapping width and alignment, must lay out and draw without fault.
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/label/Label.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        engine::setLogSink([](engine::LogLevel, const std::string&) {});
        engine::Director::getInstance();
        return true;
    }();
    (void)ready;
    if (size < 3) {
        return 0;
    }
    engine::PoolManager::ScopedPool pool;
    // The first bytes choose the layout; the rest is the text.
    const float width = float(data[0]) * 2.0f;
    const auto h = engine::TextHAlignment(data[1] % 3);
    const auto v = engine::TextVAlignment((data[1] / 3) % 3);
    const float fontSize = 6.0f + float(data[2] % 64);
    std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
    engine::RefPtr<engine::Label> label = engine::Label::createWithSystemFont(
        text, "", fontSize, engine::Size(data[2] & 0x80 ? width : 0.0f, float(data[0])), h, v);
    label->setMaxLineWidth(width);
    engine::Renderer renderer;
    renderer.beginFrame(engine::Mat4());
    label->visit(&renderer, engine::Mat4(), 0);
    renderer.endFrame();
    return 0;
}
