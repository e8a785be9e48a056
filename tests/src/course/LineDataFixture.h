#pragma once

#include "app/SceneHooks.h"
#include "app/Utils.h"
#include "app/pelStaticData.h"
#include "course/LineData.h"
#include "engine/base/WallClock.h"
#include "engine/files/FileUtils.h"
#include "engine/files/UserDefault.h"
#include "host/RecordingHost.h"
#include "net/DownLoadUtil.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace coursetest {

constexpr const char* kJavaUtil = "com/pelorin/main/util/JavaUtil";
constexpr int64_t kNow = 1797955200; ///< the fixed wall clock

/// The course fixture documents in tests/data/course/.
inline std::string fixturePath(const std::string& name) {
    return std::string(PELORIN_SOURCE_DIR) + "/tests/data/course/" + name;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

/// A fresh writable folder and package root, a recording host that reports user `userId()` and the course
/// fixture paths, and no course data model, session state or request queue; the wall clock is fixed at kNow.
class LineDataFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root_ + "writable");
        std::filesystem::create_directories(root_ + "package");
        dropSingletons();
        engine::WallClock::setFixed(kNow, 0);
        log_.emplace();
        bridge_ = std::make_unique<host::ScopedBridge>(host_);
        Utils* utils = Utils::GetInstance();
        utils->serverTimeOffset = 0;
        utils->downloadDir.clear();
        setHostUser(0);
    }

    void TearDown() override {
        dropSingletons();
        engine::FileUtils::setWriteHook(nullptr);
        bridge_.reset();
        engine::WallClock::clearFixed();
        log_.reset();
    }

    /// As a new process: no model, session state, queue or settings, the folders kept.
    void dropSingletons() {
        LineData::destoryLineData();
        pelStaticData::destroyShareData();
        SceneHooks::reset();
        engine::UserDefault::destroyInstance();
        engine::FileUtils::destroyInstance();
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setWritablePath(writablePath());
        files->setDefaultResourceRootPath(packagePath());
    }

    /// The host's user JSON names `uid` from now on.
    void setHostUser(int32_t uid) {
        host_.answer(kJavaUtil, "getAnalysisBaseData", "()Ljava/lang/String;",
                     host::Value("{\"uid\":" + std::to_string(uid) + ",\"name\":\"Mia\"}"));
    }

    /// The host names these files for the course documents (empty: names none).
    void setHostDocuments(const std::string& items, const std::string& tasks, const std::string& line) {
        host_.answer(kJavaUtil, "getTaskuniturlPath", "()Ljava/lang/String;", host::Value(items));
        host_.answer(kJavaUtil, "getChannelTaskFilePath", "(I)Ljava/lang/String;", host::Value(tasks));
        host_.answer(kJavaUtil, "getChannelLineFilePath", "(I)Ljava/lang/String;", host::Value(line));
    }

    /// Makes `channelId` the session state's current channel.
    void enterChannel(int32_t channelId) {
        NewChannelInfo channel;
        channel.channelId = channelId;
        pelStaticData::shareData()->setCurChannelData(channel);
    }

    LineData* data() { return LineData::getInstance(); }

    std::string writablePath() const { return root_ + "writable/"; }
    std::string packagePath() const { return root_ + "package/"; }

    /// Puts a shipped course table into the package.
    void ship(const std::string& relative, const std::string& bytes) { writeFile(packagePath() + relative, bytes); }

    std::vector<std::string> warnings() const { return log_->lines(engine::LogLevel::Warning); }
    const testing_support::LogCapture& log() const { return *log_; }

    host::RecordingHost host_;

private:
    testing_support::TempDir dir_{"course"};
    const std::string root_ = dir_.slashed();
    std::unique_ptr<host::ScopedBridge> bridge_;
    std::optional<testing_support::LogCapture> log_;
};

} // namespace coursetest
