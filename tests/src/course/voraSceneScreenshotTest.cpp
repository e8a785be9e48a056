// The course scene drawn headless: an error dialog over the transfer screen's place.

#include "LineDataFixture.h"
#include "StandInPictures.h"
#include "course/voraScene.h"
#include "course/voraSceneDialogs.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "support/Screenshot.h"

#include <cstdint>

namespace coursetest {
namespace {

using voraSceneScreenshotTest = LineDataFixture;

TEST_F(voraSceneScreenshotTest, AnErrorDialogDrawsItsText) {
    testing_support::Screenshot shot(640, 360);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    setHostDocuments("", "", ""); // every channel's data is unusable: code 6
    // The dialog's dimmer and a light panel, 400 × 200 on screen.
    ASSERT_TRUE(writeStandInPicture(packagePath() + "vora/img/black.png", 4, 4, engine::Color4B(0, 0, 0, 255)));
    ASSERT_TRUE(writeStandInPicture(packagePath() + "vora/img/dialog/normal/pop_bg_02.png", 600, 300,
                                    engine::Color4B(250, 236, 200, 255)));
    shot.director().runScene(voraScene::scene());
    voraScene* scene = voraScene::getInstance();
    ASSERT_NE(scene, nullptr);
    // Something to dim: the stand-in screens draw nothing yet.
    scene->getChildByTag(voraScene::kTransferTag)
        ->addChild(engine::LayerColor::create(engine::Color4B(60, 140, 200, 255), 640, 360));
    NewChannelInfo channel;
    channel.channelId = 5;
    scene->gotoChannel(channel, true);
    ASSERT_NE(voraSceneDialogs::plainDialogText(scene), "");

    const engine::Image frame = shot.capture();
    ASSERT_FALSE(frame.isEmpty());
    // The backdrop dimmed to near black, the panel, and the text's dark glyphs on it.
    int dimmed = 0;
    int panel = 0;
    int text = 0;
    for (int y = 0; y < frame.getHeight(); y += 2) {
        for (int x = 0; x < frame.getWidth(); x += 2) {
            const uint32_t pixel = frame.getPixel(x, y);
            const uint32_t red = pixel >> 24;
            const uint32_t blue = (pixel >> 8) & 0xff;
            dimmed += red < 30 && blue > 20 && blue < 60;
            panel += red > 240 && blue > 190 && blue < 210;
            text += red >= 40 && red < 150 && blue < 150;
        }
    }
    EXPECT_GT(dimmed, frame.getWidth() * frame.getHeight() / 8) << "the screen is dimmed";
    EXPECT_GT(panel, frame.getWidth() * frame.getHeight() / 32) << "the panel is drawn";
    EXPECT_GT(text, 50) << "the text is drawn";
}

} // namespace
} // namespace coursetest
