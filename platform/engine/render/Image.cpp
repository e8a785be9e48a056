#include "engine/render/Image.h"

#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <jpeglib.h>
// jpeglib.h needs stdio first; jerror.h names the warning codes.
#include <jerror.h>
#include <png.h>

namespace engine {
namespace {

std::atomic<int> pixelLimit{Image::DefaultPixelLimit};

bool acceptableSize(int64_t width, int64_t height, const std::string& origin) {
    if (width <= 0 || height <= 0 || width > Image::MaxSide || height > Image::MaxSide ||
        width * height > Image::MaxPixels) {
        logWarning("[render] %s: image size %lldx%lld is empty or too large", origin.c_str(),
                   static_cast<long long>(width), static_cast<long long>(height));
        return false;
    }
    return true;
}

// Called with the header's size before a decoder reserves anything for the pixels.
bool acceptableDecodedSize(int64_t width, int64_t height, const std::string& origin) {
    int limit = pixelLimit.load(std::memory_order_relaxed);
    if (width > limit || height > limit) {
        logWarning("[render] %s: picture of %lldx%lld pixels is beyond the limit of %d a side; not decoded",
                   origin.c_str(), static_cast<long long>(width), static_cast<long long>(height), limit);
        return false;
    }
    return acceptableSize(width, height, origin);
}

// libjpeg reports fatal errors by calling error_exit, which must not return; we jump back to the decode call.
// Everything the jump crosses is libjpeg's C code, and every C++ object lives in the caller's frame.
struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    cinfo->err->format_message(cinfo, manager->message);
    std::longjmp(manager->jump, 1);
}

// A truncated file only draws a warning from libjpeg (it pads with grey); we treat it as the corruption it is.
void jpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        jpegErrorExit(cinfo);
    }
}

struct JpegDecode {
    jpeg_decompress_struct cinfo{};
    JpegErrorManager error{};
    PixelBuffer pixels;
    std::vector<uint8_t> row;
    int width = 0;
    int height = 0;
};

void cmykRowToRgba(const uint8_t* cmyk, uint8_t* rgba, int width) {
    // Adobe writes CMYK JPEGs inverted, which is what nearly every such file in the wild is.
    for (int x = 0; x < width; ++x, cmyk += 4, rgba += 4) {
        unsigned k = cmyk[3];
        rgba[0] = static_cast<uint8_t>((cmyk[0] * k + 127) / 255);
        rgba[1] = static_cast<uint8_t>((cmyk[1] * k + 127) / 255);
        rgba[2] = static_cast<uint8_t>((cmyk[2] * k + 127) / 255);
        rgba[3] = 255;
    }
}

// Returns false with state.error.message filled on failure, or emptied when the reason is logged. Keep C++ objects out
// of this frame (see above).
bool runJpegDecode(JpegDecode& state, const uint8_t* data, size_t size, const std::string& origin) {
    state.cinfo.err = jpeg_std_error(&state.error.base);
    state.error.base.error_exit = jpegErrorExit;
    state.error.base.emit_message = jpegEmitMessage;
    if (setjmp(state.error.jump)) {
        jpeg_destroy_decompress(&state.cinfo);
        return false;
    }
    jpeg_create_decompress(&state.cinfo);
    jpeg_mem_src(&state.cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&state.cinfo, TRUE);
    if (!acceptableDecodedSize(state.cinfo.image_width, state.cinfo.image_height, origin)) {
        state.error.message[0] = '\0'; // logged already
        jpeg_destroy_decompress(&state.cinfo);
        return false;
    }
    bool cmyk = state.cinfo.jpeg_color_space == JCS_CMYK || state.cinfo.jpeg_color_space == JCS_YCCK;
    state.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&state.cinfo);
    state.width = static_cast<int>(state.cinfo.output_width);
    state.height = static_cast<int>(state.cinfo.output_height);
    size_t stride = static_cast<size_t>(state.width) * 4;
    // Uninitialised storage: every row is written by the decoder before anyone reads it.
    try {
        state.pixels.resize(stride * static_cast<size_t>(state.height));
        if (cmyk) {
            state.row.resize(stride);
        }
    } catch (const std::bad_alloc&) {
        logWarning("[render] %s: out of memory for %dx%d pixels", origin.c_str(), state.width, state.height);
        state.error.message[0] = '\0';
        jpeg_destroy_decompress(&state.cinfo);
        return false;
    }
    while (state.cinfo.output_scanline < state.cinfo.output_height) {
        uint8_t* target = state.pixels.data() + stride * state.cinfo.output_scanline;
        JSAMPROW rowPointer = cmyk ? state.row.data() : target;
        jpeg_read_scanlines(&state.cinfo, &rowPointer, 1);
        if (cmyk) {
            cmykRowToRgba(state.row.data(), target, state.width);
        }
    }
    jpeg_finish_decompress(&state.cinfo);
    jpeg_destroy_decompress(&state.cinfo);
    return true;
}

} // namespace

