// Any bytes read as a particle file must give a system (empty when the file is bad) that steps and draws without
// fault; the sanitizers catch the rest.
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/files/FileUtils.h"
#include "engine/particles/ParticleFileReader.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        engine::setLogSink([](engine::LogLevel, const std::string&) {});
        engine::Director::getInstance(); // the engine thread and its texture cache
        return true;
    }();
    (void)ready;
    engine::PoolManager::ScopedPool pool;
    const char* text = reinterpret_cast<const char*>(data);
    engine::ValueMap dictionary = engine::FileUtils::getValueMapFromData(text, size, "fuzz");
    engine::RefPtr<engine::ParticleSystemQuad> system = engine::ParticleSystemQuad::create(dictionary);
    system->setRandomSeed(uint32_t(size));
    engine::Renderer renderer;
    for (float dt : {0.0f, 1.0f / 60.0f, 0.25f, 2.0f}) {
        system->update(dt);
        renderer.beginFrame(engine::Mat4());
        system->visit(&renderer, engine::Mat4(), 0);
        renderer.endFrame();
    }
    // The embedded-picture path on raw bytes too (base64 or not, gzip or not).
    (void)engine::ParticleFileReader::decodeEmbeddedImage(std::string(text, size), "fuzz");
    engine::Director::getInstance()->getTextureCache()->removeAllTextures();
    return 0;
}
