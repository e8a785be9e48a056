/*
 * Runs the first loading on the sample pack without a window and checks that the captured frame is
 * not black. The test builds its surroundings itself: a host that answers the sandbox path, a
 * sound model, the resource paths and the skeletal characters must be in place before the scene is
 * created. It then steps thirty frames, captures one and takes down the singletons it used.
 */
#include "scenes/KWLoadingScene.h"

#include "characters/KWTouchArmature.h"
#include "engine/files/FileUtils.h"
#include "engine/files/UserDefault.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "host/RecordingHost.h"
#include "resources/ArmatureDataDeal.h"
#include "resources/DBCCFactoryAsync.h"
#include "scenes/KWLoadingLayer.h"
#include "scenes/KWLoadingModuleData.h"
#include "scenes/SoundUtil.h"
#include "session/pelStaticData.h"
#include "sim/host/SoundHostModel.h"
#include "stats/DataClond.h"
#include "stats/DataClondFiles.h"
#include "support/Screenshot.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The first loading of the process drawn headless on the sample pack: the greeting character and the version
// label over the (here missing) default background, with the progress panel.
TEST(KWLoadingSceneScreenshotTest, FirstLoadingDrawsTheWelcome) {
    testing_support::Screenshot shot(640, 360);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    testing_support::TempDir dir("loading-shot");
    host::RecordingHost host;
    host::ScopedBridge bridge(host);
    host.answer("com/pelorin/main/BaseApplication", "getSdcardPath", "()Ljava/lang/String;",
                host::Value(dir.folder("sandbox")));
    DataClondSettings offline;
    offline.serverBaseUrl.clear();
    setDataClondSettings(offline);
    // Held in an optional so that it can be ended by hand before the clean-up below, while the
    // host it was built on is still alive.
    std::optional<sim::SoundHostModel> sounds(host);
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(std::string(PELORIN_ASSETS_DIR) + "/");
    engine::FileUtils::getInstance()->setWritablePath(dir.slashed());
    KWTouchArmature::install();
    ArmatureDataDeal::sharedDataDeal()->changeCurHDType(true);

    KWLoadingScene* scene = KWLoadingScene::create(true, INTERFACE_TYPE_568);
    scene->setModuleData(0, 1, "mainView", 0, false);
    shot.director().runScene(scene);
    for (int frame = 0; frame < 30; ++frame) {
        // Waiting for the loading threads before each step keeps the picture independent of how
        // fast they run.
        DBCCFactoryAsync::getInstance()->waitForWorkers(30.0);
        shot.director().step(1.0f / 60.0f);
    }
    ASSERT_NE(scene->getLayer()->getGreetingCharacter(), nullptr);
    engine::Image frame = shot.capture(0.0f);
    ASSERT_FALSE(frame.isEmpty());
    long lit = 0;
    for (int y = 0; y < frame.getHeight(); ++y) {
        for (int x = 0; x < frame.getWidth(); ++x) {
            // The mask ignores the top byte, so 0xFF000000 is not lit while 0xFF000001 is.
            lit += (frame.getPixel(x, y) & 0x00FFFFFFu) != 0 ? 1 : 0;
        }
    }
    // The shot is 640×360, or 230400 pixels, so 500 is a low bar: it tells a drawn scene from a
    // black one and does not judge the picture.
    EXPECT_GT(lit, 500) << "the greeting and the labels are drawn";

    sounds.reset();
    SoundUtil::getInstance()->stop();
    // The scene's nodes go before the caches and managers they were built from. No fixture cleans
    // up here, so the state left in singletons and settings is reset by hand for the tests that
    // follow.
    shot.scene()->removeAllChildren();
    DataClond::destroyDataClond();
    DBCCFactoryAsync::destroyInstance();
    engine::SpriteFrameCache::destroyInstance();
    ArmatureDataDeal::destroyShareDataDeal();
    pelStaticData::destroyShareData();
    engine::UserDefault::destroyInstance();
    KWLoadingModuleData::reset();
    setDataClondSettings(DataClondSettings());
    TouchArmature::installImplementation(TouchArmatureEngine::Skeletal, nullptr);
}

} // namespace
