#pragma once

#include "engine/files/FileUtils.h"
#include "engine/files/UserDefault.h"
#include "support/LogCapture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace files_test {

/// A fresh package root and writable folder under the build folder for each test, the file utilities and the
/// settings store reset around it, and every log line recorded.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        base_ = std::filesystem::absolute("files_test_tmp") / (name + "." + std::to_string(::getpid()));
        std::filesystem::remove_all(base_);
        std::filesystem::create_directories(base_ / "package");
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
        std::filesystem::remove_all(base_);
        std::error_code stillInUse; // other tests may be running beside this one
        std::filesystem::remove(base_.parent_path(), stillInUse);
    }

    static engine::FileUtils* files() { return engine::FileUtils::getInstance(); }
    std::string package() const { return (base_ / "package").string() + "/"; }
    std::string writable() const { return (base_ / "writable").string() + "/"; }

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

    std::filesystem::path base_;

private:
    std::optional<testing_support::LogCapture> log_;
};

} // namespace files_test
