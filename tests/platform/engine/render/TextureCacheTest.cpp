/*
 * Checks that a texture cache gives one shared texture per key, remembers files that failed to
 * load, and can load in the background. A fixture writes small PNG files into a temporary folder
 * and makes a fresh cache for each test; the tests then overwrite, truncate or leave out files and
 * watch pointers, reference counts and log lines. A second fixture rebuilds the cache around a
 * scheduler, whose queue must be run before a result from the worker can arrive. Autoreleased
 * references are drained by hand, because the counts checked here are exact only after that.
 */
#include "RenderTestSupport.h"

#include "engine/base/RefPtr.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scheduler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace engine;
using namespace rendertest;

namespace {

// Repeats one opaque RGBA pixel, so a 4 by 2 picture gives 8 pixels and 32 bytes, matching the 4
// channels passed to makePng().
std::vector<uint8_t> solidPng(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) {
        pixels.insert(pixels.end(), {r, g, b, 255});
    }
    return makePng(width, height, pixels, 4);
}

class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        cache_ = TextureCache::create();
        writeFile(dir_.path() / "red.png", solidPng(4, 2, 255, 0, 0));
        writeFile(dir_.path() / "green.png", solidPng(1, 1, 0, 255, 0));
        drainPool();
    }
    void TearDown() override {
        // The cache goes before the pool is drained. In the async fixture this also drops it
        // before scheduler_, which as a member of the derived class would otherwise be released
        // first.
        cache_.reset();
        drainPool();
    }
    // The full path serves both as the file to read and as the key the cache stores it under, so
    // lookups must use the same string.
    std::string file(const char* name) const { return (dir_.path() / name).string(); }

    TempDir dir_{"render"};
    RefPtr<TextureCache> cache_;
};

