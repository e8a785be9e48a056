// The one plain message dialog: its place on the scene, its text and panels, and its singleton's life.

#include "course/dialogs/ZovNormalDialog.h"
#include "DialogFixture.h"
#include "course/widgets/LabelButton.h"
#include "engine/label/Label.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "scenes/ScrollViewText.h"

#include <vector>

namespace dialogtest {
namespace {

using engine::Vec2;

using ZovNormalDialogTest = DialogFixture;

// Counts only the direct children of `parent`, which is where the dialog is attached. The tests
// use it to catch a replaced dialog that stayed behind, which the singleton's pointer alone would
// not reveal.
size_t dialogsOn(const engine::Node* parent) {
    size_t count = 0;
    for (const engine::Node* child : parent->getChildren()) {
        count += dynamic_cast<const ZovNormalDialog*>(child) != nullptr;
    }
    return count;
}

TEST_F(ZovNormalDialogTest, BuiltOnFirstUseHiddenOnTheRunningSceneCentredAtTwoThirds) {
    EXPECT_EQ(ZovNormalDialog::current(), nullptr);
    ZovNormalDialog* dialog = ZovNormalDialog::getIntance();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ZovNormalDialog::current(), dialog);
    EXPECT_EQ(dialog->getParent(), scene()) << "no course scene: the running scene";
    EXPECT_EQ(dialog->getLocalZOrder(), 999);
    EXPECT_EQ(dialog->getName(), "ZovNormalDialog");
    EXPECT_FLOAT_EQ(dialog->getScale(), 2.0f / 3.0f);
    EXPECT_EQ(dialog->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // The middle of the 1024 × 768 screen: the anchor is the dialog's own middle, so it stays
    // centred whatever its size.
    EXPECT_EQ(dialog->getPosition(), Vec2(512, 384));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(ZovNormalDialog::getIntance(), dialog) << "one instance";
}

TEST_F(ZovNormalDialogTest, PartsStandWhereTheLayoutPutsThem) {
    shipPictures();
    ZovNormalDialog* dialog = ZovNormalDialog::getIntance();
    const Vec2 centre(kPanelWidth * 0.5f, kPanelHeight * 0.5f + 20);
    EXPECT_EQ(dialog->getPanel()->getPosition(), centre);
    // The button stands higher than in the base dialog: 320 - (50 + 140) = 130, where the base
    // layout gives -20.
    EXPECT_EQ(dialog->getActionButton()->getPosition(), Vec2(centre.x, centre.y - (kButtonHeight * 0.5f + 140)));
    auto* text = dynamic_cast<engine::Label*>(dialog->getActionButton()->getChildByTag(LabelButton::kLabelTag));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "确 定");
    engine::Button* close = dialog->getCloseButton();
    EXPECT_TRUE(close->isVisible());
    // The base place (900, 520) moved by 40 to the left and 140 down, which is (860, 380).
    EXPECT_EQ(close->getPosition(),
              Vec2(centre.x + kPanelWidth * 0.5f - 40, centre.y + kPanelHeight * 0.5f - 100 - 140));

