#include "SpritesTestSupport.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/AnimationCache.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace spritestest {

std::string fixtures() {
    return std::string(PELORIN_SOURCE_DIR) + "/tests/data/sprites/";
}

LogCapture::LogCapture() {
    engine::setLogSink([this](engine::LogLevel, const std::string& line) { lines_.push_back(line); });
}

LogCapture::~LogCapture() {
    engine::setLogSink(nullptr);
}

bool LogCapture::contains(const std::string& text) const {
    for (const std::string& line : lines_) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void resetCaches() {
    engine::AnimationCache::destroyInstance();
    engine::SpriteFrameCache::destroyInstance();
    engine::PoolManager::getInstance().getCurrentPool()->clear();
    engine::Director::destroyInstance();
    engine::FileUtils::destroyInstance();
}

void SpritesTest::SetUp() {
    resetCaches();
    engine::FileUtils::getInstance()->addSearchPath(fixtures(), true);
    headless_.emplace();
    auto* renderer = new engine::Renderer();
    headless_->director()->setRenderer(renderer);
    renderer->release();
    renderer_ = renderer;
}

void SpritesTest::TearDown() {
    headless_.reset();
    resetCaches();
}

unsigned SpritesTest::drawFrame() {
    headless_->step(0.0f);
    return renderer_->getDrawCalls();
}

} // namespace spritestest