void Image::clear() {
    pixels_.clear();
    pixels_.shrink_to_fit();
    width_ = height_ = 0;
    format_ = Format::Unknown;
    hasAlpha_ = false;
}

Image::Format Image::detectFormat(const uint8_t* data, size_t size) {
    static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size >= 8 && std::memcmp(data, pngSignature, 8) == 0) {
        return Format::PNG;
    }
    if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff) {
        return Format::JPEG;
    }
    return Format::Unknown;
}

bool Image::initWithImageData(const uint8_t* data, size_t size, const std::string& origin) {
    clear();
    if (data == nullptr || size == 0) {
        logWarning("[render] %s: no image data", origin.c_str());
        return false;
    }
    switch (detectFormat(data, size)) {
    case Format::PNG:
        return decodePNG(data, size, origin);
    case Format::JPEG:
        return decodeJPEG(data, size, origin);
    default:
        logWarning("[render] %s: not a PNG or JPEG image", origin.c_str());
        return false;
    }
}

bool Image::initWithImageFile(const std::string& path) {
    clear();
    std::vector<uint8_t> bytes;
    if (!FileUtils::getInstance()->readWholeFile(path, bytes)) {
        return false; // the file layer logged which file and why
    }
    return initWithImageData(bytes.data(), bytes.size(), path);
}

void Image::setPixelLimit(int pixelsPerSide) {
    pixelLimit.store(std::clamp(pixelsPerSide, 1, MaxSide), std::memory_order_relaxed);
}

int Image::getPixelLimit() {
    return pixelLimit.load(std::memory_order_relaxed);
}

bool Image::initWithRawData(const uint8_t* rgba, int width, int height, bool premultiplied) {
    clear();
    if (rgba == nullptr || !acceptableSize(width, height, "raw data")) {
        return false;
    }
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    pixels_.assign(rgba, rgba + count * 4);
    if (!premultiplied) {
        premultiplyAlpha(pixels_.data(), count);
    }
    width_ = width;
    height_ = height;
    format_ = Format::Raw;
    hasAlpha_ = true;
    return true;
}

bool Image::decodePNG(const uint8_t* data, size_t size, const std::string& origin) {
    // The simplified API keeps libpng's longjmp error handling inside libpng.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        logWarning("[render] %s: corrupt PNG (%s)", origin.c_str(), image.message);
        return false;
    }
    if (!acceptableDecodedSize(image.width, image.height, origin)) {
        png_image_free(&image);
        return false;
    }
    bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    PixelBuffer pixels;
    try {
        pixels.resize(PNG_IMAGE_SIZE(image));
    } catch (const std::bad_alloc&) {
        logWarning("[render] %s: out of memory for %ux%u pixels", origin.c_str(), image.width, image.height);
        png_image_free(&image);
        return false;
    }
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        logWarning("[render] %s: corrupt or truncated PNG (%s)", origin.c_str(), image.message);
        png_image_free(&image);
        return false;
    }
    width_ = static_cast<int>(image.width);
    height_ = static_cast<int>(image.height);
    pixels_ = std::move(pixels);
    premultiplyAlpha(pixels_.data(), pixels_.size() / 4);
    format_ = Format::PNG;
    hasAlpha_ = alpha;
    return true;
}

bool Image::decodeJPEG(const uint8_t* data, size_t size, const std::string& origin) {
    JpegDecode state;
    if (!runJpegDecode(state, data, size, origin)) {
        if (state.error.message[0] != '\0') {
            logWarning("[render] %s: corrupt or truncated JPEG (%s)", origin.c_str(), state.error.message);
        }
        return false;
    }
    width_ = state.width;
    height_ = state.height;
    pixels_ = std::move(state.pixels);
    format_ = Format::JPEG;
    hasAlpha_ = false;
    return true;
}

