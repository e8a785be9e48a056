#include "util/FileHelpers.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/RefPtr.h"
#include "engine/base/WallClock.h"
#include "engine/files/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "host/InProcessHost.h"
#include "resources/ArmatureDataDeal.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class FileHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_.path() / "package");
        fs::create_directories(root_.path() / "writable");
        auto* files = engine::FileUtils::getInstance();
        files->setDefaultResourceRootPath((root_.path() / "package").string() + "/");
        files->setWritablePath((root_.path() / "writable").string() + "/");
        fs::create_directories(root_.path() / "sandbox");
        host_.answer("com/pelorin/main/BaseApplication", "getSdcardPath", "()Ljava/lang/String;",
                     host::Value((root_.path() / "sandbox").string() + "/"));
        ArmatureDataDeal::destroyShareDataDeal();
        engine::WallClock::setFixed(1700000000);
    }
    void TearDown() override {
        engine::WallClock::clearFixed();
        ArmatureDataDeal::destroyShareDataDeal();
        engine::FileUtils::destroyInstance();
    }
    static void write(const fs::path& path, const std::string& content) {
        std::ofstream out(path, std::ios::binary);
        out << content;
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    testing_support::TempDir root_{"filehelpers"};
    host::InProcessHost host_;
    host::ScopedBridge bridge_{host_};
};

TEST_F(FileHelpersTest, GetFileDataReadsThroughTheSearchPaths) {
    write(root_.path() / "package" / "a.cfg", std::string("x\0y", 3));
    EXPECT_EQ(GetFileData("a.cfg"), std::string("x\0y", 3));
    EXPECT_EQ(GetFileData(std::string("a.cfg")), std::string("x\0y", 3));
    EXPECT_EQ(GetFileData("missing.cfg"), "");
    EXPECT_EQ(GetFileData(static_cast<const char*>(nullptr)), "");
}

TEST_F(FileHelpersTest, PictureTestChecksSizeAndDecodingAndKeepsTheTexture) {
    engine::PoolManager::ScopedPool pool;
    engine::RefPtr<engine::TextureCache> cache = engine::TextureCache::create();
    const uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    engine::Image image;
    ASSERT_TRUE(image.initWithRawData(pixels, 2, 2, true));
    std::vector<uint8_t> png = image.encodePNG();
    ASSERT_FALSE(png.empty());
    const std::string picture(png.begin(), png.end());
    // The decoder stops at the picture's end marker, so padding only changes the file's size.
    write(root_.path() / "package" / "limit.png", picture + std::string(1049599 - picture.size(), '\0'));
    write(root_.path() / "package" / "over.png", picture + std::string(1049600 - picture.size(), '\0'));
    write(root_.path() / "package" / "text.png", "not a picture");

    EXPECT_TRUE(isImgLicit("limit.png", cache.get()));
    EXPECT_NE(cache->getTextureForKey("limit.png"), nullptr);
    EXPECT_FALSE(isImgLicit("over.png", cache.get()));
    EXPECT_EQ(cache->getTextureForKey("over.png"), nullptr);
    EXPECT_FALSE(isImgLicit("text.png", cache.get()));
    EXPECT_FALSE(isImgLicit("missing.png", cache.get()));
    EXPECT_FALSE(isImgLicit("limit.png", nullptr));
}

TEST_F(FileHelpersTest, DebugLogAppendsEntriesEachOnANewLine) {
    const fs::path log = root_.path() / "sandbox" / "kwLog.txt";
    EXPECT_EQ(getDebugLogPath(), log.string());
    writeToFile("first");
    engine::WallClock::advance(5);
    writeToFile("second \xE4\xB8\xAD");
    EXPECT_EQ(read(log), "\n1700000000>> first\n1700000005>> second \xE4\xB8\xAD");
    EXPECT_FALSE(fs::exists(root_.path() / "writable" / "kwLog.txt"));
}

TEST_F(FileHelpersTest, DebugLogStaysInTheWritableFolderWithoutASandbox) {
    host_.answer("com/pelorin/main/BaseApplication", "getSdcardPath", "()Ljava/lang/String;",
                 host::Value(std::string()));
    ArmatureDataDeal::destroyShareDataDeal();
    writeToFile("x");
    EXPECT_EQ(read(root_.path() / "writable" / "kwLog.txt"), "\n1700000000>> x");
}

TEST_F(FileHelpersTest, DebugLogIsEmptiedOnceItOutgrowsItsCap) {
    const fs::path log = root_.path() / "sandbox" / "kwLog.txt";
    write(log, std::string(1024000, 'a')); // at the cap: kept
    writeToFile("x");
    EXPECT_EQ(fs::file_size(log), 1024000u + std::string("\n1700000000>> x").size());
    writeToFile("y"); // now beyond the cap: emptied first
    EXPECT_EQ(read(log), "\n1700000000>> y");
}

} // namespace
