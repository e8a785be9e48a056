/*
 * Checks how Texture2D converts pixels, tracks size, format and kept image, and uploads to GL. The
 * plain tests run without a context, where a texture still knows its size but has the GL name 0.
 * The fixture tests draw a texture over the whole frame with blending off and read a pixel back.
 * The content scale factor is static and shared by the tests, so the one that changes it sets it
 * back to 1.
 */
#include "RenderTestSupport.h"

#include "engine/base/EngineThread.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace engine;
using namespace rendertest;

namespace {

// Reads a packed pixel in the machine's own byte order, as GL does for 16-bit formats. memcpy
// avoids alignment and aliasing trouble; the vector must hold at least two bytes.
uint16_t word(const std::vector<uint8_t>& bytes) {
    uint16_t value = 0;
    std::memcpy(&value, bytes.data(), 2);
    return value;
}

TEST(Texture2DTest, ConvertsEveryPixelFormat) {
    const uint8_t pixel[4] = {0xf1, 0x8c, 0x3a, 0x96}; // premultiplied RGBA
    // An empty bytes list marks a 16-bit format, for which packed is compared instead. The packed
    // value of a byte format is not used.
    struct Case {
        PixelFormat format;
        std::vector<uint8_t> bytes; // for byte formats
        uint16_t packed;            // for 16-bit formats
    };
    const Case cases[] = {
        {PixelFormat::RGBA8888, {0xf1, 0x8c, 0x3a, 0x96}, 0},
        {PixelFormat::BGRA8888, {0x3a, 0x8c, 0xf1, 0x96}, 0},
        {PixelFormat::RGB888, {0xf1, 0x8c, 0x3a}, 0},
        // 4 bits each: f, 8, 3, 9
        {PixelFormat::RGBA4444, {}, 0xf839},
        // 5/6/5: 0xf1>>3 = 30, 0x8c>>2 = 35, 0x3a>>3 = 7
        {PixelFormat::RGB565, {}, uint16_t(30 << 11 | 35 << 5 | 7)},
        // 5/5/5/1: 30, 0x8c>>3 = 17, 7, alpha 0x96 >= 128
        {PixelFormat::RGB5A1, {}, uint16_t(30 << 11 | 17 << 6 | 7 << 1 | 1)},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out = Texture2D::convertPixels(pixel, 1, c.format);
        // Has to stop the test on a mismatch, because word() below reads two bytes without
        // checking.
        ASSERT_EQ(out.size(), Texture2D::bytesPerPixel(c.format)) << pixelFormatName(c.format);
        if (c.bytes.empty()) {
            EXPECT_EQ(word(out), c.packed) << pixelFormatName(c.format);
        } else {
            EXPECT_EQ(out, c.bytes) << pixelFormatName(c.format);
        }
    }
    // Alpha below half drops the 1-bit alpha.
    const uint8_t faint[4] = {0, 0, 0, 0x7f};
    // 0x7f is 127, one short of the threshold of 128. The colour is black, so a set alpha bit
    // would be the only thing to make the word non-zero.
    EXPECT_EQ(word(Texture2D::convertPixels(faint, 1, PixelFormat::RGB5A1)), 0);
}

TEST(Texture2DTest, KeepsSizeWithoutContext) {
    Texture2D::setContentScaleFactor(2.0f);
    RefPtr<Texture2D> texture = Texture2D::create(makeImage(4, 2, std::vector<uint8_t>(32, 255)));
    // Set back before the first ASSERT, which returns from the test on failure and would leave the
    // factor at 2 for later tests.
    Texture2D::setContentScaleFactor(1.0f);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getPixelsWide(), 4);
    EXPECT_EQ(texture->getPixelsHigh(), 2);
    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::RGBA8888);
    // GL never gives the name 0 to a texture object, so it stands for nothing uploaded.
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_EQ(texture->getKeptImage(), nullptr);
    Texture2D::setContentScaleFactor(2.0f);
    // 4 by 2 pixels at two pixels a point make 2 by 1 points.
    EXPECT_EQ(texture->getContentSize(), Size(2, 1));
    Texture2D::setContentScaleFactor(1.0f);
    drainPool();
}

TEST(Texture2DTest, KeepsPixelsWhenAskedAndUpdatesInPlace) {
    Image red = makeImage(1, 1, {255, 0, 0, 255});
    RefPtr<Texture2D> texture = Texture2D::create(red, PixelFormat::RGB565, true);
    ASSERT_TRUE(texture);
    ASSERT_NE(texture->getKeptImage(), nullptr);
    EXPECT_EQ(texture->getKeptImage()->getPixel(0, 0), 0xff0000ffu);
    // The new image has another size (3 * 3 * 4 = 36 bytes). The texture takes over the size and
    // replaces its kept image, but stays in the RGB565 format chosen at creation.
    ASSERT_TRUE(texture->updateWithImage(makeImage(3, 3, std::vector<uint8_t>(36, 9))));
    EXPECT_EQ(texture->getPixelsWide(), 3);
    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::RGB565);
    EXPECT_EQ(texture->getKeptImage()->getWidth(), 3);
    drainPool();
}

