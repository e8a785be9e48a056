// The outline and blur programs from assets/shder checked on drawn pixels (headless GLES2), and the blurred
// screenshot's orientation.

#include "effects/ShaderTools.h"

#include "engine/base/RefPtr.h"
#include "engine/files/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/LayerColor.h"
#include "engine/sprites/Sprite.h"
#include "support/LogCapture.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using engine::Image;
using engine::RefPtr;
using engine::Sprite;
using engine::Texture2D;
using engine::Vec3;

constexpr uint32_t kBlack = 0x000000ffu;
constexpr uint32_t kRed = 0xff0000ffu;
constexpr uint32_t kGreen = 0x00ff00ffu;

int channel(uint32_t pixel, int index) { // 0 red .. 3 alpha
    return int((pixel >> (24 - 8 * index)) & 0xffu);
}

bool near(uint32_t pixel, uint32_t expected, int tolerance = 3) {
    for (int i = 0; i < 4; ++i) {
        if (std::abs(channel(pixel, i) - channel(expected, i)) > tolerance) {
            return false;
        }
    }
    return true;
}

/// A `size`-square picture, transparent but for an opaque square of `colour` (0xRRGGBBAA) from `first` to `last`
/// (inclusive) on both axes.
Texture2D* squareTexture(int size, int first, int last, uint32_t colour) {
    std::vector<uint8_t> rgba(size_t(size) * size * 4, 0);
    for (int y = first; y <= last; ++y) {
        for (int x = first; x <= last; ++x) {
            for (int c = 0; c < 4; ++c) {
                rgba[(size_t(y) * size + x) * 4 + c] = uint8_t(channel(colour, c));
            }
        }
    }
    Image image;
    EXPECT_TRUE(image.initWithRawData(rgba.data(), size, size, false));
    Texture2D* texture = Texture2D::create(image);
    texture->setAliasTexParameters();
    return texture;
}

class ShaderToolsScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedRoot_ = engine::FileUtils::getInstance()->getDefaultResourceRootPath();
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(PELORIN_ASSETS_DIR);
    }
    void TearDown() override { engine::FileUtils::getInstance()->setDefaultResourceRootPath(savedRoot_); }

    std::string savedRoot_;
};

TEST_F(ShaderToolsScreenshotTest, OutlineRingsTheOpaquePixelsAndLeavesThemAlone) {
    testing_support::Screenshot shot(64, 64);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    // 32x32 picture with a 12x12 red square at 10..21, shown 1:1 centred: the square covers 26..37 on screen.
    RefPtr<Texture2D> texture(squareTexture(32, 10, 21, kRed));
    Sprite* sprite = Sprite::createWithTexture(texture.get());
    sprite->setPosition(32, 32);
    shot.scene()->addChild(sprite);
    testing_support::LogCapture log;
    ASSERT_TRUE(ShaderTools::outLineEffect(sprite, Vec3(0, 255, 0), 1.0f));
    const Image frame = shot.capture();
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_TRUE(log.lines(engine::LogLevel::Warning).empty()) << log.text();

    int ring = 0;
    for (int row = 0; row < 64; ++row) {
        for (int x = 0; x < 64; ++x) {
            const int y = 63 - row;
            const int dx = std::max({26 - x, x - 37, 0});
            const int dy = std::max({26 - y, y - 37, 0});
            const int distance = std::max(dx, dy);
            const uint32_t expected = distance == 0 ? kRed : distance == 1 ? kGreen : kBlack;
            const uint32_t shown = frame.getPixel(x, row);
            ASSERT_TRUE(near(shown, expected)) << "at " << x << "," << y << " shows " << std::hex << shown;
            ring += distance == 1;
        }
    }
    EXPECT_EQ(ring, 14 * 14 - 12 * 12);
}

TEST_F(ShaderToolsScreenshotTest, MissingShaderFileDrawsThePicturePlainly) {
    testing_support::Screenshot shot(64, 64);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    RefPtr<Texture2D> texture(squareTexture(32, 10, 21, kRed));
    Sprite* sprite = Sprite::createWithTexture(texture.get());
    sprite->setPosition(32, 32);
    shot.scene()->addChild(sprite);
    const Image plain = shot.capture();
    ASSERT_FALSE(plain.isEmpty());

    testing_support::LogCapture log;
    ASSERT_TRUE(ShaderTools::outLineEffect(sprite, Vec3(0, 1, 0), 1, "", "shder/missing_outline.glsl"));
    const Image fallback = shot.capture();
    EXPECT_EQ(fallback.getData(), plain.getData()) << "drawn as without the effect, not left out";
    EXPECT_EQ(log.count(engine::LogLevel::Warning), 1u) << log.text();
    EXPECT_TRUE(log.contains("shder/missing_outline.glsl"));
    EXPECT_TRUE(near(fallback.getPixel(32, 32), kRed));
}

