/*
 * Paints test pictures in memory, compresses them to PNG or JPEG, and decodes such bytes with
 * libpng, libspng and libjpeg directly. The pictures are all built on the first request and kept,
 * so that request should happen outside a timed section. The decoders share no state: each call
 * sets up its library, allocates the output and tears the library down again, and that cost
 * belongs to what is measured.
 */
#include "Decoders.h"

#include "engine/render/Image.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <random>

#include <jpeglib.h>
#include <png.h>
#include <spng.h>

namespace bench {

namespace {

uint8_t clampByte(float value) {
    // Clamps before the conversion, since a value outside the byte range would otherwise wrap: -3
    // becomes 0, 254.6 becomes 255.
    return uint8_t(std::lround(std::fmin(255.0f, std::fmax(0.0f, value))));
}

// Rounded tiles of flat colour with a soft edge on a transparent background, as packed sprite sheets look.
std::vector<uint8_t> sheetPixels(int side) {
    // Zeroed, so the pixels skipped below stay transparent black.
    std::vector<uint8_t> rgba(size_t(side) * side * 4, 0);
    const int cell = 64;
    std::mt19937 random(7);
    for (int cy = 0; cy < side / cell; ++cy) {
        for (int cx = 0; cx < side / cell; ++cx) {
            // The order of the random draws is part of the picture: one draw more or fewer here
            // changes every later tile and so the compressed bytes.
            const uint8_t r = uint8_t(random()), g = uint8_t(random()), b = uint8_t(random());
            // From 18 to 29, less than half a cell (32), so neighbouring tiles always have a
            // transparent gap between them.
            const float radius = 18.0f + float(random() % 12);
            const bool shaded = random() % 3 == 0;
            for (int y = 0; y < cell; ++y) {
                for (int x = 0; x < cell; ++x) {
                    float dx = float(x) - cell / 2.0f, dy = float(y) - cell / 2.0f;
                    // One pixel of soft edge: with radius 20, distance 12 is clamped to 1,
                    // distance 19.5 gives 0.5 and so alpha 128, and distance 20 gives 0 and is
                    // skipped.
                    float coverage = std::fmin(1.0f, std::fmax(0.0f, radius - std::sqrt(dx * dx + dy * dy)));
                    if (coverage <= 0.0f) {
                        continue;
                    }
                    // About a third of the tiles darken towards one side, from 0.6 at row 0 to
                    // nearly 1 at row 63, so the sheet is not purely flat colour.
                    float shade = shaded ? 0.6f + 0.4f * float(y) / cell : 1.0f;
                    uint8_t* p = &rgba[(size_t(cy * cell + y) * side + size_t(cx * cell + x)) * 4];
                    p[0] = clampByte(r * shade);
                    p[1] = clampByte(g * shade);
                    p[2] = clampByte(b * shade);
                    p[3] = clampByte(coverage * 255.0f);
                }
            }
        }
    }
    return rgba;
}

// Smooth gradients and blobs with sensor-like noise: compresses about as badly as a photograph does.
std::vector<uint8_t> photoPixels(int width, int height, unsigned seed) {
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    std::mt19937 random(seed);
    // The algorithm behind normal_distribution is left to the standard library, so the pixels
    // repeat between runs but may differ between library implementations.
    std::normal_distribution<float> noise(0.0f, 4.0f);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float u = float(x) / width, v = float(y) / height;
            // Swings between -40 and 40; added to red and taken from green, it shifts the hue and
            // not just the brightness.
            float blob = std::sin(u * 9.0f) * std::cos(v * 7.0f) * 40.0f;
            uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            p[0] = clampByte(60 + 150 * u + blob + noise(random));
            p[1] = clampByte(90 + 100 * v - blob + noise(random));
            p[2] = clampByte(180 - 120 * u * v + noise(random));
            p[3] = 255;
        }
    }
    return rgba;
}

std::vector<uint8_t> encodePNG(const std::vector<uint8_t>& rgba, int width, int height, bool alpha) {
    engine::Image image;
    image.initWithRawData(rgba.data(), width, height, false);
    return image.encodePNG(alpha);
}

