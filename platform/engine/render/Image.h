#pragma once

#include "engine/base/UninitialisedAllocator.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace engine {

/// RGBA bytes of an image.
using PixelBuffer = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

/// A decoded picture: RGBA, 8 bits per channel, rows top first, alpha premultiplied into the colour (the engine's
/// rule; `initWithRawData` can take straight alpha and premultiplies it).
///
/// A plain value, safe to build and use on any thread (texture decoding runs on workers). A failed decode leaves
/// the image empty and logs one "[render]" line naming the source and what was wrong; it never leaves half an image.
class Image {
public:
    enum class Format { Unknown, PNG, JPEG, Raw };

    /// The largest side any image may have, in pixels, whatever the pixel limit says.
    static constexpr int MaxSide = 16384;
    /// The largest pixel count accepted (width × height).
    static constexpr int64_t MaxPixels = int64_t(8192) * 8192;
    /// The pixel limit's default: the largest texture side every GLES2 phone takes.
    static constexpr int DefaultPixelLimit = 4096;

    /// Pictures decoded from PNG or JPEG bytes whose header declares a side beyond this many pixels are refused
    /// from the header, before any pixel memory is reserved (a small file can declare a huge picture). Clamped to
    /// 1..MaxSide. Any thread; set it before pictures load, since a decode on a worker may read the old value.
    static void setPixelLimit(int pixelsPerSide);
    static int getPixelLimit();

    /// Decodes PNG or JPEG bytes (detected from their signature). `origin` names the source in log lines.
    bool initWithImageData(const uint8_t* data, size_t size, const std::string& origin = "memory");
    /// Reads the file through FileUtils (an absolute path as given, a relative one through the search paths) and
    /// decodes it. A missing, folder-shaped or unreadable path gives false with one log line; never throws.
    bool initWithImageFile(const std::string& path);
    /// Copies `width` × `height` RGBA pixels, rows top first; `premultiplied` tells whether the colour already is.
    bool initWithRawData(const uint8_t* rgba, int width, int height, bool premultiplied);

    bool isEmpty() const { return pixels_.empty(); }
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    Format getFormat() const { return format_; }
    /// Whether the source had an alpha channel (a JPEG never has one).
    bool hasAlpha() const { return hasAlpha_; }
    /// width × height × 4 bytes, premultiplied RGBA; empty when the image is.
    const PixelBuffer& getData() const { return pixels_; }
    /// The premultiplied pixel at (x, y), y counted from the top row.
    uint32_t getPixel(int x, int y) const;

    /// Writes the image as a PNG (straight alpha, as the format wants; `withAlpha` false drops the channel).
    /// False with a log line on failure. Any thread.
    bool saveToPNG(const std::string& path, bool withAlpha = true) const;
    /// The PNG bytes (empty on failure).
    std::vector<uint8_t> encodePNG(bool withAlpha = true) const;

    /// Multiplies the colour of straight-alpha RGBA pixels by their alpha, in place (rounded to nearest).
    static void premultiplyAlpha(uint8_t* rgba, size_t pixelCount);
    /// The inverse, for writing files; fully transparent pixels become black.
    static void unpremultiplyAlpha(uint8_t* rgba, size_t pixelCount);
    /// The format told by the first bytes.
    static Format detectFormat(const uint8_t* data, size_t size);

private:
    void clear();
    bool decodePNG(const uint8_t* data, size_t size, const std::string& origin);
    bool decodeJPEG(const uint8_t* data, size_t size, const std::string& origin);

    PixelBuffer pixels_;
    int width_ = 0;
    int height_ = 0;
    Format format_ = Format::Unknown;
    bool hasAlpha_ = false;
};

} // namespace engine
