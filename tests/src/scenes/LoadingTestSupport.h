#pragma once

// Shared set-up of the layout and loading tests: a 1280×720 headless director under interface type 4 on the HD
// profile, the sample pack (or a package of the test's own) as the package root, a temporary writable and sandbox
// folder, the recording host with its sound model, the skeletal character installed, and every singleton the
// loading scene touches fresh.

#include "characters/KWTouchArmature.h"
#include "engine/base/WallClock.h"
#include "engine/files/FileUtils.h"
#include "engine/files/UserDefault.h"
#include "engine/sprites/AnimationCache.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "host/RecordingHost.h"
#include "resources/ArmatureDataDeal.h"
#include "resources/DBCCFactoryAsync.h"
#include "scenes/KWLoadingModuleData.h"
#include "scenes/SoundUtil.h"
#include "scenes/Speak.h"
#include "session/Utils.h"
#include "session/pelStaticData.h"
#include "sim/host/SoundHostModel.h"
#include "stats/DataClond.h"
#include "stats/DataClondFiles.h"
#include "support/HeadlessDirector.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace loadingtest {

namespace fs = std::filesystem;

inline const std::string kAssets = std::string(PELORIN_ASSETS_DIR) + "/";
inline const std::string kTestData = std::string(PELORIN_SOURCE_DIR) + "/tests/data/";
constexpr const char* kBaseApplication = "com/pelorin/main/BaseApplication";
constexpr int64_t kNow = 1797955200;

class LoadingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_.path() / "writable");
        fs::create_directories(root_.path() / "sandbox");
        fs::create_directories(root_.path() / "package");
        host_.answer(kBaseApplication, "getSdcardPath", "()Ljava/lang/String;", host::Value(sandbox()));
        DataClondSettings offline;
        offline.serverBaseUrl.clear();
        setDataClondSettings(offline);
        startProcess(kAssets);
    }

    void TearDown() override {
        finishProcess();
        setDataClondSettings(DataClondSettings());
        engine::WallClock::clearFixed();
        TouchArmature::installImplementation(TouchArmatureEngine::Skeletal, nullptr);
    }

    /// A new process on `packageRoot`: every singleton the loading touches starts over; the files stay.
    void startProcess(const std::string& packageRoot) {
        finishProcess();
        director_.emplace(engine::Size(1280, 720), engine::Size(1280, 720));
        director_->setWallClock(kNow); // the director's end returns the clock to the device
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(packageRoot);
        engine::FileUtils::getInstance()->setWritablePath(writable());
        KWTouchArmature::install();
        ArmatureDataDeal::setInterfaceType(INTERFACE_TYPE_1280);
        ArmatureDataDeal::sharedDataDeal()->changeCurHDType(true);
        sounds_.emplace(host_);
    }

    void finishProcess() {
        if (!director_) {
            return;
        }
        sounds_.reset();
        SoundUtil::getInstance()->stop();
        Speak::clearCfg();
        director_.reset();
        DataClond::destroyDataClond();
        DBCCFactoryAsync::destroyInstance();
        engine::SpriteFrameCache::destroyInstance();
        engine::AnimationCache::destroyInstance();
        ArmatureDataDeal::destroyShareDataDeal();
        pelStaticData::destroyShareData();
        engine::UserDefault::destroyInstance();
        engine::FileUtils::destroyInstance();
        KWLoadingModuleData::reset();
    }

    /// Steps frames of 1/60 s (the factory's workers finish what they hold before each) until `done` or
    /// `seconds` of frame time have passed; true when `done` came.
    bool stepUntil(const std::function<bool()>& done, float seconds) {
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) {
            if (done()) {
                return true;
            }
            DBCCFactoryAsync::getInstance()->waitForWorkers(30.0);
            director_->step(1.0f / 60.0f);
        }
        return done();
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            DBCCFactoryAsync::getInstance()->waitForWorkers(30.0);
            director_->step(1.0f / 60.0f);
        }
    }

    void writeFile(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    void copyFile(const fs::path& from, const fs::path& to) {
        fs::create_directories(to.parent_path());
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    }

    std::string writable() const { return (root_.path() / "writable").string() + "/"; }
    std::string sandbox() const { return (root_.path() / "sandbox").string() + "/"; }
    std::string package() const { return (root_.path() / "package").string() + "/"; }

    int setAllReadyCalls() const {
        int n = 0;
        for (const host::Call& call : host_.callsTo("setAllReady")) {
            const host::Call expected{
                "com/pelorin/main/Pelorin", "setAllReady", "()V", {}, host::Accessor{"help", "()Ljava/lang/Object;"}};
            n += call == expected ? 1 : 0;
        }
        return n;
    }

    testing_support::TempDir root_{"loading"};
    host::RecordingHost host_;
    host::ScopedBridge bridge_{host_};
    std::optional<testing_support::HeadlessDirector> director_;
    std::optional<sim::SoundHostModel> sounds_;
    testing_support::LogCapture log_;
};

} // namespace loadingtest