std::vector<uint8_t> encodeJPEG(const std::vector<uint8_t>& rgba, int width, int height) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates the output with malloc and replaces it as it grows;
    // the caller has to free it.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_RGBA;
    // The input colour space must be set before this call, which derives the file's colour space
    // from it. Quality comes after, because the defaults reset the quantization tables.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The library advances next_scanline itself. The cast is needed because its row type is
        // not const, though compression only reads the row.
        auto row = const_cast<JSAMPROW>(&rgba[size_t(cinfo.next_scanline) * width * 4]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // `buffer` and `size` have their final values only after jpeg_finish_compress, and destroying
    // the compressor does not free the buffer.
    std::vector<uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

EncodedPicture make(Picture which) {
    EncodedPicture p;
    switch (which) {
    case Picture::SheetPNG:
        p = {"sheet 1024x1024 RGBA PNG", 1024, 1024, {}};
        p.bytes = encodePNG(sheetPixels(1024), 1024, 1024, true);
        break;
    case Picture::PhotoPNG:
        p = {"photo 1024x768 RGB PNG", 1024, 768, {}};
        p.bytes = encodePNG(photoPixels(1024, 768, 1), 1024, 768, false);
        break;
    case Picture::PhotoJPEG:
        p = {"photo 1024x768 JPEG q90", 1024, 768, {}};
        // Same size and seed as the PNG photo, so both formats hold the same source pixels.
        p.bytes = encodeJPEG(photoPixels(1024, 768, 1), 1024, 768);
        break;
    case Picture::HeadJPEG:
        p = {"head 512x512 JPEG q90", 512, 512, {}};
        p.bytes = encodeJPEG(photoPixels(512, 512, 2), 512, 512);
        break;
    }
    return p;
}

} // namespace

const EncodedPicture& picture(Picture which) {
    // Must follow the order of the Picture enumerators, whose values index the array.
    static const EncodedPicture pictures[] = {make(Picture::SheetPNG), make(Picture::PhotoPNG),
                                              make(Picture::PhotoJPEG), make(Picture::HeadJPEG)};
    return pictures[static_cast<int>(which)];
}

namespace {

// A read position in bytes owned by the caller, which must outlive the decode.
struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

void readPng(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->offset + length > source->size) {
        // Does not return, so the copy below runs only when the full length is there: at offset 96
        // of 100 bytes, a request for 8 ends here.
        png_error(png, "read past the end");
    }
    std::copy(source->data + source->offset, source->data + source->offset + length, out);
    source->offset += length;
}

// Kept apart from C++ objects: png_error longjmps out of this frame.
bool runLibpng(const std::vector<uint8_t>& bytes, DecodedPixels& out, std::vector<png_bytep>& rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Returns zero when first called; a later png_error comes back here with a nonzero value. The
    // pixel buffer and row list belong to the caller, so their destructors still run after the
    // jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    PngSource source{bytes.data(), bytes.size(), 0};
    png_set_read_fn(png, &source, readPng);
    png_read_info(png, info);
    // Together these turn palette, grey and 16-bit input into four 8-bit channels: expanding also
    // turns tRNS transparency into alpha, and the filler adds an opaque fourth byte only where
    // there is no alpha. The stride below relies on this.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Comes after the transforms are chosen and before rows are read, so the row layout takes them
    // into account.
    png_read_update_info(png, info);
    out.width = int(png_get_image_width(png, info));
    out.height = int(png_get_image_height(png, info));
    size_t stride = size_t(out.width) * 4;
    // Left uninitialized, so clearing memory does not add to the decode time.
    out.rgba.reset(new uint8_t[stride * out.height]);
    rows.resize(size_t(out.height));
    for (int y = 0; y < out.height; ++y) {
        rows[size_t(y)] = out.rgba.get() + stride * y;
    }
    png_read_image(png, rows.data());
    // Reads on to the end chunk, so a file cut off after its pixels fails as well.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

DecodedPixels decodeWithLibpng(const std::vector<uint8_t>& bytes) {
    DecodedPixels out;
    std::vector<png_bytep> rows;
    if (!runLibpng(bytes, out, rows)) {
        // `out` may already hold a size and a partly filled buffer, so a fresh empty result is
        // returned instead.
        return DecodedPixels();
    }
    return out;
}

DecodedPixels decodeWithSpng(const std::vector<uint8_t>& bytes) {
    DecodedPixels out;
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, bytes.data(), bytes.size());
    spng_ihdr header{};
    size_t size = 0;
    // Nothing is allocated unless both header and output size are known; otherwise the result
    // stays empty.
    if (spng_get_ihdr(ctx, &header) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0) {
        out.width = int(header.width);
        out.height = int(header.height);
        out.rgba.reset(new uint8_t[size]);
        // The flag applies tRNS transparency, matching the expand step of the libpng path.
        if (spng_decode_image(ctx, out.rgba.get(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) {
            out = DecodedPixels();
        }
    }
    spng_ctx_free(ctx);
    return out;
}

DecodedPixels decodeWithLibjpeg(const std::vector<uint8_t>& bytes) {
    DecodedPixels out;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Has to stand between reading the header, which picks a default, and starting, which fixes
    // the output format. The alpha byte is filled as opaque.
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    out.width = int(cinfo.output_width);
    out.height = int(cinfo.output_height);
    size_t stride = size_t(out.width) * 4;
    out.rgba.reset(new uint8_t[stride * out.height]);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Points into the result, so rows are written in place without a copy; the library
        // advances output_scanline.
        JSAMPROW row = out.rgba.get() + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

} // namespace bench
