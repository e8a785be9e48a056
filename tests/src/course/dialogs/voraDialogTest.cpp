// The platform dialog: the level-up dialog's content, its one call back per showing, and its life on the scene.

#include "course/dialogs/voraDialog.h"
#include "DialogFixture.h"
#include "course/widgets/LabelButton.h"
#include "engine/actions/FadeTo.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/label/Label.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/ui/Button.h"
#include "support/InputInjector.h"

#include <string>
#include <utility>
#include <vector>

namespace dialogtest {
namespace {

using engine::Vec2;

// These sizes are used both to write the pictures and to work out the expected positions, so a
// change here moves both sides of the layout checks together.
constexpr float kGetWidth = 1200.0f;
constexpr float kGetHeight = 900.0f;
constexpr float kPlanSize = 300.0f;
constexpr float kArrowWidth = 60.0f;

// Most tests show the level-up dialog through `showLevelUp`, press or hide it, and compare
// `told_`. The level comes from the shared session data, which a test has to set before the
// showing that should use it, since the content is built during that call.
class voraDialogTest : public DialogFixture {
protected:
    // The tier badges are left out on purpose of these checks: they stay absent from the package,
    // so a badge has no picture even when the rest of the prompt is drawn.
    void shipPromptPictures() {
        ship("vora/img/prompt/mask.png", 4, 4, engine::Color4B(0, 0, 0, 255));
        ship("vora/img/prompt/get.png", kGetWidth, kGetHeight);
        ship("vora/img/prompt/getplan.png", kPlanSize, kPlanSize);
        ship("vora/img/prompt/arrows.png", kArrowWidth, 40);
        ship("vora/img/prompt/btn.png", 320, 110);
        ship("vora/img/prompt/btn_press.png", 320, 110);
    }

    voraDialog* showLevelUp(const std::string& text1 = "XXX") {
        // A new dialog is made on each call and replaces the one before. A dialog still open would
        // drop the showing, so a loop that calls this repeatedly depends on the replacement.
        voraDialog* dialog = voraDialog::createIntance(scene());
        dialog->showDialog(voraDialog::kLevelUpDialog, text1, "",
                           [this](DialogType kind, int n) { told_.emplace_back(kind, n); });
        return dialog;
    }

    /// The texts of the labels in the level-up content, in the order they were added.
    static std::vector<std::string> labels(const voraDialog* dialog) {
        std::vector<std::string> texts;
        for (engine::Node* child : dialog->getLevelUpContent()->getChildren()) {
            // The arrow and the plan picture are children of the same node; the cast passes over
            // them and leaves only the texts.
            if (auto* label = dynamic_cast<engine::Label*>(child)) {
                texts.push_back(label->getString());
            }
        }
        return texts;
    }

    // Pairs of the kind and the result, in the order of the calls. Tests with a second callback
    // change one of the two numbers to tell them apart.
    std::vector<std::pair<DialogType, int>> told_;
};

TEST_F(voraDialogTest, BuiltHiddenOverAFullScreenMask) {
    shipPromptPictures();
    voraDialog* dialog = voraDialog::createIntance(scene());
    EXPECT_EQ(voraDialog::current(), dialog);
    EXPECT_EQ(voraDialog::getIntance(), dialog);
    EXPECT_EQ(dialog->getParent(), scene());
    EXPECT_EQ(dialog->getLocalZOrder(), 1000);
    EXPECT_EQ(dialog->getName(), "voraDialog");
    EXPECT_FALSE(dialog->isVisible());
    engine::Button* mask = dialog->getMask();
    // The mask picture is 4 × 4, so this size comes from the screen and not from the picture.
    EXPECT_EQ(mask->getContentSize(), engine::Size(1024, 768));
    EXPECT_EQ(mask->getPosition(), Vec2(512, 384));
    EXPECT_EQ(mask->getOpacity(), 153);
    EXPECT_EQ(dialog->getLevelUpPanel(), nullptr) << "the panel waits for the first level-up";
}

// The rows expect the level divided by 10 and rounded down, then the next number: 19 gives 1 and
// 2. Level 200 would give 20 but is held at 10 and 11. The badge number is one above the first
// label's, so 19 asks for LV2 and 200 for LV11.
struct TierCase {
    int32_t level;
    std::vector<std::string> labels;
    const char* badge;
};

TEST_F(voraDialogTest, TheTierLabelsAndBadgeFollowTheUsersLevel) {
    const TierCase cases[] = {
        {5, {"初阶0", "初阶1", "累积学习时长", "XXX 小时"}, "vora/img/channel/LV1.png"},
        {19, {"初阶1", "初阶2", "累积学习时长", "XXX 小时"}, "vora/img/channel/LV2.png"},
        {200, {"初阶10", "初阶11", "累积学习时长", "XXX 小时"}, "vora/img/channel/LV11.png"},
        {0, {"初阶0", "初阶1", "累积学习时长", "XXX 小时"}, "vora/img/channel/LV1.png"},
    };
    for (const TierCase& row : cases) {
        SCOPED_TRACE(row.level);
        // Levels 5 and 0 expect the same badge. Without clearing, the last row would be satisfied
        // by the text logged for the first.
        log_.clear();
        pelStaticData::shareData()->getUserData().level = row.level;
        voraDialog* dialog = showLevelUp();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(labels(dialog), row.labels);
        // The package holds no pictures in this test, so the log is where the path of the
        // requested badge can be seen.
        EXPECT_TRUE(log_.contains(row.badge)) << "the badge picture asked for\n" << log_.text();
    }
}

TEST_F(voraDialogTest, LevelUpContentStandsWhereTheLayoutPutsIt) {
    shipPromptPictures();
    voraDialog* dialog = showLevelUp();
    engine::Sprite* panel = dialog->getLevelUpPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getPosition(), Vec2(512, 384));
    EXPECT_FLOAT_EQ(panel->getScale(), 2.0f / 3.0f);
    EXPECT_EQ(panel->getLocalZOrder(), 1);

