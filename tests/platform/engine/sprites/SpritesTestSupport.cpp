/*
 * Sets up and tears down the shared engine state around each sprite test and steps its frames. The
 * singletons are destroyed both before and after a test, so that one which failed early leaves
 * nothing behind.
 */
#include "SpritesTestSupport.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/files/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/AnimationCache.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace spritestest {

std::string fixtures() {
    return std::string(PELORIN_SOURCE_DIR) + "/tests/data/sprites/";
}

void resetCaches() {
    engine::AnimationCache::destroyInstance();
    engine::SpriteFrameCache::destroyInstance();
    // Releases autoreleased objects while the director still exists.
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
    // The director keeps the renderer alive from here on; renderer_ is a plain pointer, valid only
    // as long as headless_ is.
    renderer->release();
    renderer_ = renderer;
}

void SpritesTest::TearDown() {
    // The director's wrapper goes first, before the singletons beneath it are destroyed.
    headless_.reset();
    resetCaches();
}

unsigned SpritesTest::drawFrame() {
    headless_->step(0.0f);
    return renderer_->getDrawCalls();
}

} // namespace spritestest
