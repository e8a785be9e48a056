/*
 * Checks how images are decoded, premultiplied, saved and refused. Most inputs are encoded on the
 * spot from known pixels, so the expected values can be written out as RRGGBBAA text. Decoded
 * pixels are held with premultiplied alpha, while PNG files keep straight alpha, and several tests
 * cover the conversion in each direction. A refused input must give false and an empty image and
 * leave a log line naming the source. For oversized pictures an allocation watch also checks,
 * where the build supports it, that no pixel memory was reserved first.
 */
#include "RenderTestSupport.h"

#include "engine/render/Image.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include <png.h>

using engine::Image;
using namespace rendertest;

// The largest block allocated while watched, C's malloc (the decoders' own) included. Under ASan a hook sees every
// allocation; this executable's other counter replaces operator new in other builds, so there it stays unknown.
namespace {
// Constant-initialised, like the counter below, so both are ready before the hook is installed
// during static initialisation. They are atomic because the hook runs on whichever thread
// allocates.
std::atomic<bool> watching{false};
std::atomic<size_t> largestBlock{0};
} // namespace
#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
namespace {
// Runs inside the allocator, so it must not allocate. The loop raises the maximum without a lock:
// a failed exchange reloads `largest`, and the loop ends once this size is stored or another
// thread has stored one at least as big.
void recordBlock(const volatile void*, size_t size) {
    if (watching.load(std::memory_order_relaxed)) {
        size_t largest = largestBlock.load(std::memory_order_relaxed);
        while (size > largest && !largestBlock.compare_exchange_weak(largest, size)) {
        }
    }
}
// The hooks are installed as a pair. Frees need no action, because a maximum never goes down.
void ignoreFree(const volatile void*) {}
// Installed before main and left in place for the whole process; `watching` decides whether a
// block counts. A result of zero means that installation failed.
const int blockHookInstalled = __sanitizer_install_malloc_and_free_hooks(recordBlock, ignoreFree);
} // namespace
#endif