    // The parts are found by their place in this list, so the order in which the content is built
    // is part of what the test fixes.
    const std::vector<engine::Node*>& parts = dialog->getLevelUpContent()->getChildren();
    ASSERT_EQ(parts.size(), 6u); // plan, tier label, arrow, tier label, two study-time labels
    engine::Node* plan = parts[0];
    // The plan's centre is (150 + 186, 900 - 150 - 346) = (336, 404), measured from the panel's
    // left and top edges.
    EXPECT_EQ(plan->getPosition(), Vec2(kPlanSize * 0.5f + 186, kGetHeight - kPlanSize * 0.5f - 346));
    ASSERT_EQ(plan->getChildrenCount(), 1u);
    EXPECT_EQ(plan->getChildren()[0]->getPosition(), Vec2(kPlanSize * 0.5f, kPlanSize * 0.5f)) << "badge centred";

    engine::Node* from = parts[1];
    engine::Node* arrow = parts[2];
    engine::Node* to = parts[3];
    EXPECT_EQ(from->getAnchorPoint(), Vec2(0, 0.5f));
    // 336 + 150 + 70 = 556, which is 70 to the right of the plan. The anchor is at the label's
    // left edge, so the texts below can line up on this x.
    EXPECT_FLOAT_EQ(from->getPositionX(), plan->getPositionX() + kPlanSize * 0.5f + 70);
    // The height of a text depends on the font in use, so it is read from the label; only the
    // distance of 374 from the panel's top is fixed.
    EXPECT_FLOAT_EQ(from->getPositionY(), kGetHeight - from->getContentSize().height * 0.5f - 374);
    // The row is chained from left to right with gaps of 5. If the first label were 100 wide, the
    // arrow would be at 661 and the second label at 661 + 60 + 5 = 726.
    EXPECT_FLOAT_EQ(arrow->getPositionX(), from->getPositionX() + from->getContentSize().width + 5);
    EXPECT_FLOAT_EQ(to->getPositionX(), arrow->getPositionX() + kArrowWidth + 5);
    EXPECT_FLOAT_EQ(arrow->getPositionY(), from->getPositionY());
    EXPECT_FLOAT_EQ(to->getPositionY(), from->getPositionY());
    auto* fromLabel = dynamic_cast<engine::Label*>(from);
    ASSERT_NE(fromLabel, nullptr);
    EXPECT_FLOAT_EQ(fromLabel->getFontSize(), 54.0f);
    EXPECT_EQ(fromLabel->getTextColor(), engine::Color4B(84, 32, 0, 255));

    engine::Node* title = parts[4];
    engine::Node* hours = parts[5];
    EXPECT_FLOAT_EQ(title->getPositionX(), from->getPositionX());
    // Compares edges, not centres: the title's top plus 30 must meet the bottom of the tier label.
    EXPECT_FLOAT_EQ(title->getPositionY() + title->getContentSize().height * 0.5f + 30,
                    from->getPositionY() - from->getContentSize().height * 0.5f)
        << "30 points under the tier row";
    EXPECT_FLOAT_EQ(hours->getPositionX(), from->getPositionX());
    // Only the order is checked here: the hours stand somewhere below the title.
    EXPECT_LT(hours->getPositionY(), title->getPositionY());
    EXPECT_FLOAT_EQ(dynamic_cast<engine::Label*>(title)->getFontSize(), 40.0f);

