#pragma once

// The pictures the decode benchmarks read and the bare library decoders ours is measured against. Every decoder
// turns the same compressed bytes into 8-bit RGBA rows, top row first, in a buffer it allocates per call.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

/// A compressed picture made in memory so every run reads the same bytes.
struct EncodedPicture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;
    /// Decoded RGBA bytes (width × height × 4): what throughput is counted in.
    size_t decodedBytes() const { return size_t(width) * size_t(height) * 4; }
};

/// What our content looks like: a sprite sheet (RGBA, flat colour, soft edges, transparent gaps), a photo-like
/// picture as PNG (RGB with gradients and noise) and the same photo as JPEG (quality 90, 4:2:0).
enum class Picture { SheetPNG, PhotoPNG, PhotoJPEG, HeadJPEG };
const EncodedPicture& picture(Picture which);

/// RGBA pixels and their size; empty on failure.
struct DecodedPixels {
    std::unique_ptr<uint8_t[]> rgba;
    int width = 0;
    int height = 0;
};

/// libpng's classic (progressive-free) API with the expand / strip-16 / filler transforms to RGBA.
DecodedPixels decodeWithLibpng(const std::vector<uint8_t>& bytes);
/// libspng into SPNG_FMT_RGBA8.
DecodedPixels decodeWithSpng(const std::vector<uint8_t>& bytes);
/// libjpeg-turbo's libjpeg API straight into JCS_EXT_RGBA rows.
DecodedPixels decodeWithLibjpeg(const std::vector<uint8_t>& bytes);

} // namespace bench
