// Any bytes read as a sprite sheet must give frames that lie inside their texture, or no frames with a log line;
// the sanitizers catch the rest.
#include "engine/base/AutoreleasePool.h"
#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/files/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/sprites/SpriteSheet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

engine::Texture2D* sheetTexture() {
    static engine::RefPtr<engine::Texture2D> texture = [] {
        std::vector<uint8_t> pixels(64 * 64 * 4, 255);
        engine::Image image;
        image.initWithRawData(pixels.data(), 64, 64, true);
        return engine::RefPtr<engine::Texture2D>(engine::Texture2D::create(image));
    }();
    return texture.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        engine::setLogSink([](engine::LogLevel, const std::string&) {});
        engine::markEngineThread();
        return true;
    }();
    (void)ready;
    engine::ValueMap dict = engine::FileUtils::getValueMapFromData(reinterpret_cast<const char*>(data), size, "fuzz");
    {
        engine::RefPtr<engine::SpriteFrameCache> cache(engine::SpriteFrameCache::create());
        cache->addSpriteFramesWithDictionary(dict, sheetTexture(), "fuzz");
        for (const auto& [name, frame] : cache->getSpriteFrames()) {
            engine::Rect region = frame->getTextureRegionInPixels();
            if (region.getMinX() < 0 || region.getMinY() < 0 || region.getMaxX() > 64 || region.getMaxY() > 64) {
                std::abort(); // a frame outside its texture got through
            }
            // Building a sprite touches the texture coordinates and the trimmed layout.
            (void)engine::Sprite::createWithSpriteFrame(frame.get())->getQuad();
        }
    }
    engine::PoolManager::getInstance().getCurrentPool()->clear();
    return 0;
}