    LabelButton* button = dialog->getGetButton();
    ASSERT_NE(button, nullptr);
    // The button belongs to the panel and not to the content node, which lets it stay when the
    // content is built anew.
    EXPECT_EQ(button->getParent(), panel);
    EXPECT_EQ(button->getPosition(), Vec2(kGetWidth * 0.5f, 190));
    auto* text = dynamic_cast<engine::Label*>(button->getChildByTag(LabelButton::kLabelTag));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "领取");
}

TEST_F(voraDialogTest, PressingGetTwiceQuicklyCallsBackOnce) {
    voraDialog* dialog = showLevelUp();
    dialog->BtnClick();
    dialog->BtnClick();
    // The pair is the kind of the level-up dialog, 12, and the button's result, 1. No time is
    // advanced, so this dialog calls back at once, unlike the plain one with its delay.
    EXPECT_EQ(told_, (std::vector<std::pair<DialogType, int>>{{12, 1}}));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->isPressBlocked());
}

TEST_F(voraDialogTest, TwoTapsOnGetCallBackOnce) {
    shipPromptPictures();
    voraDialog* dialog = showLevelUp();
    // The button's place is given in the panel's coordinates, and the panel is scaled by two
    // thirds. (600, 190) is 260 below the panel's middle, so on the screen it is about 173 below
    // 384, near (512, 211).
    const Vec2 button = dialog->getGetButton()->getParent()->convertToWorldSpace(dialog->getGetButton()->getPosition());
    testing_support::InputInjector input(*headless_);
    // With automatic steps off, no frame runs between the two taps. The second therefore comes
    // before the director has had a step in which to react to the first.
    input.setAutoStep(false);
    input.tap(button);
    input.tap(button, 1);
    headless_->step();
    headless_->step();
    EXPECT_EQ(told_, (std::vector<std::pair<DialogType, int>>{{12, 1}}));
}

TEST_F(voraDialogTest, AShowingWhileShownIsDropped) {
    voraDialog* dialog = showLevelUp("3");
    int second = 0;
    // All the arguments differ from the first showing's, so any part that was taken over would be
    // seen: the text, the hours label or the callback.
    dialog->showDialog(voraDialog::kLevelUpDialog, "7", "x", [&](DialogType, int) { ++second; });
    EXPECT_EQ(dialog->getText1(), "3");
    EXPECT_EQ(labels(dialog).back(), "3 小时");
    dialog->BtnClick();
    EXPECT_EQ(second, 0);
    EXPECT_EQ(told_.size(), 1u);
}

TEST_F(voraDialogTest, AKindItCannotShowChangesNothing) {
    voraDialog* dialog = voraDialog::createIntance(scene());
    int called = 0;
    // The kind must be refused before anything is stored. If the callback or text were kept, a
    // later close could report a showing that never took place.
    dialog->showDialog(7, "a", "b", [&](DialogType, int) { ++called; });
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->hasCallback());
    EXPECT_EQ(dialog->getText1(), "");
    EXPECT_EQ(dialog->getLevelUpContent(), nullptr);
    EXPECT_EQ(log_.count(engine::LogLevel::Warning, "kind 7"), 1u);
}

TEST_F(voraDialogTest, CloseClickClosesWithoutCallingBack) {
    voraDialog* dialog = showLevelUp();
    // Differs from the plain dialog, whose close button reports 0. Here the callback is let go
    // without being called.
    dialog->closeClick();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(told_.empty());
    EXPECT_FALSE(dialog->hasCallback());
}

