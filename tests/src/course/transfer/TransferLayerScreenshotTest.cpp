// The transfer screen drawn headless with the sample channel list and its covers. Until the content pack has its
// own pictures for the screen, the test draws plain stand-ins of the sizes the screen is laid out for; the
// reference is made again (PELORIN_UPDATE_GOLDEN=1) once they exist.

#include "TransferTestSupport.h"

#include "engine/label/FontFace.h"
#include "support/Screenshot.h"

namespace transfertest {
namespace {

using TransferLayerScreenshotTest = TransferFixture;

uint32_t roundMask(int x, int y, int side) {
    const float r = float(side) * 0.5f;
    const float dx = float(x) + 0.5f - r;
    const float dy = float(y) + 0.5f - r;
    return dx * dx + dy * dy <= r * r ? 0xffffffffu : 0u;
}

TEST_F(TransferLayerScreenshotTest, SeveralChannelsUnderTheUserPanel) {
    headless_.reset(); // the screenshot brings its own director
    testing_support::Screenshot shot(960, 540);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    if (engine::FontFace::getSystemFontPath().find("wqy-microhei") == std::string::npos) {
        GTEST_SKIP() << "the reference was drawn with WenQuanYi Micro Hei";
    }
    shot.director().setWallClock(1798041600 + 15 * 3600, 8 * 3600);

    const std::string folder = packagePath() + UserInfoNode::kPictureFolder;
    writePicture(packagePath() + TransferLayer::kBackground, 960, 540,
                 [](int, int y) { return 0x9fd8f0ffu - uint32_t(y / 36) * 0x03020000u; });
    writePicture(folder + "head_portrait_panel.png", 300, 100,
                 [](int x, int y) { return (x < 6 || y < 6 || x >= 294 || y >= 94) ? 0x2a7fc0ffu : 0xfdfdf5ffu; });
    writePicture(folder + "headmask.png", 80, 80, [](int x, int y) { return roundMask(x, y, 80); });
    writePicture(folder + "head_portrait.png", 100, 100,
                 [](int x, int y) { return ((x / 20 + y / 20) % 2) ? 0xf0a040ffu : 0xd06020ffu; });
    writePicture(folder + "icon_panle.png", 240, 90,
                 [](int x, int y) { return (x < 5 || y < 5 || x >= 235 || y >= 85) ? 0xc08020ffu : 0xfff2c0ffu; });
    writePicture(folder + "icon_money.png", 50, 50, [](int x, int y) { return roundMask(x, y, 50) & 0xf0c020ffu; });
    writePicture(folder + "yunying_panel.png", 200, 90,
                 [](int x, int y) { return (x < 5 || y < 5 || x >= 195 || y >= 85) ? 0x30a050ffu : 0xe0f8e0ffu; });
    writePicture(folder + "icon_rank_list.png", 40, 40, [](int, int) { return 0x30a050ffu; });
    // Ten digit cells of 18 × 28: a bar of its own height and colour in each, so that the digits read apart.
    writePicture(folder + "number.png", 180, 28, [](int x, int y) {
        const int digit = x / 18;
        const int inCell = x % 18;
        const bool bar = inCell >= 4 && inCell < 14 && y >= 26 - 2 * (digit + 2) && y < 26;
        return bar ? 0x802000ffu + uint32_t(digit) * 0x12000000u : 0u;
    });
    writePicture(folder + ChannelButton::kDefaultCover, 160, 160, [](int, int) { return 0xa0a0a0ffu; });

    ASSERT_TRUE(pelStaticData::shareData()->setNewChannelData(
        readFile(std::string(PELORIN_ASSETS_DIR) + "/server/channel/list.json")));
    for (int id = 11; id <= 14; ++id) { // 15's cover is still on its way: the default shows
        const std::string name = "channel_" + std::to_string(id) + ".png";
        std::filesystem::copy_file(std::string(PELORIN_ASSETS_DIR) + "/server/covers/" + name, downloadFolder_ + name);
    }
    host_.answer(coursetest::kJavaUtil, "getAnalysisBaseData", "()Ljava/lang/String;",
                 host::Value("{\"uid\":8,\"name\":\"小明\",\"wiseCoin\":2048,\"level\":12}"));
    data()->operateState = true;

    shot.director().runScene(voraScene::scene());
    voraScene* scene = voraScene::getInstance();
    ASSERT_NE(scene, nullptr);
    scene->removeChildByTag(voraScene::kTransferTag);
    TransferLayer* layer = TransferLayer::create();
    ASSERT_NE(layer, nullptr);
    scene->addChild(layer, 0, voraScene::kTransferTag);
    ASSERT_EQ(layer->getFirstRowButtons().size() + layer->getSecondRowButtons().size(), 5u);
    EXPECT_EQ(layer->getUserInfoNode()->getCoinLabel()->getString(), "2048");

    EXPECT_TRUE(shot.matchesGolden("transfer_screen_channels"));
}

} // namespace
} // namespace transfertest
