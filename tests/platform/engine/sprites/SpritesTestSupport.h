#pragma once

// Shared set-up of the sprite tests: a fresh headless director with a renderer (counting without GL), the sprite
// fixtures on the search path, and clean caches afterwards.

#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "support/HeadlessDirector.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace spritestest {

/// The folder of the sprite fixtures, ending with "/".
std::string fixtures();

/// Drops the shared caches the sprite nodes use (frames, animations, textures) and forgets the search paths.
void resetCaches();

/// A 1024x768 headless director whose frames run through a renderer (no GL: it orders, batches and counts).
class SpritesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    engine::Scene* scene() const { return headless_->scene(); }
    engine::Renderer* renderer() const { return renderer_; }
    /// Steps one frame and answers its draw-call count.
    unsigned drawFrame();

    std::optional<testing_support::HeadlessDirector> headless_;
    engine::Renderer* renderer_ = nullptr;
};

} // namespace spritestest
