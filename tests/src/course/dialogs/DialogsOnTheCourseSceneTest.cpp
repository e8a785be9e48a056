// The dialogs as the course scene holds them: built with it, hidden by the back key, gone with it.

#include "course/dialogs/ZovNormalDialog.h"
#include "course/dialogs/voraDialog.h"
#include "engine/events/EventKeyboard.h"
#include "engine/scene/Scene.h"
#include "src/course/voraSceneFixture.h"
#include "support/InputInjector.h"

namespace coursetest {
namespace {

// The course scene comes from the base fixture, while both dialogs are reached through static
// singletons, so these tests check that what `current()` returns follows the scene: its parent,
// its place in the z order and its end.
class DialogsOnTheCourseSceneTest : public voraSceneFixture {
protected:
    void TearDown() override {
        // The singletons are static and would carry over into the next test, so they are let go
        // before the base fixture takes its scene down.
        ZovNormalDialog::detroyIntance();
        voraDialog::detroyIntance();
        voraSceneFixture::TearDown();
    }
};

TEST_F(DialogsOnTheCourseSceneTest, TheSceneBuildsThePlatformDialogAndTheBackKeyHidesItWithoutACallBack) {
    voraScene* scene = open();
    voraDialog* dialog = voraDialog::current();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getParent(), scene);
    EXPECT_EQ(dialog->getLocalZOrder(), 1000);
    EXPECT_EQ(voraDialog::getIntance(), dialog);

    int called = 0;
    dialog->showDialog(voraDialog::kLevelUpDialog, "XXX", "", [&](DialogType, int) { ++called; });
    ASSERT_TRUE(dialog->isVisible());
    testing_support::InputInjector input(*headless_);
    // The key goes through the injector, as a real press would. The count staying at 0 shows that
    // hiding is not one of the closes that call back.
    input.releaseKey(engine::EventKeyboard::KeyCode::KEY_BACK);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(called, 0);
}

TEST_F(DialogsOnTheCourseSceneTest, ANewCourseSceneHasANewPlatformDialog) {
    open();
    voraDialog* first = voraDialog::current();
    // The reference keeps the first dialog's memory in use. Without it the second dialog could be
    // allocated at the same address, and the comparison of pointers below would fail by chance.
    engine::RefPtr<voraDialog> held(first);
    voraScene* second = open();
    EXPECT_NE(voraDialog::current(), first);
    EXPECT_EQ(voraDialog::current()->getParent(), second);
}

TEST_F(DialogsOnTheCourseSceneTest, ErrorsGoToThePlainDialogOnTheSceneWhichGoesWithIt) {
    voraScene* scene = open();
    scene->updateMsg("get_course_info_error");
    ZovNormalDialog* dialog = ZovNormalDialog::current();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getParent(), scene);
    EXPECT_EQ(dialog->getLocalZOrder(), 999);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->getText(), "拉取课程失败，请退出重试，或微信联系客服【pelorinkefu】");
    EXPECT_EQ(ZovNormalDialog::getIntance(), dialog);

    testing_support::InputInjector input(*headless_);
    input.releaseKey(engine::EventKeyboard::KeyCode::KEY_BACK);
    EXPECT_FALSE(dialog->isVisible()) << "the back key hides it";

    // Only the scene is replaced here, with no call to `detroyIntance`, so the null pointer must
    // come from the dialog's own clean-up.
    headless_->runScene(engine::Scene::create());
    EXPECT_EQ(ZovNormalDialog::current(), nullptr) << "destroyed when the scene left";
}

} // namespace
} // namespace coursetest
