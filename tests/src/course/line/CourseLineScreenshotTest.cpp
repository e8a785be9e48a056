// The course line screen drawn headless from the sample content pack, with the current lesson's task panel open.
// The reference follows the pack's pictures: regenerate it (PELORIN_UPDATE_GOLDEN=1) when they change.

#include "../LineDataFixture.h"
#include "CourseLineTestSupport.h"

#include "engine/label/FontFace.h"
#include "resources/ArmatureDataDeal.h"
#include "support/Screenshot.h"

namespace coursetest {
namespace {

using CourseLineScreenshotTest = LineDataFixture;

TEST_F(CourseLineScreenshotTest, ACourseLineWithItsTaskPanelOpen) {
    testing_support::Screenshot shot(640, 360);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    if (engine::FontFace::getSystemFontPath().find("wqy-microhei") == std::string::npos) {
        GTEST_SKIP() << "the reference was drawn with WenQuanYi Micro Hei";
    }
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(std::string(PELORIN_ASSETS_DIR) + "/");
    ArmatureDataDeal::sharedDataDeal()->changeCurHDType(true);
    TouchArmature::installImplementation(TouchArmatureEngine::Skeletal, &LineCharacter::make);
    TouchArmature::installImplementation(TouchArmatureEngine::Facade, &LineCharacter::make);

    LineChannelItem line;
    line.channelId = kChannel;
    line.title = "春天的车站";
    for (int i = 0; i < 8; ++i) {
        LineCourseItem item;
        item.channelId = kChannel;
        item.courseId = 101 + i;
        item.lessonId = 9001 + i;
        item.name = "Lesson " + std::to_string(i + 1);
        item.nameZh = "第" + std::to_string(i + 1) + "课";
        item.tasks.taskIds = {1};
        if (i < 3) {
            item.tasks.completed = {{1, i + 1}};
        }
        line.courses.push_back(item);
    }
    NewChannelInfo channel;
    channel.channelId = kChannel;
    pelStaticData::shareData()->setCurChannelData(channel);
    pelStaticData::shareData()->getUserData().wiseCoin = 1280;
    data()->lineChannels[std::to_string(kChannel)] = line;

    CourseLineLayer* screen = CourseLineLayer::create();
    ASSERT_NE(screen, nullptr);
    shot.scene()->addChild(screen);
    shot.director().advance(0.5f); // the current lesson's panel opens
    ASSERT_NE(TaskPanel::current(), nullptr);
    ASSERT_TRUE(TaskPanel::current()->isVisible());
    // The panel's pulse, stopped at its resting scale, so the picture does not depend on the frame.
    TaskPanel::current()->stopAllActions();
    TaskPanel::current()->setScale(1.0f);
    EXPECT_TRUE(shot.matchesGolden("course_line_task_panel"));

    shot.scene()->removeAllChildren();
    LineCharacter::made().clear();
    TouchArmature::installImplementation(TouchArmatureEngine::Skeletal, nullptr);
    TouchArmature::installImplementation(TouchArmatureEngine::Facade, nullptr);
    SoundUtil::getInstance()->stop();
    ArmatureDataDeal::destroyShareDataDeal();
}

} // namespace
} // namespace coursetest
