// Golden images of the coin reward dialog and the level-up dialog, drawn headless from the sample content pack's
// pictures with WenQuanYi Micro Hei. Regenerate them (PELORIN_UPDATE_GOLDEN=1) whenever the pack's dialog
// pictures change: a picture the pack lacks is drawn as nothing, with the layout of a picture of size 0.

#include "course/dialogs/CoinRewardDialog.h"
#include "course/dialogs/voraDialog.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/files/FileUtils.h"
#include "engine/label/FontFace.h"
#include "engine/scene/LayerColor.h"
#include "session/pelStaticData.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Color4B;
using engine::LayerColor;

constexpr int kWidth = 960;
constexpr int kHeight = 540;

bool referenceFont() {
    return engine::FontFace::getSystemFontPath().find("wqy-microhei") != std::string::npos;
}

/// The sample content pack as the app finds it: the package root and its HD folder first.
class ContentPack {
public:
    ContentPack() {
        engine::FileUtils* files = engine::FileUtils::getInstance();
        savedRoot_ = files->getDefaultResourceRootPath();
        savedPaths_ = files->getSearchPaths();
        files->setDefaultResourceRootPath(std::string(PELORIN_ASSETS_DIR) + "/");
        files->setSearchPaths({"HDRes/", ""});
    }
    ~ContentPack() {
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setSearchPaths(savedPaths_);
        files->setDefaultResourceRootPath(savedRoot_);
    }

private:
    std::string savedRoot_;
    std::vector<std::string> savedPaths_;
};

/// What the dialogs dim: a lesson-blue screen with a lighter band.
void addBackdrop(engine::Node* scene) {
    scene->addChild(LayerColor::create(Color4B(60, 140, 200, 255), kWidth, kHeight), -1);
    LayerColor* band = LayerColor::create(Color4B(250, 236, 200, 255), kWidth, 120);
    band->setPosition(0, 60);
    scene->addChild(band, -1);
}

TEST(DialogsScreenshotTest, CoinRewardDialog) {
    testing_support::Screenshot shot(kWidth, kHeight);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    if (!referenceFont()) {
        GTEST_SKIP() << "the reference was drawn with WenQuanYi Micro Hei";
    }
    ContentPack pack;
    addBackdrop(shot.scene());
    CoinRewardDialog* dialog = CoinRewardDialog::create(15);
    ASSERT_NE(dialog, nullptr);
    // As the course line screen shows it.
    dialog->setScale(2.0f / 3.0f);
    dialog->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    dialog->setPosition(kWidth * 0.5f, kHeight * 0.5f);
    shot.scene()->addChild(dialog, 9999);
    dialog->showDialog(nullptr);
    const bool matches = shot.matchesGolden("course_coin_reward_dialog");
    engine::SimpleAudioEngine::end();
    EXPECT_TRUE(matches);
}

TEST(DialogsScreenshotTest, LevelUpDialog) {
    testing_support::Screenshot shot(kWidth, kHeight);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    if (!referenceFont()) {
        GTEST_SKIP() << "the reference was drawn with WenQuanYi Micro Hei";
    }
    ContentPack pack;
    addBackdrop(shot.scene());
    pelStaticData::destroyShareData();
    pelStaticData::shareData()->getUserData().level = 21;
    voraDialog* dialog = voraDialog::createIntance(shot.scene());
    dialog->showDialog(voraDialog::kLevelUpDialog, "XXX", "", nullptr);
    const bool matches = shot.matchesGolden("course_level_up_dialog");
    voraDialog::detroyIntance();
    pelStaticData::destroyShareData();
    EXPECT_TRUE(matches);
}

} // namespace
