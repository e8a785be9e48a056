#pragma once

#include "engine/base/WallClock.h"
#include "engine/files/FileUtils.h"
#include "engine/network/HttpClient.h"
#include "host/Bridge.h"
#include "host/RecordingHost.h"
#include "resources/ArmatureDataDeal.h"
#include "stats/DataClond.h"
#include "stats/DataClondFiles.h"
#include "support/HeadlessDirector.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace statstest {

constexpr const char* kApplication = "com/pelorin/main/BaseApplication";
constexpr const char* kJavaUtil = "com/pelorin/main/util/JavaUtil";
constexpr const char* kPelorin = "com/pelorin/main/Pelorin";

/// A sandbox folder the host reports, a host that names the device, a headless director with a fixed wall clock,
/// a loopback statistics server and an HTTP client. `restart` acts as a new process on the
/// same files.
class DataClondFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root_ + "writable");
        std::filesystem::create_directories(root_ + "package");
        std::filesystem::create_directories(root_ + "sd");
        engine::FileUtils::destroyInstance();
        engine::FileUtils::getInstance()->setWritablePath(root_ + "writable/");
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(root_ + "package/");

        host_.answer(kApplication, "getSdcardPath", "()Ljava/lang/String;", host::Value(root_ + "sd"));
        host_.answer(kJavaUtil, "getAndroidId", "()Ljava/lang/String;", host::Value("udid-1"));
        host_.answer(kJavaUtil, "getDeviceId", "()Ljava/lang/String;", host::Value("dev-1"));
        host_.answer(kJavaUtil, "getUserId", "()J", host::Value(int64_t{42}));
        host_.answer(kPelorin, "versionName", "()Ljava/lang/String;", host::Value("7.1.0"));
        bridge_ = std::make_unique<host::ScopedBridge>(host_);

        director_ = std::make_unique<testing_support::HeadlessDirector>();
        director_->setWallClock(1000);
        ArmatureDataDeal::destroyShareDataDeal();
        ASSERT_TRUE(server_.isListening());
        useServer(server_.baseUrl());
        resetClient();
    }

    void TearDown() override {
        DataClond::destroyDataClond();
        DataClond::setFileChangeObserver(nullptr);
        engine::FileUtils::setWriteHook(nullptr);
        engine::HttpClient::destroyInstance();
        director_.reset();
        ArmatureDataDeal::destroyShareDataDeal();
        setDataClondSettings(DataClondSettings());
        bridge_.reset();
        engine::FileUtils::destroyInstance();
    }

    void useServer(const std::string& base) {
        DataClondSettings settings;
        settings.serverBaseUrl = base;
        setDataClondSettings(settings);
    }

    void resetClient(double totalTimeout = kPatientTimeout) {
        engine::HttpClient::destroyInstance();
        useTotalTimeout(totalTimeout);
    }

    /// For requests sent from now on. Short only where a time-out is the failure under test: a loaded machine
    /// must not turn a slow answer into one.
    static void useTotalTimeout(double seconds) {
        engine::HttpClientConfig config = engine::HttpClient::getInstance()->getConfig();
        config.totalTimeout = seconds;
        engine::HttpClient::getInstance()->setConfig(config);
    }
    static constexpr double kPatientTimeout = 10.0;

    /// A new process on the same files: no collector, no requests on the wire.
    void restart() {
        DataClond::destroyDataClond();
        resetClient();
    }

    /// Steps frames of 0 s (scheduler time stands still) while HTTP exchanges run, until `done` or 10 s of real
    /// time.
    bool waitUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            engine::HttpClient::getInstance()->waitForResponse(std::chrono::milliseconds(20));
            director_->step(0.0f);
        }
        return true;
    }

    /// Until every request sent so far has completed.
    bool waitForHttp() {
        return waitUntil([] { return engine::HttpClient::getInstance()->getPendingCount() == 0; });
    }

    /// Advances the wall clock and the scheduler together.
    void advance(int seconds) {
        engine::WallClock::advance(seconds);
        director_->advance(static_cast<float>(seconds), 0.25f);
    }

    std::string clond() const { return root_ + "sd/clond/"; }

    static std::string readBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void writeBytes(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    static bool exists(const std::string& path) { return std::filesystem::exists(path); }
    static std::string scrambledA(std::string plain) {
        scrambleWithKeyA(plain);
        return plain;
    }
    static std::string scrambledB(std::string plain) {
        scrambleWithKeyB(plain);
        return plain;
    }

    /// Names of the upload files under "clond/", name order.
    std::vector<std::string> uploadFiles() const {
        std::vector<std::string> names;
        for (const std::string& name : engine::FileUtils::getInstance()->listFilesInPackage(clond())) {
            if (name.find(".lt") != std::string::npos) {
                names.push_back(name);
            }
        }
        return names;
    }

    host::RecordingHost host_;
    testing_support::LoopbackHttpServer server_;
    std::unique_ptr<testing_support::HeadlessDirector> director_;

private:
    testing_support::TempDir dir_{"stats"};
    const std::string root_ = dir_.slashed();
    std::unique_ptr<host::ScopedBridge> bridge_;
};

} // namespace statstest
