#pragma once

// Fixture makers and harness pieces shared by the render tests.

#include "engine/base/Log.h"
#include "engine/math/Mat4.h"
#include "engine/render/HeadlessGLContext.h"
#include "engine/render/Image.h"
#include "engine/render/Quad.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace rendertest {

/// PNG bytes written by libpng itself (straight alpha in, as files hold it); `channels` 1 (grey), 3 or 4.
std::vector<uint8_t> makePng(int width, int height, const std::vector<uint8_t>& pixels, int channels);
/// A baseline JPEG of one RGB colour, written by libjpeg.
std::vector<uint8_t> makeJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b, int quality = 95);
/// An image from straight-alpha RGBA pixels, top row first (premultiplied on the way in).
engine::Image makeImage(int width, int height, const std::vector<uint8_t>& straightRgba);

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

using testing_support::LogCapture;
using testing_support::TempDir;

/// Releases what the tests autoreleased (the director does this once per frame).
void drainPool();

/// A test that needs GL: a 64x64 headless context, skipped with the reason when EGL gives none here.
class GLTest : public ::testing::Test {
public:
    static constexpr int Width = 64;
    static constexpr int Height = 64;

protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<engine::HeadlessGLContext> context_;
};

/// An axis-aligned quad in points with texture coordinates over the whole texture (v = 0 at the top).
engine::Quad makeQuad(float x, float y, float width, float height,
                      engine::Color4B color = engine::Color4B(255, 255, 255, 255));
/// The projection of the 64x64 test frame: one point per pixel.
engine::Mat4 testProjection();

/// RGBA of one pixel as 0xRRGGBBAA, and a readable form for failures.
std::string hex(uint32_t pixel);
/// Whether every channel differs by at most `tolerance`.
bool near(uint32_t a, uint32_t b, int tolerance);

} // namespace rendertest
