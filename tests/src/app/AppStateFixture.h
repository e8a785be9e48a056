#pragma once

#include "engine/base/WallClock.h"
#include "engine/files/FileUtils.h"
#include "engine/files/UserDefault.h"
#include "host/RecordingHost.h"
#include "session/Utils.h"
#include "session/pelStaticData.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace statetest {

/// Local midnight of Wednesday 2026-12-23 at UTC+8.
constexpr int64_t kWednesdayMidnight = 1797955200;
constexpr int32_t kUtcOffset = 8 * 3600;

/// A fresh writable folder, settings store, session state and host per test; the wall clock is fixed at
/// kWednesdayMidnight (UTC+8) and warnings are collected.
class AppStateFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root_ + "writable");
        std::filesystem::create_directories(root_ + "package");
        resetSingletons();
        engine::WallClock::setFixed(kWednesdayMidnight, kUtcOffset);
        log_.emplace();
        bridge_ = std::make_unique<host::ScopedBridge>(host_);
        Utils* utils = Utils::GetInstance();
        utils->downloadDir.clear();
        utils->serverTimeOffset = 0;
        utils->restInterval = 0;
        utils->lastSignal = 0;
        utils->initCurChannelId(0, 0);
        utils->setSignalReceiver(nullptr);
    }

    void TearDown() override {
        Utils::GetInstance()->setSignalReceiver(nullptr);
        pelStaticData::setChannelPackageDownloader(nullptr);
        bridge_.reset();
        pelStaticData::destroyShareData();
        engine::UserDefault::destroyInstance();
        engine::FileUtils::destroyInstance();
        engine::WallClock::clearFixed();
        log_.reset();
    }

    /// Drops the session state, the settings store and the file utilities, as a new process would, keeping the
    /// folders on disk.
    void resetSingletons() {
        pelStaticData::destroyShareData();
        engine::UserDefault::destroyInstance();
        engine::FileUtils::destroyInstance();
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setWritablePath(writablePath());
        files->setDefaultResourceRootPath(packagePath());
    }

    std::string writablePath() const { return root_ + "writable/"; }
    std::string packagePath() const { return root_ + "package/"; }
    std::string tempPath() const { return root_; }

    std::vector<std::string> warnings() const { return log_->lines(engine::LogLevel::Warning); }
    /// Every line so far, debug lines included when the log level lets them through.
    const testing_support::LogCapture& log() const { return *log_; }
    void clearWarnings() { log_->clear(); }

    engine::UserDefault* store() { return engine::UserDefault::getInstance(); }

    host::RecordingHost host_;

private:
    testing_support::TempDir dir_{"state"};
    const std::string root_ = dir_.slashed();
    std::unique_ptr<host::ScopedBridge> bridge_;
    std::optional<testing_support::LogCapture> log_;
};

} // namespace statetest
