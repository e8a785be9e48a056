#pragma once

// Golden-image machinery for rendering tests.
//
//     testing_support::Screenshot shot(256, 128);
//     PELORIN_REQUIRE_SCREENSHOT(shot);            // skips the test when this machine has no EGL / GLES2
//     shot.scene()->addChild(mySprite);
//     EXPECT_TRUE(shot.matchesGolden("sprites_sheet"));
//
// References live in tests/golden/<name>.png. With PELORIN_UPDATE_GOLDEN=1 in the environment, `matchesGolden`
// writes the captured frame as the new reference and passes. A failing comparison writes <name>.actual.png and
// <name>.diff.png into the "screenshot-failures" folder next to the test executable (in the build folder) and
// names both files in the failure message.

#include "engine/render/HeadlessGLContext.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "support/HeadlessDirector.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace testing_support {

/// How far a capture may stray from its reference. Defaults suit Mesa's software rasterizer across versions.
struct GoldenTolerance {
    /// Largest difference allowed in any one channel (0..255) before a pixel counts as differing.
    int channel = 8;
    /// Pixels allowed to differ; negative means 0.5 % of the frame (edges of rotated or scaled shapes).
    long maxDifferingPixels = -1;
};

/// The result of comparing two images.
struct ImageComparison {
    bool sameSize = false;
    long differingPixels = 0;
    int largestChannelDifference = 0;
    /// Per pixel: red where it differs beyond the tolerance, the reference dimmed elsewhere.
    engine::Image difference;
};

/// Compares two images pixel by pixel (premultiplied RGBA as the engine holds them).
ImageComparison compareImages(const engine::Image& actual, const engine::Image& expected, int channelTolerance);

/// Compares `actual` with tests/golden/<name>.png as described at the top of this file.
::testing::AssertionResult matchesGolden(const engine::Image& actual, const std::string& name,
                                         const GoldenTolerance& tolerance = {});

/// Folder where failing comparisons leave their images (created on demand).
std::string screenshotFailureFolder();

/// A headless frame to draw test scenes into: an EGL context of `width` × `height` pixels, a fresh director whose
/// design size equals the frame (one point per pixel) with a running scene, and a renderer attached to it.
/// The clear colour is opaque black. Engine thread only; one at a time.
class Screenshot {
public:
    Screenshot(int width, int height);
    ~Screenshot();
    Screenshot(const Screenshot&) = delete;
    Screenshot& operator=(const Screenshot&) = delete;

    /// False when this machine offers no EGL display or GLES2 context; see `skipReason`.
    bool available() const { return context_ != nullptr; }
    const std::string& skipReason() const { return skipReason_; }

    /// The running scene (design-sized, origin bottom-left). Null when not available.
    engine::Scene* scene() const;
    HeadlessDirector& director() { return *director_; }
    /// The renderer attached to the director (its counters describe the last captured frame).
    engine::Renderer* renderer() const { return renderer_; }

    /// Steps one frame of `dt` seconds (drawing it) and reads the frame back. Empty when not available.
    engine::Image capture(float dt = 0.0f);
    /// capture() compared with tests/golden/<name>.png.
    ::testing::AssertionResult matchesGolden(const std::string& name, const GoldenTolerance& tolerance = {});

private:
    std::unique_ptr<engine::HeadlessGLContext> context_;
    std::optional<HeadlessDirector> director_;
    engine::Renderer* renderer_ = nullptr; // retained by the director
    std::string skipReason_;
};

} // namespace testing_support

/// Skips the current test (GTEST_SKIP) when the Screenshot cannot draw on this machine.
#define PELORIN_REQUIRE_SCREENSHOT(shot)                                                                               \
    do {                                                                                                               \
        if (!(shot).available()) {                                                                                     \
            GTEST_SKIP() << (shot).skipReason();                                                                       \
        }                                                                                                              \
    } while (false)