/// Pixels of the row through the middle of `frame` that show anything (red above 8).
int litWidth(const Image& frame) {
    int lit = 0;
    const int row = frame.getHeight() / 2;
    for (int x = 0; x < frame.getWidth(); ++x) {
        lit += channel(frame.getPixel(x, row), 0) > 8;
    }
    return lit;
}

TEST_F(ShaderToolsScreenshotTest, BlurWidensWithTheRadius) {
    testing_support::Screenshot shot(96, 96);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    // An 8x8 white square in the middle of a transparent 64x64 picture.
    RefPtr<Texture2D> texture(squareTexture(64, 28, 35, 0xffffffffu));
    Sprite* sprite = Sprite::createWithTexture(texture.get());
    sprite->setPosition(48, 48);
    shot.scene()->addChild(sprite);
    const int sharp = litWidth(shot.capture());
    EXPECT_EQ(sharp, 8);

    std::vector<int> widths;
    for (float radius : {2.0f, 5.0f, 10.0f}) {
        ASSERT_TRUE(ShaderTools::blurEffect(sprite, false, "", ShaderTools::kBlurShaderFile, radius, 6.0f));
        const Image frame = shot.capture();
        widths.push_back(litWidth(frame));
        // The middle dims as the light spreads, but stays the brightest part.
        EXPECT_GT(channel(frame.getPixel(48, 48), 0), 40) << radius;
    }
    EXPECT_GT(widths[0], sharp);
    EXPECT_GT(widths[1], widths[0]);
    EXPECT_GT(widths[2], widths[1]);
    // The light reaches about one radius beyond each side of the square.
    EXPECT_NEAR(widths[2], 8 + 2 * 10, 4);

    ShaderTools::clearEffect(sprite, false);
    EXPECT_EQ(litWidth(shot.capture()), sharp) << "cleared: sharp again";
}

TEST_F(ShaderToolsScreenshotTest, BlurredScreenshotStandsUprightAndIsSoft) {
    testing_support::Screenshot shot(96, 64);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    // A white square near the top-left corner: (12..27, 36..51), y up.
    engine::LayerColor* square = engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), 16, 16);
    square->setPosition(12, 36);
    shot.scene()->addChild(square);
    const Image sharp = shot.capture();
    ASSERT_FALSE(sharp.isEmpty());

    RefPtr<Sprite> blurred(ShaderTools::getBlurScreenShot(shot.scene()));
    ASSERT_TRUE(blurred);
    EXPECT_EQ(blurred->getContentSize().width, 96.0f);
    EXPECT_EQ(blurred->getContentSize().height, 64.0f);
    square->removeFromParent();
    blurred->setPosition(48, 32);
    shot.scene()->addChild(blurred.get());
    const Image frame = shot.capture();
    ASSERT_FALSE(frame.isEmpty());

    // Where the light lies: its centre stays on the square's (20, 44), so the picture is neither flipped nor moved.
    double sumX = 0, sumY = 0, sum = 0;
    int lit = 0;
    for (int row = 0; row < 64; ++row) {
        for (int x = 0; x < 96; ++x) {
            const int value = channel(frame.getPixel(x, row), 0);
            sumX += double(value) * x;
            sumY += double(value) * (63 - row);
            sum += value;
            lit += value > 8;
        }
    }
    ASSERT_GT(sum, 0.0);
    EXPECT_NEAR(sumX / sum, 19.5, 1.5);
    EXPECT_NEAR(sumY / sum, 43.5, 1.5);
    EXPECT_GT(lit, 16 * 16 + 100) << "the light spreads beyond the square";
    // Soft: just outside the square there is some light, and its edge is no longer full white.
    EXPECT_GT(channel(frame.getPixel(30, 63 - 44), 0), 8);
    EXPECT_LT(channel(frame.getPixel(12, 63 - 44), 0), 250);
    EXPECT_EQ(channel(frame.getPixel(80, 63 - 10), 0), 0) << "far away stays dark";
}

} // namespace
