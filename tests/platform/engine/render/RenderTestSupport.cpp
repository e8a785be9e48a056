/*
 * Builds the fixtures of the render tests: encoded PNG and JPEG bytes, images, quads and the
 * frame's projection, along with pixel formatting and comparison. GLTest opens a headless GL
 * context before each test and closes it afterwards, once the autorelease pool has been drained.
 */
#include "RenderTestSupport.h"

#include "engine/base/AutoreleasePool.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <jpeglib.h>
#include <png.h>

namespace rendertest {

std::vector<uint8_t> makePng(int width, int height, const std::vector<uint8_t>& pixels, int channels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = channels == 4 ? PNG_FORMAT_RGBA : channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only works out the size needed; the second call does the writing.
    // The row stride of 0 says that the rows are tightly packed.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    // The second call stores the number of bytes really written, so the buffer is cut to that.
    out.resize(size);
    return out;
}

std::vector<uint8_t> makeJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b, int quality) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    // Must be in place before jpeg_create_compress, which can already report errors through it.
    // The standard handler ends the process on a fatal error.
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one and enlarges it as needed. It belongs to the
    // caller, hence the free after the bytes are copied out.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Reads in_color_space, so that is set first, and it resets the other settings, so the quality
    // comes after.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    for (int x = 0; x < width; ++x) {
        row[x * 3] = r;
        row[x * 3 + 1] = g;
        row[x * 3 + 2] = b;
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&cinfo, &pointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

engine::Image makeImage(int width, int height, const std::vector<uint8_t>& straightRgba) {
    engine::Image image;
    // False marks the pixels as straight alpha, which makes Image premultiply them.
    image.initWithRawData(straightRgba.data(), width, height, false);
    return image;
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void drainPool() {
    engine::PoolManager::getInstance().getCurrentPool()->clear();
}

void GLTest::SetUp() {
    context_ = engine::HeadlessGLContext::create(Width, Height);
    if (!context_) {
        // A skip in SetUp also keeps the test body from running, so tests may use context_ without
        // checking it.
        GTEST_SKIP() << "no EGL display or GLES2 context on this machine";
    }
}

void GLTest::TearDown() {
    // Comes before the context goes, since GL objects held by the pool can only be deleted while
    // it exists.
    drainPool();
    context_.reset();
}

engine::Quad makeQuad(float x, float y, float width, float height, engine::Color4B color) {
    engine::Quad quad;
    // Points count upwards while v = 0 is the top of the texture, so the upper corners get v 0 and
    // the lower ones v 1.
    quad.tl = {x, y + height, 0, color, 0, 0};
    quad.bl = {x, y, 0, color, 0, 1};
    quad.tr = {x + width, y + height, 0, color, 1, 0};
    quad.br = {x + width, y, 0, color, 1, 1};
    return quad;
}

engine::Mat4 testProjection() {
    return engine::Mat4::orthographic(0, GLTest::Width, 0, GLTest::Height, -1, 1);
}

std::string hex(uint32_t pixel) {
    char text[16];
    std::snprintf(text, sizeof(text), "%08x", pixel);
    return text;
}

bool near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        int ca = static_cast<int>((a >> shift) & 0xff);
        int cb = static_cast<int>((b >> shift) & 0xff);
        if (std::abs(ca - cb) > tolerance) {
            return false;
        }
    }
    return true;
}

} // namespace rendertest