uint32_t Image::getPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return 0;
    }
    const uint8_t* p = pixels_.data() + (static_cast<size_t>(y) * width_ + x) * 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are read as words with red in the low byte");

// Colour times alpha, rounded to nearest, exactly: with t = c * a + 128, (t + (t >> 8)) >> 8 == round(c * a / 255)
// for all c, a in 0..255. Red and blue go through together in the two 16-bit halves of one word (no carry
// crosses: t + (t >> 8) stays below 65536).
inline uint32_t premultiplyPixel(uint32_t pixel) {
    uint32_t a = pixel >> 24;
    uint32_t rb = (pixel & 0x00ff00ffu) * a + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    uint32_t g = ((pixel >> 8) & 0xffu) * a + 0x80u;
    g = ((g + (g >> 8)) >> 8) & 0xffu;
    return rb | g << 8 | a << 24;
}

} // namespace

void Image::premultiplyAlpha(uint8_t* rgba, size_t pixelCount) {
    // Blocks of pixels: fully opaque ones (most of a photo, the insides of sprites) are skipped; the others are
    // multiplied without branches, which the compiler vectorises. Opaque pixels come out unchanged either way.
    constexpr size_t Block = 16;
    uint32_t words[Block];
    size_t i = 0;
    for (; i + Block <= pixelCount; i += Block, rgba += Block * 4) {
        std::memcpy(words, rgba, sizeof(words));
        uint32_t opaque = 0xff000000u;
        for (uint32_t word : words) {
            opaque &= word;
        }
        if (opaque == 0xff000000u) {
            continue;
        }
        for (uint32_t& word : words) {
            word = premultiplyPixel(word);
        }
        std::memcpy(rgba, words, sizeof(words));
    }
    for (; i < pixelCount; ++i, rgba += 4) {
        uint32_t word;
        std::memcpy(&word, rgba, 4);
        word = premultiplyPixel(word);
        std::memcpy(rgba, &word, 4);
    }
}

void Image::unpremultiplyAlpha(uint8_t* rgba, size_t pixelCount) {
    for (size_t i = 0; i < pixelCount; ++i, rgba += 4) {
        unsigned a = rgba[3];
        if (a == 255) {
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            unsigned value = a == 0 ? 0 : (rgba[c] * 255 + a / 2) / a;
            rgba[c] = static_cast<uint8_t>(value > 255 ? 255 : value);
        }
    }
}

std::vector<uint8_t> Image::encodePNG(bool withAlpha) const {
    std::vector<uint8_t> out;
    if (isEmpty()) {
        logWarning("[render] cannot encode an empty image as PNG");
        return out;
    }
    PixelBuffer straight = pixels_;
    unpremultiplyAlpha(straight.data(), straight.size() / 4);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width_);
    image.height = static_cast<png_uint_32>(height_);
    image.format = PNG_FORMAT_RGBA;
    if (!withAlpha) {
        // Drop the channel by packing RGB rows, which the simplified writer then takes as they are.
        size_t count = straight.size() / 4;
        for (size_t i = 0; i < count; ++i) {
            std::memmove(&straight[i * 3], &straight[i * 4], 3);
        }
        straight.resize(count * 3);
        image.format = PNG_FORMAT_RGB;
    }
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, straight.data(), 0, nullptr)) {
        logWarning("[render] cannot encode PNG (%s)", image.message);
        return out;
    }
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, straight.data(), 0, nullptr)) {
        logWarning("[render] cannot encode PNG (%s)", image.message);
        out.clear();
        return out;
    }
    out.resize(size);
    return out;
}

bool Image::saveToPNG(const std::string& path, bool withAlpha) const {
    std::vector<uint8_t> bytes = encodePNG(withAlpha);
    if (bytes.empty()) {
        return false;
    }
    // Written beside the target and renamed, so a reader never sees half a picture.
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
            logWarning("[render] cannot write %s", path.c_str());
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        logWarning("[render] cannot write %s", path.c_str());
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace engine