TEST(Texture2DTest, EmptyImageGivesNoTextureAndLogLine) {
    LogCapture log;
    EXPECT_EQ(Texture2D::create(Image()), nullptr);
    EXPECT_TRUE(log.contains("[render]"));
}

// GoogleTest runs suites whose names end in DeathTest before the others, while few threads exist
// that could upset the child process.
TEST(Texture2DDeathTest, IsNeverMadeOffTheEngineThread) {
#ifdef NDEBUG
    GTEST_SKIP() << "the engine-thread check is a debug assertion";
#else
#ifdef PELORIN_TEST_EMULATED
    // Under qemu-user the kernel cannot start the binary again for a clean child; a fork needs no exec.
    GTEST_FLAG_SET(death_test_style, "fast");
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
#endif
    // Makes this thread the engine thread, so that the worker started below is certain to be a
    // different one.
    markEngineThread();
    Image image = makeImage(1, 1, {1, 2, 3, 255});
    // The block runs in a child process. Joining matters: destroying a joinable std::thread would
    // end the child as well, but without the expected message.
    EXPECT_DEATH(
        {
            std::thread worker([&] { Texture2D::create(image); });
            worker.join();
        },
        "off the engine thread");
#endif
}

// Adds nothing to GLTest but a suite name of its own, as GoogleTest does not allow TEST and TEST_F
// to share one.
class Texture2DGLTest : public GLTest {};

// Each format goes through its own conversion and upload path; what GL shows must be the truncated colour.
TEST_F(Texture2DGLTest, UploadsEveryFormat) {
    const uint8_t straight[4] = {0xf1, 0x8c, 0x3a, 0xff};
    // Widens a value of the given bits to 0..255; adding half the divisor rounds to nearest. For
    // 30 in 5 bits: (30 * 255 + 15) / 31 = 247.
    auto expand = [](int value, int bits) { return (value * 255 + ((1 << bits) - 1) / 2) / ((1 << bits) - 1); };
    struct Case {
        PixelFormat format;
        int r, g, b;
    };
    const Case cases[] = {
        {PixelFormat::RGBA8888, 0xf1, 0x8c, 0x3a},
        {PixelFormat::BGRA8888, 0xf1, 0x8c, 0x3a},
        {PixelFormat::RGB888, 0xf1, 0x8c, 0x3a},
        {PixelFormat::RGBA4444, expand(0xf, 4), expand(0x8, 4), expand(0x3, 4)},
        {PixelFormat::RGB565, expand(30, 5), expand(35, 6), expand(7, 5)},
        {PixelFormat::RGB5A1, expand(30, 5), expand(17, 5), expand(7, 5)},
    };
    Renderer renderer;
    for (const Case& c : cases) {
        RefPtr<Texture2D> texture =
            Texture2D::create(makeImage(1, 1, std::vector<uint8_t>(straight, straight + 4)), c.format);
        ASSERT_TRUE(texture);
        ASSERT_NE(texture->getName(), 0u);
        renderer.beginFrame(testProjection());
        Quad quad = makeQuad(0, 0, Width, Height);
        renderer.addQuads(0, texture.get(), nullptr, BlendFunc::DISABLE, &quad, 1);
        renderer.endFrame();
        // Packed as red, green, blue, alpha from the top byte down. The casts come before the
        // shifts because 0xf1 << 24 does not fit a signed int.
        uint32_t expected = uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | 0xff;
        uint32_t actual = renderer.readScreen().getPixel(10, 10);
        EXPECT_TRUE(near(actual, expected, 1))
            << pixelFormatName(c.format) << ": " << hex(actual) << " expected " << hex(expected);
    }
}

TEST_F(Texture2DGLTest, UploadsKeptPixelsUnderALaterContext) {
    context_.reset(); // no context while the texture is made
    // The last argument keeps the pixels. The source image is a temporary, so without a kept copy
    // nothing would be left to upload later.
    RefPtr<Texture2D> texture = Texture2D::create(makeImage(1, 1, {0, 255, 0, 255}), PixelFormat::Default, true);
    EXPECT_EQ(texture->getName(), 0u);
    context_ = HeadlessGLContext::create(Width, Height);
    ASSERT_TRUE(context_);
    // The name turns from 0 to a real one although the texture was not recreated or updated after
    // the context appeared.
    EXPECT_NE(texture->getName(), 0u);
    Renderer renderer;
    renderer.beginFrame(testProjection());
    Quad quad = makeQuad(0, 0, Width, Height);
    renderer.addQuads(0, texture.get(), nullptr, BlendFunc::DISABLE, &quad, 1);
    renderer.endFrame();
    EXPECT_EQ(hex(renderer.readScreen().getPixel(3, 3)), "00ff00ff");
}

} // namespace