TEST_F(voraDialogTest, HideStopsThePanelsActionsAndRestoresItsOpacity) {
    voraDialog* dialog = showLevelUp();
    engine::Sprite* panel = dialog->getLevelUpPanel();
    // The fade runs from 255 to 0 in one second, so it is about half done after 0.5. The assertion
    // below makes sure it really started; otherwise finding 255 after the hide would prove
    // nothing.
    panel->runAction(engine::FadeTo::create(1.0f, 0));
    headless_->advance(0.5f);
    ASSERT_LT(panel->getOpacity(), 255);
    dialog->hide();
    EXPECT_FALSE(dialog->isVisible());
    // The action must be stopped as well as the opacity reset, or the fade would go on and darken
    // the panel in the next showing.
    EXPECT_EQ(panel->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(panel->getOpacity(), 255);
    EXPECT_TRUE(told_.empty());
}

TEST_F(voraDialogTest, EveryShowingBuildsFreshContentAndLiftsThePressBlock) {
    voraDialog* dialog = showLevelUp("1");
    engine::Node* first = dialog->getLevelUpContent();
    LabelButton* button = dialog->getGetButton();
    dialog->BtnClick();
    // The level changes between the two showings, so the labels 4 and 5 below prove that it is
    // read again for each one.
    pelStaticData::shareData()->getUserData().level = 40;
    dialog->showDialog(voraDialog::kLevelUpDialog, "2", "",
                       [this](DialogType kind, int n) { told_.emplace_back(kind, 10 + n); });
    // The first press left the block set. If a showing did not lift it, the second press below
    // would be ignored.
    EXPECT_FALSE(dialog->isPressBlocked());
    EXPECT_NE(dialog->getLevelUpContent(), first);
    EXPECT_EQ(dialog->getGetButton(), button) << "built once";
    // A third child would mean that the content of the earlier showing had been left on the panel
    // under the new one.
    EXPECT_EQ(dialog->getLevelUpPanel()->getChildrenCount(), 2u) << "one content node and the button";
    EXPECT_EQ(labels(dialog), (std::vector<std::string>{"初阶4", "初阶5", "累积学习时长", "2 小时"}));
    dialog->BtnClick();
    EXPECT_EQ(told_, (std::vector<std::pair<DialogType, int>>{{12, 1}, {12, 11}}));
}

TEST_F(voraDialogTest, ACallbackMayShowTheNextDialog) {
    voraDialog* dialog = voraDialog::createIntance(scene());
    dialog->showDialog(voraDialog::kLevelUpDialog, "1", "", [&](DialogType kind, int n) {
        told_.emplace_back(kind, n);
        // A showing while shown is dropped, so this one succeeds only if the dialog is hidden
        // before its callback runs. The kind is recorded as 0 to tell the second callback from the
        // first.
        dialog->showDialog(voraDialog::kLevelUpDialog, "2", "", [&](DialogType, int m) { told_.emplace_back(0, m); });
    });
    dialog->BtnClick();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->getText1(), "2");
    dialog->BtnClick();
    EXPECT_EQ(told_, (std::vector<std::pair<DialogType, int>>{{12, 1}, {0, 1}}));
}

TEST_F(voraDialogTest, TheMaskSwallowsEveryTouchWhileShown) {
    shipPromptPictures();
    int screenTouches = 0;
    engine::RefPtr<engine::EventListenerTouchOneByOne> screen(engine::EventListenerTouchOneByOne::create());
    screen->onTouchBegan = [&](engine::Touch*, engine::Event*) {
        ++screenTouches;
        return true;
    };
    engine::Node* under = engine::Node::create();
    scene()->addChild(under, 0);
    scene()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(screen.get(), under);
    showLevelUp();
    testing_support::InputInjector input(*headless_);
    input.tap(Vec2(10, 10));
    // The scaled panel covers x from 112 to 912 and y from 84 to 684, so this tap is on the panel,
    // while the one before is on the mask alone.
    input.tap(Vec2(512, 500));
    EXPECT_EQ(screenTouches, 0);
    EXPECT_TRUE(told_.empty());
    voraDialog::current()->hide();
    input.tap(Vec2(10, 10));
    // Exactly one touch is counted: the two made while the dialog was shown are not passed on
    // later, and the one after the hide gets through.
    EXPECT_EQ(screenTouches, 1);
}

TEST_F(voraDialogTest, GetIntanceBuildsOnTheRunningSceneWithoutACourseScene) {
    voraDialog* dialog = voraDialog::getIntance();
    EXPECT_EQ(dialog->getParent(), scene());
    engine::Node* layer = engine::Node::create();
    scene()->addChild(layer);
    // Unlike `getIntance`, this always makes a new dialog, even though one is held already.
    voraDialog* replacing = voraDialog::createIntance(layer);
    EXPECT_NE(replacing, dialog);
    // The lookup covers only the scene's own children. The new dialog has the same name but is
    // under `layer`, so it is not found here.
    EXPECT_EQ(scene()->getChildByName("voraDialog"), nullptr) << "the old one was removed";
    layer->removeFromParentAndCleanup(true);
    EXPECT_EQ(voraDialog::current(), nullptr) << "cleaned up with its parent";
    // After the clean-up the singleton is empty, so the next request builds a dialog on the
    // running scene again.
    EXPECT_EQ(voraDialog::getIntance()->getParent(), scene());
}

} // namespace
} // namespace dialogtest
