// The golden-image machinery itself (tests/support/Screenshot.h).

#include "support/Screenshot.h"
#include "engine/render/Image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

// Builds an opaque picture of one grey level. Each pixel takes four bytes with alpha last, so the
// loop starts at index 3 and sets every fourth byte to 255.
engine::Image solid(int width, int height, uint8_t grey) {
    // Converting the width first makes the whole product a size_t, so it is not computed in int.
    std::vector<uint8_t> pixels(size_t(width) * height * 4, grey);
    for (size_t i = 3; i < pixels.size(); i += 4) {
        pixels[i] = 255;
    }
    engine::Image image;
    image.initWithRawData(pixels.data(), width, height, true);
    return image;
}

TEST(Screenshot, ComparisonCountsPixelsBeyondTheChannelTolerance) {
    engine::Image expected = solid(10, 10, 100);
    engine::PixelBuffer pixels = expected.getData();
    // Four bytes make a pixel and ten pixels a row: index 0 is in pixel (0, 0), 4 in (1, 0) and 41
    // in (0, 1). A difference of exactly 8 still counts as equal.
    pixels[0] = 108; // within 8
    pixels[4] = 109; // beyond
    pixels[41] = 50; // beyond
    engine::Image actual;
    actual.initWithRawData(pixels.data(), 10, 10, true);
    testing_support::ImageComparison result = testing_support::compareImages(actual, expected, 8);
    EXPECT_TRUE(result.sameSize);
    EXPECT_EQ(result.differingPixels, 2);
    // The largest difference is |50 - 100|, from the last change.
    EXPECT_EQ(result.largestChannelDifference, 50);
    // Red where a pixel differs (0xRRGGBBAA), the reference dimmed elsewhere.
    EXPECT_EQ(result.difference.getPixel(1, 0), 0xff0000ffu);
    EXPECT_EQ(result.difference.getPixel(0, 1), 0xff0000ffu);
    EXPECT_NE(result.difference.getPixel(0, 0), 0xff0000ffu);
    EXPECT_FALSE(testing_support::compareImages(solid(10, 9, 100), expected, 8).sameSize);
}

TEST(Screenshot, MissingReferenceFailsAndLeavesTheCapture) {
    // While references are being updated a mismatch is not a failure to test for, so the test
    // steps aside.
    const char* update = std::getenv("PELORIN_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        GTEST_SKIP() << "updating references";
    }
    ::testing::AssertionResult result = testing_support::matchesGolden(solid(4, 4, 10), "no_such_reference_xyz");
    EXPECT_FALSE(result);
    std::string actual = testing_support::screenshotFailureFolder() + "/no_such_reference_xyz.actual.png";
    EXPECT_NE(std::string(result.message()).find(actual), std::string::npos) << result.message();
    EXPECT_TRUE(std::filesystem::exists(actual));
    // Removed so that a capture from this run cannot satisfy the existence check of a later one.
    std::filesystem::remove(actual);
}

TEST(Screenshot, MismatchLeavesTheCaptureAndADifferenceImage) {
    const char* update = std::getenv("PELORIN_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        GTEST_SKIP() << "updating references";
    }
    // render_texture.png is a 64x64 reference of the sprite tests; a flat grey picture is far from it.
    ::testing::AssertionResult result = testing_support::matchesGolden(solid(64, 64, 10), "render_texture");
    EXPECT_FALSE(result);
    const std::string folder = testing_support::screenshotFailureFolder();
    // Here a reference exists to compare with, so a difference image is expected beside the
    // capture. The message has to name both files.
    for (const char* suffix : {".actual.png", ".diff.png"}) {
        std::string path = folder + "/render_texture" + suffix;
        EXPECT_NE(std::string(result.message()).find(path), std::string::npos) << result.message();
        EXPECT_TRUE(std::filesystem::exists(path));
        std::filesystem::remove(path);
    }
}

} // namespace
