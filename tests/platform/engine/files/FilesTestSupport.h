#pragma once

#include "engine/files/FileUtils.h"
#include "engine/files/UserDefault.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace files_test {

/// A fresh package root and writable folder for each test, the file utilities and the
/// settings store reset around it, and every log line recorded.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(base_.path() / "package");
        engine::UserDefault::destroyInstance();
        engine::FileUtils::destroyInstance();
        files()->setDefaultResourceRootPath(package());
        files()->setWritablePath(writable());
        log_.emplace();
    }

    void TearDown() override {
        log_.reset();
        engine::UserDefault::destroyInstance();
        engine::FileUtils::destroyInstance();
    }

    static engine::FileUtils* files() { return engine::FileUtils::getInstance(); }
    std::string package() const { return base_.folder("package"); }
    std::string writable() const { return base_.folder("writable"); }

    /// Writes a file directly (not through the code under test), creating its folders.
    static void put(const std::string& path, const std::string& content) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::string fixture(const std::string& name) {
        return std::string(PELORIN_SOURCE_DIR) + "/tests/data/files/" + name;
    }

    std::vector<std::string> takeLogs() { return log_->take(); }

    testing_support::TempDir base_{"files"};

private:
    std::optional<testing_support::LogCapture> log_;
};

} // namespace files_test
