#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"
#include "engine/render/Image.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

/// How a texture's pixels are stored on the GPU; images are converted from RGBA8888 at upload.
enum class PixelFormat { Default, RGBA8888, BGRA8888, RGBA4444, RGB888, RGB565, RGB5A1 };

/// The name used in log lines ("RGBA4444").
const char* pixelFormatName(PixelFormat format);

/// A picture on the GPU. Ref-counted; created (and destroyed) only on the engine thread (asserted in debug builds).
///
/// Size is in pixels; the content size is in points (pixels ÷ the content scale factor). Without a GL context the
/// texture keeps its size and format and, when asked to keep its pixels, the decoded image; it then uploads them
/// when it is first bound under a context. Its colour is premultiplied by alpha (the engine's rule).
class Texture2D : public Ref {
public:
    /// Autoreleased; null (with a log line) for an empty image. `keepPixels` keeps the decoded image in memory.
    static Texture2D* create(const Image& image, PixelFormat format = PixelFormat::Default, bool keepPixels = false);
    /// Autoreleased; an uninitialised RGBA8888 texture of the given pixel size (render targets draw into it).
    static Texture2D* createEmpty(int pixelsWide, int pixelsHigh);
    ~Texture2D() override;

    bool initWithImage(const Image& image, PixelFormat format = PixelFormat::Default, bool keepPixels = false);
    bool initEmpty(int pixelsWide, int pixelsHigh);
    /// Replaces the pixels (and size) in place, keeping this object, so whatever holds it shows the new picture.
    /// The format and the keep-pixels choice stay.
    bool updateWithImage(const Image& image);

    int getPixelsWide() const { return pixelsWide_; }
    int getPixelsHigh() const { return pixelsHigh_; }
    Size getContentSizeInPixels() const { return Size(float(pixelsWide_), float(pixelsHigh_)); }
    /// Points.
    Size getContentSize() const;
    PixelFormat getPixelFormat() const { return format_; }
    bool hasPremultipliedAlpha() const { return true; }
    /// Whether the source picture had an alpha channel.
    bool hasAlpha() const { return hasAlpha_; }

    /// The GL name under the current context, uploading kept pixels when needed; 0 without a context (or when
    /// the pixels were made under another context and not kept).
    GLuint getName();
    /// The decoded image when the texture keeps its pixels, else null.
    const Image* getKeptImage() const { return keptImage_.get(); }
    void setKeepPixels(bool keep);

    /// Linear filtering (the default) or nearest.
    void setAntiAliasTexParameters();
    void setAliasTexParameters();
    bool isAntiAlias() const { return antiAlias_; }

    /// A line for cache dumps: "<size> <format> refs=<count>".
    std::string getDescription() const;

    /// The format `Default` stands for (RGBA8888 unless changed). Engine thread.
    static void setDefaultPixelFormat(PixelFormat format);
    static PixelFormat getDefaultPixelFormat();
    /// Pixels per point; the director sets it from the design resolution. Engine thread.
    static void setContentScaleFactor(float factor);
    static float getContentScaleFactor();

    /// Converts `pixelCount` premultiplied RGBA8888 pixels to `format`'s bytes as uploaded: RGBA8888 and BGRA8888
    /// 4 bytes, RGB888 3, the 16-bit formats 2 (native-endian words, channels truncated to their bits).
    static std::vector<uint8_t> convertPixels(const uint8_t* rgba, size_t pixelCount, PixelFormat format);
    static size_t bytesPerPixel(PixelFormat format);

private:
    Texture2D() = default;
    PixelFormat resolve(PixelFormat format) const;
    /// Uploads `image` (null for uninitialised storage) under the current context.
    void upload(const Image* image);
    void applyFilter();
    void deleteName();

    int pixelsWide_ = 0;
    int pixelsHigh_ = 0;
    PixelFormat format_ = PixelFormat::RGBA8888;
    bool hasAlpha_ = true;
    bool antiAlias_ = true;
    bool keepPixels_ = false;
    std::unique_ptr<Image> keptImage_;
    GLuint name_ = 0;
    uint64_t contextId_ = 0;
};

} // namespace engine
