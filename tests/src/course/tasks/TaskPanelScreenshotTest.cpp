// The task panel drawn headless from the sample content pack: a complete lesson with its flag, names and cover.
// The reference follows the pack's pictures: regenerate it (PELORIN_UPDATE_GOLDEN=1) when they change.

#include "../LineDataFixture.h"
#include "../line/CourseLineTestSupport.h"

#include "engine/label/FontFace.h"
#include "engine/scene/LayerColor.h"
#include "resources/ArmatureDataDeal.h"
#include "support/Screenshot.h"

namespace coursetest {
namespace {

using TaskPanelScreenshotTest = LineDataFixture;

TEST_F(TaskPanelScreenshotTest, ACompleteLessonsPanel) {
    testing_support::Screenshot shot(400, 300);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    // Glyph shapes come from the system font, so the comparison means something only where the
    // font of the reference is installed.
    if (engine::FontFace::getSystemFontPath().find("wqy-microhei") == std::string::npos) {
        GTEST_SKIP() << "the reference was drawn with WenQuanYi Micro Hei";
    }
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(std::string(PELORIN_ASSETS_DIR) + "/");
    ArmatureDataDeal::sharedDataDeal()->changeCurHDType(true);
    NewChannelInfo channel;
    channel.channelId = kChannel;
    pelStaticData::shareData()->setCurChannelData(channel);

    shot.scene()->addChild(engine::LayerColor::create(engine::Color4B(70, 120, 170, 255), 400, 300));
    // The panel hangs itself on the button's parent, so the button needs a cell above it; with a
    // loose button the panel would stay unshown.
    engine::Node* cell = engine::Node::create();
    shot.scene()->addChild(cell);
    engine::Node* button = engine::Node::create();
    button->setPosition(200, 20);
    cell->addChild(button);

    LineCourseItem lesson;
    lesson.channelId = kChannel;
    lesson.courseId = 101;
    lesson.lessonId = 9001;
    lesson.name = "Colours";
    lesson.nameZh = "颜色";
    lesson.tasks.taskIds = {1, 2};
    // Both listed tasks have an entry here, which is what makes the lesson a complete one.
    lesson.tasks.completed = {{1, 1}, {2, 1}};
    TaskPanel* panel = TaskPanel::getIntance();
    panel->updateDataAndPos(lesson, button, engine::Vec2(200, 80), false, true, nullptr);
    // Showing the panel starts a pulse on its scale. Stopping it and putting the scale back to 1
    // gives the same picture however far the pulse had run.
    panel->stopAllActions();
    panel->setScale(1.0f);
    EXPECT_TRUE(shot.matchesGolden("course_task_panel"));

    // The panel is a shared instance, so it is destroyed here rather than left to the next test,
    // and before the cell that holds it goes.
    TaskPanel::destoryTaskPanel();
    shot.scene()->removeAllChildren();
    ArmatureDataDeal::destroyShareDataDeal();
}

} // namespace
} // namespace coursetest