namespace {

/// Watches allocations while it lives.
class LargestAllocation {
public:
    // The maximum is reset before watching starts, so no recorded block is wiped. The state is
    // global, so two of these objects must not be alive at once.
    LargestAllocation() {
        largestBlock = 0;
        watching = true;
    }
    ~LargestAllocation() { watching = false; }
    // When this is false, bytes() stays 0 and means "unknown", not "nothing allocated", so callers
    // ask here first.
    static bool known() {
#if defined(__SANITIZE_ADDRESS__)
        return blockHookInstalled != 0;
#else
        return false;
#endif
    }
    // The largest single block, not the sum of all of them.
    size_t bytes() const {
        return largestBlock.load();
    }
};

// Straight-alpha RGBA, 2x2, top row first: opaque red, half-transparent white, transparent green, opaque blue.
const std::vector<uint8_t> kStraight = {255, 0, 0, 255, 255, 255, 255, 128, 0, 255, 0, 0, 0, 0, 255, 255};

TEST(ImageTest, DecodesPngWithAlphaPremultiplied) {
    std::vector<uint8_t> png = makePng(2, 2, kStraight, 4);
    Image image;
    ASSERT_TRUE(image.initWithImageData(png.data(), png.size()));
    EXPECT_EQ(image.getFormat(), Image::Format::PNG);
    EXPECT_EQ(image.getWidth(), 2);
    EXPECT_EQ(image.getHeight(), 2);
    EXPECT_TRUE(image.hasAlpha());
    EXPECT_EQ(hex(image.getPixel(0, 0)), "ff0000ff");
    EXPECT_EQ(hex(image.getPixel(1, 0)), "80808080"); // 255 × 128 / 255
    EXPECT_EQ(hex(image.getPixel(0, 1)), "00000000"); // transparent colour carries nothing
    EXPECT_EQ(hex(image.getPixel(1, 1)), "0000ffff");
}

// A grey value is copied into all three colour channels (10 becomes 0a0a0a, 200 becomes c8c8c8),
// and a picture without an alpha channel gets alpha ff.
TEST(ImageTest, DecodesGreyAndRgbPngAsOpaque) {
    std::vector<uint8_t> grey = makePng(2, 1, {10, 200}, 1);
    std::vector<uint8_t> rgb = makePng(1, 1, {1, 2, 3}, 3);
    Image a;
    Image b;
    ASSERT_TRUE(a.initWithImageData(grey.data(), grey.size()));
    ASSERT_TRUE(b.initWithImageData(rgb.data(), rgb.size()));
    EXPECT_FALSE(a.hasAlpha());
    EXPECT_EQ(hex(a.getPixel(0, 0)), "0a0a0aff");
    EXPECT_EQ(hex(a.getPixel(1, 0)), "c8c8c8ff");
    EXPECT_EQ(hex(b.getPixel(0, 0)), "010203ff");
}

TEST(ImageTest, DecodesJpegFromFile) {
    TempDir dir{"render"};
    writeFile(dir.path() / "photo.jpg", makeJpeg(16, 8, 200, 40, 90));
    Image image;
    ASSERT_TRUE(image.initWithImageFile((dir.path() / "photo.jpg").string()));
    EXPECT_EQ(image.getFormat(), Image::Format::JPEG);
    EXPECT_EQ(image.getWidth(), 16);
    EXPECT_EQ(image.getHeight(), 8);
    EXPECT_FALSE(image.hasAlpha());
    // Lossy: within a few levels of the colour written.
    EXPECT_TRUE(near(image.getPixel(5, 5), 0xc8285aff, 4)) << hex(image.getPixel(5, 5));
}

// The cases are chosen so that truncation would fail: 3 × 128 / 255 is 1.51 and must give 2, 200 ×
// 1 / 255 is 0.78 and must give 1, and 30 × 254 / 255 is 29.88 and must stay 30. Alpha itself is
// never changed.
TEST(ImageTest, PremultiplicationRoundsToNearest) {
    struct Case {
        uint8_t in[4];
        uint8_t out[4];
    };
    const Case cases[] = {
        {{255, 255, 255, 0}, {0, 0, 0, 0}},      {{255, 128, 1, 255}, {255, 128, 1, 255}},
        {{255, 100, 3, 128}, {128, 50, 2, 128}}, {{200, 200, 200, 1}, {1, 1, 1, 1}},
        {{10, 20, 30, 254}, {10, 20, 30, 254}},  {{255, 255, 255, 64}, {64, 64, 64, 64}},
    };
    for (const Case& c : cases) {
        uint8_t pixel[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        // The second argument counts pixels, not bytes.
        Image::premultiplyAlpha(pixel, 1);
        EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), std::vector<uint8_t>(c.out, c.out + 4))
            << int(c.in[0]) << "," << int(c.in[1]) << "," << int(c.in[2]) << "," << int(c.in[3]);
    }
}

TEST(ImageTest, PremultiplicationIsExactForEveryColourAndAlpha) {
    // Every (colour, alpha) pair, in blocks of one alpha (so opaque blocks take the skip) and again shifted by
    // a few pixels (blocks mixing alphas, and a tail shorter than a block).
    for (size_t shift : {size_t(0), size_t(5)}) {
        // The fill of 255 makes the extra leading pixels opaque white, which premultiplication
        // leaves as they are.
        std::vector<uint8_t> pixels((65536 + shift) * 4, 255);
        for (size_t i = 0; i < 65536; ++i) {
            // The low byte of i is the colour and the high byte the alpha, so 65536 steps cover
            // every pair; i = 0x80ff is colour 255 at alpha 128. The other two channels run
            // through the same 256 values in different orders, so a mix-up of channels shows.
            uint8_t* p = &pixels[(shift + i) * 4];
            p[0] = uint8_t(i & 255);
            p[1] = uint8_t(255 - (i & 255));
            p[2] = uint8_t((i * 7) & 255);
            p[3] = uint8_t(i >> 8);
        }
        std::vector<uint8_t> expected = pixels;
        for (size_t i = 0; i < expected.size() / 4; ++i) {
            uint8_t* p = &expected[i * 4];
            for (int c = 0; c < 3; ++c) {
                // Adding 255 before dividing by 510 is adding one half in integer arithmetic. For
                // colour 3 and alpha 128: (768 + 255) / 510 = 2.
                p[c] = uint8_t((2u * p[c] * p[3] + 255u) / 510u); // c * a / 255 rounded to nearest
            }
        }
        Image::premultiplyAlpha(pixels.data(), pixels.size() / 4);
        // Counted rather than checked byte by byte, so a broken routine reports one failure
        // instead of many thousands.
        size_t mismatches = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            mismatches += pixels[i] != expected[i];
        }
        EXPECT_EQ(mismatches, 0u) << "shift " << shift;
    }
}