    ScrollViewText* box = dialog->getTextBox();
    ASSERT_NE(box, nullptr);
    // For the 900-wide panel this is a box of 640 × 260, with its middle at (450, 280).
    EXPECT_EQ(box->getContentSize(), engine::Size(kPanelWidth - 260, 260));
    EXPECT_EQ(box->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(box->getPosition(), Vec2(centre.x, centre.y - 40));
    // The label is looked up only after a text has been shown, because the box is checked on its
    // own before that.
    dialog->showDialog("网络不太好", nullptr, false);
    ASSERT_NE(box->getLabel(), nullptr);
    EXPECT_FLOAT_EQ(box->getLabel()->getFontSize(), 42.0f);
    EXPECT_EQ(box->getLabel()->getTextColor(), engine::Color4B(51, 51, 51, 255));
}

TEST_F(ZovNormalDialogTest, ASecondErrorWhileOpenReplacesTheTextInTheSameDialog) {
    ZovNormalDialog* dialog = ZovNormalDialog::getIntance();
    std::vector<int> told;
    dialog->showDialog(
        "ERROR20：first", [&](int n) { told.push_back(n); }, false);
    // The dialog is fetched again, as a second caller would do, and shown while it is still open.
    // Unlike the platform dialog, this one takes the new text and callback instead of dropping
    // them.
    ZovNormalDialog::getIntance()->showDialog(
        "ERROR21：second", [&](int n) { told.push_back(10 + n); }, false);
    EXPECT_EQ(ZovNormalDialog::getIntance(), dialog);
    EXPECT_EQ(dialogsOn(scene()), 1u);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->getText(), "ERROR21：second");
    // The close button passes 0, so the second callback records 10. The first would have recorded
    // 0, and a list of one entry shows it was not called as well.
    dialog->closeClick();
    EXPECT_EQ(told, std::vector<int>{10}) << "the second callback replaced the first";
}

TEST_F(ZovNormalDialogTest, TheWideBackgroundSwapsThePanelPicture) {
    shipPictures();
    ZovNormalDialog* dialog = ZovNormalDialog::getIntance();
    dialog->showDialog("wide", nullptr, true);
    EXPECT_TRUE(dialog->isWidePanel());
    // The texture's size is compared, not the button's, because it tells which of the two pictures
    // is in use: 1200 wide or 900 wide.
    EXPECT_FLOAT_EQ(dialog->getPanel()->getNormalTextureSize().width, kWidePanelWidth);
    dialog->showDialog("narrow", nullptr, false);
    EXPECT_FALSE(dialog->isWidePanel());
    EXPECT_FLOAT_EQ(dialog->getPanel()->getNormalTextureSize().width, kPanelWidth);
}

TEST_F(ZovNormalDialogTest, WithoutItsPanelPictureTheTextStillHasItsBox) {
    ZovNormalDialog* dialog = ZovNormalDialog::getIntance();
    ASSERT_NE(dialog->getTextBox(), nullptr);
    // The usual width is the panel's less 260, which would be -260 for a missing picture, so a
    // fixed width takes its place.
    EXPECT_EQ(dialog->getTextBox()->getContentSize(), engine::Size(ZovNormalDialog::kFallbackTextWidth, 260));
    dialog->showDialog("拉取课程失败", nullptr, false);
    EXPECT_EQ(dialog->getText(), "拉取课程失败");
    dialog->showDialog("again", nullptr, false);
    // The build and both narrow showings need the same missing picture, yet it may be reported
    // only once.
    EXPECT_EQ(log_.count(engine::LogLevel::Warning, "pop_bg_02.png"), 1u) << log_.text();
}

TEST_F(ZovNormalDialogTest, DestroyingLetsGoAndTheNextUseBuildsANewOne) {
    ZovNormalDialog::getIntance()->showDialog("old", nullptr, false);
    ZovNormalDialog::detroyIntance();
    EXPECT_EQ(ZovNormalDialog::current(), nullptr);
    EXPECT_EQ(dialogsOn(scene()), 0u);
    // Nothing is held any more, so a second call must find no dialog and do nothing.
    ZovNormalDialog::detroyIntance(); // harmless

    ZovNormalDialog* fresh = ZovNormalDialog::getIntance();
    EXPECT_EQ(dialogsOn(scene()), 1u);
    EXPECT_FALSE(fresh->isVisible());
    // The new dialog starts without the text "old", so nothing of the earlier showing is carried
    // over.
    EXPECT_EQ(fresh->getText(), "");
}

TEST_F(ZovNormalDialogTest, ADialogCleanedUpWithItsParentLetsGoOfTheSingleton) {
    engine::Node* layer = engine::Node::create();
    scene()->addChild(layer);
    ZovNormalDialog* dialog = ZovNormalDialog::getIntance(layer);
    EXPECT_EQ(dialog->getParent(), layer);
    // The dialog goes with its parent here and not through `detroyIntance`. Its clean-up must
    // clear the singleton, or the next `getIntance` would hand out a dialog that is gone.
    layer->removeFromParentAndCleanup(true);
    EXPECT_EQ(ZovNormalDialog::current(), nullptr);
    ZovNormalDialog* fresh = ZovNormalDialog::getIntance();
    EXPECT_EQ(fresh->getParent(), scene());
}

TEST_F(ZovNormalDialogTest, AnotherParentGetsANewDialogAndTheOldOneGoes) {
    engine::Node* first = engine::Node::create();
    engine::Node* second = engine::Node::create();
    scene()->addChild(first);
    scene()->addChild(second);
    ZovNormalDialog::getIntance(first);
    // Asking with a different parent replaces the dialog, while asking with none, as below, keeps
    // the one held wherever it is.
    ZovNormalDialog* moved = ZovNormalDialog::getIntance(second);
    EXPECT_EQ(moved->getParent(), second);
    EXPECT_EQ(dialogsOn(first), 0u);
    EXPECT_EQ(ZovNormalDialog::getIntance(), moved) << "no parent asked: the one held";
}

TEST_F(ZovNormalDialogTest, WithNoSceneItWaitsUnattachedUntilThereIsOne) {
    headless_->director()->popScene();
    // A step of no time lets the director carry out the pop; the assertion after it makes sure
    // that there really is no running scene.
    headless_->step(0.0f);
    ASSERT_EQ(engine::Director::getInstance()->getRunningScene(), nullptr);
    ZovNormalDialog* waiting = ZovNormalDialog::getIntance();
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->getParent(), nullptr);
    EXPECT_TRUE(log_.contains("ZovNormalDialog has no scene"));
    waiting->showDialog("nobody sees this", nullptr, false); // harmless
    // Asking again while there is still no scene returns the waiting dialog and doesn't build
    // another.
    EXPECT_EQ(ZovNormalDialog::getIntance(), waiting);

    headless_->director()->runWithScene(engine::Scene::create());
    headless_->step(0.0f);
    ZovNormalDialog* shown = ZovNormalDialog::getIntance();
    // Only the parent is checked, so the dialog may be the one that waited or a new one, as long
    // as it is on the new scene.
    EXPECT_EQ(shown->getParent(), headless_->scene());
}

} // namespace
} // namespace dialogtest