TEST_F(TextureCacheTest, AddsAFileOnceAndHoldsTheOnlyReference) {
    Texture2D* first = cache_->addImage(file("red.png"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache_->addImage(file("red.png")), first);
    EXPECT_EQ(cache_->getTextureForKey(file("red.png")), first);
    EXPECT_EQ(first->getPixelsWide(), 4);
    // A pending autorelease could still count as a reference, so the count of 1 is checked only
    // after the drain.
    drainPool();
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(cache_->getTextureCount(), 1u);
}

TEST_F(TextureCacheTest, RemoveUnusedKeepsTexturesHeldElsewhere) {
    RefPtr<Texture2D> held = cache_->addImage(file("red.png"));
    // The returned pointer is dropped on purpose: after the drain only the cache holds green,
    // while red has a second owner in held.
    cache_->addImage(file("green.png"));
    drainPool();
    EXPECT_EQ(held->getReferenceCount(), 2u); // the cache and this test
    cache_->removeUnusedTextures();
    EXPECT_EQ(cache_->getTextureCount(), 1u);
    EXPECT_EQ(cache_->getTextureForKey(file("red.png")), held.get());
    EXPECT_EQ(cache_->getTextureForKey(file("green.png")), nullptr);
    // Takes red from two references to one, so the next pass finds it unused as well.
    held.reset();
    cache_->removeUnusedTextures();
    EXPECT_EQ(cache_->getTextureCount(), 0u);
}

TEST_F(TextureCacheTest, KeysFromDecodedImagesAndRemoval) {
    // 2 x 2 pixels of 4 bytes each make the 16 bytes, all set to 200.
    Image image = makeImage(2, 2, std::vector<uint8_t>(16, 200));
    Texture2D* byKey = cache_->addImage(image, "generated:avatar", PixelFormat::RGBA4444);
    ASSERT_NE(byKey, nullptr);
    EXPECT_EQ(byKey->getPixelFormat(), PixelFormat::RGBA4444);
    EXPECT_EQ(cache_->addImage(makeImage(1, 1, {0, 0, 0, 0}), "generated:avatar"), byKey); // first one stays
    Texture2D* red = cache_->addImage(file("red.png"));
    cache_->removeTextureForKey("generated:avatar");
    EXPECT_EQ(cache_->getTextureForKey("generated:avatar"), nullptr);
    // Removal by pointer instead of by key. The generated entry is gone already, so this one
    // brings the count to 0.
    cache_->removeTexture(red);
    EXPECT_EQ(cache_->getTextureCount(), 0u);
    cache_->addImage(file("green.png"));
    cache_->removeAllTextures();
    EXPECT_EQ(cache_->getTextureCount(), 0u);
}

TEST_F(TextureCacheTest, ReloadUpdatesTheSameTextureAndKeepsItOnFailure) {
    RefPtr<Texture2D> texture = cache_->addImage(file("red.png"));
    // The new size, 3 by 5, differs from the old 4 by 2, so the size checks below show that the
    // existing texture object took the new picture.
    writeFile(dir_.path() / "red.png", solidPng(3, 5, 0, 0, 255));
    ASSERT_TRUE(cache_->reloadTexture(file("red.png")));
    EXPECT_EQ(cache_->getTextureForKey(file("red.png")), texture.get());
    EXPECT_EQ(texture->getPixelsWide(), 3);
    EXPECT_EQ(texture->getPixelsHigh(), 5);

    std::vector<uint8_t> truncated = solidPng(8, 8, 1, 2, 3);
    // Half a PNG still exists and opens but does not decode, so the reload fails after it has
    // found the file.
    truncated.resize(truncated.size() / 2);
    writeFile(dir_.path() / "red.png", truncated);
    LogCapture log;
    EXPECT_FALSE(cache_->reloadTexture(file("red.png")));
    EXPECT_TRUE(log.contains("keeping the old picture"));
    EXPECT_EQ(texture->getPixelsWide(), 3);

    EXPECT_TRUE(cache_->reloadTexture(file("green.png"))); // not cached yet: added
    EXPECT_NE(cache_->getTextureForKey(file("green.png")), nullptr);
}

TEST_F(TextureCacheTest, MissingOrBrokenFilesGiveNullAndALogLine) {
    // The start matches a PNG signature and the rest does not, so the file has to be rejected by
    // its content.
    writeFile(dir_.path() / "broken.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
    // A folder with a picture's name: the path exists, yet there is no file to read.
    std::filesystem::create_directories(dir_.path() / "folder.png");
    LogCapture log;
    EXPECT_EQ(cache_->addImage(file("missing.png")), nullptr);
    EXPECT_EQ(cache_->addImage(file("broken.png")), nullptr);
    EXPECT_EQ(cache_->addImage(file("folder.png")), nullptr);
    EXPECT_TRUE(log.contains("missing.png"));
    EXPECT_TRUE(log.contains("broken.png"));
    EXPECT_TRUE(log.contains("folder.png"));
    EXPECT_EQ(cache_->getTextureCount(), 0u);
}

TEST_F(TextureCacheTest, AFailedFileIsReadOnceUntilTheCacheIsCleared) {
    std::vector<uint8_t> truncated = solidPng(8, 8, 1, 2, 3);
    truncated.resize(truncated.size() / 2);
    writeFile(dir_.path() / "truncated.png", truncated);
    LogCapture log;
    // Each failed read logs one warning with the file's name, so this count tells how often the
    // cache really went to the disk.
    auto warnings = [&] { return log.count(engine::LogLevel::Warning, "truncated.png"); };
    EXPECT_EQ(cache_->addImage(file("truncated.png")), nullptr);
    EXPECT_EQ(cache_->addImage(file("truncated.png")), nullptr);
    EXPECT_EQ(warnings(), 1u) << log.text();

    // There is no texture to remove here; the call matters because it also forgets the failure, so
    // the next add reads the file again.
    cache_->removeUnusedTextures();
    EXPECT_EQ(cache_->addImage(file("truncated.png")), nullptr);
    EXPECT_EQ(warnings(), 2u) << "tried again once the cache was cleared";

    // The file is whole now, but the remembered failure answers before the disk is looked at, so
    // the add still gives null.
    writeFile(dir_.path() / "truncated.png", solidPng(8, 8, 1, 2, 3));
    EXPECT_EQ(cache_->addImage(file("truncated.png")), nullptr) << "still remembered";
    cache_->removeAllTextures();
    EXPECT_NE(cache_->addImage(file("truncated.png")), nullptr);
    EXPECT_EQ(warnings(), 2u);

    // Each of the other ways of clearing forgets the failure too.
    writeFile(dir_.path() / "truncated.png", truncated);
    // Drops the good texture loaded above, so the next add meets the truncated file and logs the
    // third warning.
    cache_->removeAllTextures();
    EXPECT_EQ(cache_->addImage(file("truncated.png")), nullptr);
    writeFile(dir_.path() / "truncated.png", solidPng(8, 8, 1, 2, 3));
    EXPECT_TRUE(cache_->reloadTexture(file("truncated.png"))) << "a reload reads the mended file";
    writeFile(dir_.path() / "truncated.png", truncated);
    cache_->removeTextureForKey(file("truncated.png"));
    EXPECT_EQ(cache_->addImage(file("truncated.png")), nullptr);
    EXPECT_EQ(warnings(), 4u) << "read again once its texture was removed";

    // A picture made elsewhere under a remembered key is what the key gives from then on.
    Image image;
    const std::vector<uint8_t> good = solidPng(8, 8, 1, 2, 3);
    ASSERT_TRUE(image.initWithImageData(good.data(), good.size(), "good"));
    // The failure from the last add is still remembered for this key; storing a texture under it
    // must take precedence.
    Texture2D* made = cache_->addImage(image, file("truncated.png"));
    ASSERT_NE(made, nullptr);
    Texture2D* delivered = nullptr;
    // No queue runs before the check, so it passes only if the callback is called inside
    // addImageAsync() with the stored texture.
    cache_->addImageAsync(file("truncated.png"), [&](Texture2D* texture) { delivered = texture; });
    EXPECT_EQ(delivered, made);
}

// The worker decodes on its own thread; the test waits for its result to be queued, then runs the queue as the
// director's frame would. The deadline only guards against a hung worker.
void runQueueUntil(Scheduler& scheduler, const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Running out of time ends the loop without a failure, so callers must check their condition
    // again afterwards.
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        scheduler.runFunctionsQueued();
        std::this_thread::yield();
    }
}

class TextureCacheAsyncTest : public TextureCacheTest {
protected:
    void SetUp() override {
        TextureCacheTest::SetUp();
        scheduler_ = new Scheduler();
        scheduler_->release(); // the RefPtr holds the only reference
        // Replaces the cache made by the base fixture with one that delivers through scheduler_.
        cache_ = TextureCache::create(scheduler_.get());
        drainPool();
    }
    RefPtr<Scheduler> scheduler_;
};

TEST_F(TextureCacheAsyncTest, DecodesOffThreadAndCreatesOnTheEngineThread) {
    Texture2D* delivered = nullptr;
    bool called = false;
    cache_->addImageAsync(file("red.png"), [&](Texture2D* texture) {
        called = true;
        delivered = texture;
    });
    EXPECT_FALSE(called); // never before the engine thread runs the queue
    runQueueUntil(*scheduler_, [&] { return called; });
    ASSERT_TRUE(called);
    ASSERT_NE(delivered, nullptr);
    EXPECT_EQ(cache_->getTextureForKey(file("red.png")), delivered);

    bool again = false;
    cache_->addImageAsync(file("red.png"), [&](Texture2D* texture) { again = texture == delivered; });
    EXPECT_TRUE(again); // cached: at once
}

TEST_F(TextureCacheAsyncTest, UnboundCallbacksAreDroppedButTheCacheFills) {
    bool called = false;
    cache_->addImageAsync(file("green.png"), [&](Texture2D*) { called = true; });
    cache_->unbindImageAsync(file("green.png"));
    // Waits on the cache itself, since the unbound callback can no longer signal that the load is
    // done.
    runQueueUntil(*scheduler_, [&] { return cache_->getTextureForKey(file("green.png")) != nullptr; });
    EXPECT_NE(cache_->getTextureForKey(file("green.png")), nullptr);
    EXPECT_FALSE(called);
}

TEST_F(TextureCacheAsyncTest, MissingFileCallsBackWithNull) {
    LogCapture log;
    bool called = false;
    cache_->addImageAsync(file("missing.png"), [&](Texture2D* texture) { called = texture == nullptr; });
    // Checked without running the queue: a missing file is reported before addImageAsync()
    // returns.
    EXPECT_TRUE(called);
    EXPECT_TRUE(log.contains("missing.png"));
}

TEST_F(TextureCacheAsyncTest, FolderOrBrokenFileCallsBackWithNullOnceAndIsNotReadAgain) {
    std::filesystem::create_directories(dir_.path() / "folder.png");
    writeFile(dir_.path() / "broken.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
    for (const char* name : {"folder.png", "broken.png"}) {
        // A new capture for each name keeps the warning counts of the two files apart.
        LogCapture log;
        bool called = false;
        Texture2D* delivered = nullptr;
        cache_->addImageAsync(file(name), [&](Texture2D* texture) {
            called = true;
            delivered = texture;
        });
        runQueueUntil(*scheduler_, [&] { return called; });
        ASSERT_TRUE(called) << name;
        EXPECT_EQ(delivered, nullptr) << name;
        EXPECT_EQ(log.count(engine::LogLevel::Warning, name), 1u) << log.text();

        bool again = false;
        cache_->addImageAsync(file(name), [&](Texture2D* texture) { again = texture == nullptr; });
        EXPECT_TRUE(again) << name << ": a remembered failure calls back at once";
        EXPECT_EQ(log.count(engine::LogLevel::Warning, name), 1u) << log.text();
    }
}

TEST_F(TextureCacheAsyncTest, ResultsForADestroyedCacheAreIgnored) {
    bool called = false;
    cache_->addImageAsync(file("red.png"), [&](Texture2D*) { called = true; });
    cache_.reset(); // joins the worker; anything it queued must find the cache gone
    // Running the queue after the reset gives any leftover result its chance to reach the
    // callback, which must stay uncalled.
    scheduler_->runFunctionsQueued();
    EXPECT_FALSE(called);
}

} // namespace
