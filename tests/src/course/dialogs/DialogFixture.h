#pragma once

#include "course/dialogs/ZovNormalDialog.h"
#include "course/dialogs/voraDialog.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/files/FileUtils.h"
#include "session/pelStaticData.h"
#include "src/course/StandInPictures.h"
#include "support/HeadlessDirector.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace dialogtest {

/// Sizes of the stand-in pictures `shipPictures` writes (points).
constexpr float kPanelWidth = 900.0f;
constexpr float kPanelHeight = 600.0f;
constexpr float kWidePanelWidth = 1200.0f;
constexpr float kButtonWidth = 300.0f;
constexpr float kButtonHeight = 100.0f;
constexpr float kCloseSize = 80.0f;
constexpr float kGiftWidth = 400.0f;
constexpr float kGiftHeight = 360.0f;

/// An empty package of its own (no pictures, no sounds), a 1024 × 768 headless director with a running scene and
/// a log capture; no dialog singletons, session state or sounds are left behind.
class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        savedRoot_ = engine::FileUtils::getInstance()->getDefaultResourceRootPath();
        engine::FileUtils::destroyInstance();
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(package_.slashed());
        headless_.emplace();
        pelStaticData::destroyShareData();
    }

    void TearDown() override {
        ZovNormalDialog::detroyIntance();
        voraDialog::detroyIntance();
        engine::SimpleAudioEngine::end();
        headless_.reset();
        pelStaticData::destroyShareData();
        engine::FileUtils::destroyInstance();
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(savedRoot_);
    }

    /// A picture of that size in the package.
    void ship(const std::string& relative, float width, float height,
              const engine::Color4B& color = engine::Color4B(200, 200, 200, 255)) {
        ASSERT_TRUE(coursetest::writeStandInPicture(package_.slashed() + relative, static_cast<int>(width),
                                                    static_cast<int>(height), color));
    }

    /// The plain dialogs' pictures: panels (narrow kPanelWidth × kPanelHeight, wide kWidePanelWidth), button,
    /// close button, dimmer, coin dialog panel and gift.
    void shipPictures() {
        ship("vora/img/dialog/normal/pop_bg_02.png", kPanelWidth, kPanelHeight);
        ship("vora/img/dialog/normal/pop_bg_01.png", kWidePanelWidth, kPanelHeight);
        ship("vora/img/dialog/coin/pop_bg_01.png", kPanelWidth, kPanelHeight);
        ship("vora/img/dialog/coin/gift.png", kGiftWidth, kGiftHeight);
        ship("vora/img/dialog/btn.png", kButtonWidth, kButtonHeight);
        ship("vora/img/dialog/close.png", kCloseSize, kCloseSize);
        ship("vora/img/black.png", 4, 4, engine::Color4B(0, 0, 0, 255));
    }

    /// A real sound (from the sample content) at `relative` in the package.
    void shipSound(const std::string& relative) {
        const std::filesystem::path target = package_.path() / relative;
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(std::string(PELORIN_ASSETS_DIR) + "/allaudios/animationSound/boing.mp3", target,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    engine::Scene* scene() const { return headless_->scene(); }

    testing_support::TempDir package_{"dialogs"};
    testing_support::LogCapture log_;
    std::optional<testing_support::HeadlessDirector> headless_;

private:
    std::string savedRoot_;
};

} // namespace dialogtest