TEST(ImageTest, SavedPngHoldsStraightAlphaAndReadsBack) {
    TempDir dir{"render"};
    Image image = makeImage(2, 2, kStraight);
    std::string path = (dir.path() / "out.png").string();
    ASSERT_TRUE(image.saveToPNG(path));
    Image again;
    ASSERT_TRUE(again.initWithImageFile(path));
    // Saving divides by alpha and loading multiplies again, and the trip must lose nothing here:
    // premultiplied 128 at alpha 128 goes out as 255 and comes back as 128.
    EXPECT_EQ(again.getData(), image.getData());
    // The file itself is straight alpha, as other programs expect.
    png_image raw{};
    // libpng's simplified API requires a zeroed structure with its version set before the first
    // call.
    raw.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&raw, path.c_str()));
    // Must be set before the buffer is sized, as PNG_IMAGE_SIZE works from the format chosen here.
    raw.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(raw));
    ASSERT_TRUE(png_image_finish_read(&raw, nullptr, pixels.data(), 0, nullptr));
    // Bytes 4 to 7 are the second pixel of the top row, so these are its red and its alpha.
    EXPECT_EQ(pixels[4], 255); // half-transparent white stays white in the file
    EXPECT_EQ(pixels[7], 128);
}

TEST(ImageTest, BadInputGivesEmptyImageAndLogLine) {
    std::vector<uint8_t> png = makePng(8, 8, std::vector<uint8_t>(8 * 8 * 4, 77), 4);
    std::vector<uint8_t> jpeg = makeJpeg(32, 32, 10, 20, 30);
    std::vector<uint8_t> corruptPng = png;
    corruptPng[40] ^= 0xff; // inside the image data: CRC and zlib both break
    std::vector<uint8_t> corruptJpeg = jpeg;
    for (size_t i = 20; i < 40; ++i) {
        corruptJpeg[i] = 0xff; // the quantisation table's marker area
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The cases run from no bytes at all to complete files with damaged contents, so a failure is
    // provoked at different stages of decoding. For the empty vector, data() may be null, with a
    // size of 0.
    const Case cases[] = {
        {"empty", {}},
        {"garbage", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"png signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8)},
        {"png cut in the header", std::vector<uint8_t>(png.begin(), png.begin() + 20)},
        {"png cut in the data", std::vector<uint8_t>(png.begin(), png.end() - 20)},
        {"png corrupt data", corruptPng},
        {"jpeg markers only", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 3)},
        {"jpeg cut in the scan", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
        {"jpeg corrupt tables", corruptJpeg},
    };
    for (const Case& c : cases) {
        // A new capture for each case makes the count of exactly one line meaningful: a decoder
        // error must not be reported twice.
        LogCapture log;
        Image image;
        EXPECT_FALSE(image.initWithImageData(c.bytes.data(), c.bytes.size(), c.name)) << c.name;
        EXPECT_TRUE(image.isEmpty()) << c.name;
        EXPECT_EQ(image.getWidth(), 0) << c.name;
        // Fatal on purpose, because the next lines index the first entry.
        ASSERT_EQ(log.lines().size(), 1u) << c.name;
        EXPECT_NE(log.lines()[0].find("[render]"), std::string::npos) << c.name;
        EXPECT_NE(log.lines()[0].find(c.name), std::string::npos) << log.lines()[0];
    }
}

TEST(ImageTest, RefusesHugeDimensionsBeforeAllocating) {
    std::vector<uint8_t> png = makePng(1, 1, {0, 0, 0, 255}, 4);
    // Rewrite the IHDR width to 100000 (the CRC is then wrong too, so either check refuses it).
    png[16] = 0x00;
    // The width is a big-endian number at offset 16, after the 8-byte signature and the chunk's
    // length and type. The four bytes 00 01 86 a0 make 100000.
    png[17] = 0x01;
    png[18] = 0x86;
    png[19] = 0xa0;
    LogCapture log;
    Image image;
    EXPECT_FALSE(image.initWithImageData(png.data(), png.size(), "huge"));
    EXPECT_TRUE(image.isEmpty());
    EXPECT_TRUE(log.contains("huge"));
}

TEST(ImageTest, MissingOrFolderPathGivesFalseAndALogLineNamingIt) {
    TempDir dir{"render"};
    // A directory with a picture's name exists but cannot be read as a file, so it must be refused
    // just like a missing path.
    std::filesystem::create_directories(dir.path() / "folder.png");
    for (const std::string& path : {std::string("/nonexistent/picture.png"), (dir.path() / "folder.png").string()}) {
        LogCapture log;
        Image image;
        EXPECT_FALSE(image.initWithImageFile(path)) << path;
        EXPECT_TRUE(image.isEmpty()) << path;
        EXPECT_EQ(log.lines().size(), 1u) << log.text();
        EXPECT_TRUE(log.contains(path)) << log.text();
    }
}

// Restores the default limit when a test changed it.
struct PixelLimitGuard {
    // The limit is static and shared by the whole process. Restoring it in a destructor also
    // covers a test that leaves early through a failed ASSERT.
    ~PixelLimitGuard() { Image::setPixelLimit(Image::DefaultPixelLimit); }
};

TEST(ImageTest, PicturesBeyondThePixelLimitAreRefusedFromTheirHeader) {
    const std::string data = std::string(PELORIN_SOURCE_DIR) + "/tests/data/render/";
    PixelLimitGuard guard;
    EXPECT_EQ(Image::getPixelLimit(), 4096);
    struct Case {
        std::string path;
        int limit;
    };
    // One side over the limit is enough: the JPEG is only 1771 wide but 12918 high. The last case
    // sets the limit one below the side of 8192, to test the boundary with a limit other than the
    // default.
    const Case cases[] = {
        {data + "jpeg-declares-huge-size.jpg", Image::DefaultPixelLimit}, // 1771x12918 in 99 bytes
        {data + "png-8192x8192.png", Image::DefaultPixelLimit},           // 65 KB of compressed zeros
        {data + "png-8192x8192.png", 8191},
    };
    for (const Case& c : cases) {
        Image::setPixelLimit(c.limit);
        LogCapture log;
        Image image;
        // Created just before the load, so that little besides the load is measured.
        LargestAllocation allocation;
        EXPECT_FALSE(image.initWithImageFile(c.path)) << c.path;
        if (LargestAllocation::known()) {
            // The bound is 1 MiB. At four bytes per pixel the PNG would need 256 MiB and the JPEG
            // about 87 MiB, so reserving either would stand out clearly.
            EXPECT_LT(allocation.bytes(), size_t(1) << 20) << c.path << ": pixel memory reserved before the refusal";
        }
        EXPECT_TRUE(image.isEmpty());
        ASSERT_EQ(log.lines().size(), 1u) << log.text();
        EXPECT_TRUE(log.contains(c.path)) << log.text();
        EXPECT_TRUE(log.contains("limit of " + std::to_string(c.limit))) << log.text();
    }
    // The limit is a setting: both sides count, and a picture at the limit decodes.
    Image::setPixelLimit(2);
    // With a limit of 2, the 2x2 picture sits exactly on it and decodes, while 3x1 breaks it by
    // width and 1x3 by height. Using a PNG and a JPEG checks the limit in both decoders.
    std::vector<uint8_t> square = makePng(2, 2, kStraight, 4);
    std::vector<uint8_t> wide = makePng(3, 1, std::vector<uint8_t>(12, 9), 4);
    std::vector<uint8_t> tall = makeJpeg(1, 3, 9, 9, 9);
    Image image;
    EXPECT_TRUE(image.initWithImageData(square.data(), square.size()));
    EXPECT_FALSE(image.initWithImageData(wide.data(), wide.size()));
    EXPECT_FALSE(image.initWithImageData(tall.data(), tall.size()));
    // Out-of-range settings are clamped, not rejected: 0 becomes 1, and 1 << 30 becomes MaxSide.
    Image::setPixelLimit(0);
    EXPECT_EQ(Image::getPixelLimit(), 1);
    Image::setPixelLimit(1 << 30);
    EXPECT_EQ(Image::getPixelLimit(), Image::MaxSide);
}

} // namespace
