#pragma once

// The picture that the packing-tool fixtures describe (tests/data/sprites/packed.png, tests/data/skeleton/packed.png
// and its twice-as-large copy, made by tests/data/sprites/make_fixtures.py): a 10x6 "flag" whose every pixel
// differs, stored as it is, turned, trimmed, and turned and trimmed. Checks that a capture shows it upright.

#include "engine/render/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

namespace testing_support::packed {

constexpr int kFlagWidth = 10;
constexpr int kFlagHeight = 6;
/// The untrimmed picture the trimmed copies were cut from, and where the flag sits in it (from its left and
/// bottom edges).
constexpr int kSourceWidth = 14;
constexpr int kSourceHeight = 10;
constexpr int kTrimLeft = 1;
constexpr int kTrimBottom = 1;

/// The flag's pixel `x` from the left and `y` from the top, as Image::getPixel gives it (0xRRGGBBAA, opaque).
inline uint32_t flagPixel(int x, int y) {
    const auto r = static_cast<uint32_t>(30 + 22 * x);
    const auto g = static_cast<uint32_t>(40 + 36 * y);
    const auto b = static_cast<uint32_t>(200 - 12 * x - 10 * y);
    return r << 24 | g << 16 | b << 8 | 0xFFu;
}

/// Whether `image` (a capture, rows top first) shows the flag upright and unmirrored with its bottom-left pixel at
/// (`left`, `bottom`), y up; on failure, the first pixel that differs.
inline ::testing::AssertionResult showsFlagAt(const engine::Image& image, int left, int bottom) {
    for (int y = 0; y < kFlagHeight; ++y) {
        for (int x = 0; x < kFlagWidth; ++x) {
            const int row = image.getHeight() - 1 - (bottom + kFlagHeight - 1 - y);
            const uint32_t shown = image.getPixel(left + x, row);
            if (shown != flagPixel(x, y)) {
                char what[128];
                std::snprintf(what, sizeof what, "flag pixel (%d,%d) shows %08x, expected %08x", x, y, shown,
                              flagPixel(x, y));
                return ::testing::AssertionFailure() << what;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

/// Whether every pixel of the `width` x `height` box at (`left`, `bottom`), y up, is `background`, but for those
/// of a flag at (`flagLeft`, `flagBottom`).
inline ::testing::AssertionResult onlyFlagInBox(const engine::Image& image, int left, int bottom, int width, int height,
                                                int flagLeft, int flagBottom, uint32_t background) {
    for (int y = bottom; y < bottom + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            const bool flag =
                x >= flagLeft && x < flagLeft + kFlagWidth && y >= flagBottom && y < flagBottom + kFlagHeight;
            const uint32_t shown = image.getPixel(x, image.getHeight() - 1 - y);
            if (!flag && shown != background) {
                return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is not the background";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace testing_support::packed
