// The coin reward dialog: its label, its layout around the gift, its sound and its end.

#include "course/dialogs/CoinRewardDialog.h"
#include "DialogFixture.h"
#include "course/widgets/LabelButton.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/label/Label.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/ui/Button.h"

#include <vector>

namespace dialogtest {
namespace {

using engine::Vec2;

using CoinRewardDialogTest = DialogFixture;

// Each test builds a dialog with create() and inspects it through its accessors. Pictures and
// sounds exist only if the test ships them first, because create() already lays out the parts and
// starts the award sound. Closing tests add the dialog to the scene, collect the numbers passed to
// the showDialog() callback in `told`, and hold a RefPtr so the dialog can still be read once its
// parent has let it go. The label test expects the plain number, with no thousands separator.
TEST_F(CoinRewardDialogTest, TheLabelNamesTheCoinsEarned) {
    const std::pair<int, const char*> cases[] = {{15, "智慧币 x15"}, {1, "智慧币 x1"}, {1200, "智慧币 x1200"}};
    for (const auto& [coins, text] : cases) {
        CoinRewardDialog* dialog = CoinRewardDialog::create(coins);
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(dialog->getCoinLabel(), nullptr);
        EXPECT_EQ(dialog->getCoinLabel()->getString(), text);
        EXPECT_EQ(CoinRewardDialog::coinText(coins), text);
    }
}

TEST_F(CoinRewardDialogTest, PartsStandAroundTheGift) {
    // Must precede create(), since the expected positions depend on the picture sizes.
    shipPictures();
    CoinRewardDialog* dialog = CoinRewardDialog::create(15);
    EXPECT_FALSE(dialog->isVisible());
    const Vec2 centre(kPanelWidth * 0.5f, kPanelHeight * 0.5f);
    EXPECT_EQ(dialog->getContentSize(), engine::Size(kPanelWidth, kPanelHeight));
    EXPECT_EQ(dialog->getPanel()->getPosition(), centre);
    EXPECT_FALSE(dialog->getPanel()->isVisible()) << "the panel only gives the size";

    engine::Sprite* gift = dialog->getGift();
    // The gift hangs 65 below the panel's centre, and the label and button follow from it.
    EXPECT_EQ(gift->getPosition(), Vec2(centre.x, centre.y - 65));
    EXPECT_EQ(gift->getLocalZOrder(), 2);
    engine::Label* label = dialog->getCoinLabel();
    EXPECT_EQ(label->getParent(), gift);
    // The label is the gift's child, so its position counts from the gift's lower left corner, not
    // the dialog's.
    EXPECT_EQ(label->getPosition(), Vec2(kGiftWidth * 0.5f, kGiftHeight * 0.5f - 145));
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(label->getFontSize(), 42.0f);
    EXPECT_EQ(label->getTextColor(), engine::Color4B(125, 50, 52, 255));

    LabelButton* button = dialog->getActionButton();
    // Half the gift, a gap of 10 and half the button separate the two centres: heights of 200 and
    // 60 would give 100 + 10 + 30 = 140.
    EXPECT_EQ(button->getPosition(),
              Vec2(gift->getPositionX(), gift->getPositionY() - (kGiftHeight * 0.5f + 10 + kButtonHeight * 0.5f)));
    auto* text = dynamic_cast<engine::Label*>(button->getChildByTag(LabelButton::kLabelTag));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "领 取");
    EXPECT_FALSE(dialog->getCloseButton()->isVisible());
}

TEST_F(CoinRewardDialogTest, TheAwardSoundPlaysUntilTheDialogCloses) {
    shipSound("vora/sounds/award.mp3");
    engine::SimpleAudioEngine* audio = engine::SimpleAudioEngine::getInstance();
    CoinRewardDialog* dialog = CoinRewardDialog::create(15);
    const unsigned sound = dialog->getSoundId();
    // The sound starts in create(), before the dialog is shown; 0 stands for no sound.
    ASSERT_NE(sound, 0u);
    EXPECT_TRUE(audio->isEffectPlaying(sound));

    scene()->addChild(dialog, 9999);
    std::vector<int> told;
    dialog->showDialog([&](int n) { told.push_back(n); });
    // Removal drops the parent's reference, and the dialog is still read afterwards.
    engine::RefPtr<CoinRewardDialog> held(dialog);
    dialog->closeDialog(1);
    // closeDialog() reports and removes at once, without any time being advanced.
    EXPECT_EQ(told, std::vector<int>{1});
    EXPECT_EQ(dialog->getParent(), nullptr) << "removed";
    EXPECT_FALSE(audio->isEffectPlaying(sound));
    EXPECT_EQ(dialog->getSoundId(), 0u);
}

TEST_F(CoinRewardDialogTest, TheButtonClosesAndRemovesItAfterTheDelay) {
    CoinRewardDialog* dialog = CoinRewardDialog::create(3);
    scene()->addChild(dialog, 9999);
    std::vector<int> told;
    dialog->showDialog([&](int n) { told.push_back(n); });
    engine::RefPtr<CoinRewardDialog> held(dialog);
    dialog->btnClick();
    // The dialog is still there after 0.2 and gone after 0.4 in total, so the delay ends between
    // the two. The button reports 1.
    headless_->advance(0.2f);
    EXPECT_EQ(dialog->getParent(), scene());
    headless_->advance(0.2f);
    EXPECT_EQ(told, std::vector<int>{1});
    EXPECT_EQ(dialog->getParent(), nullptr);
}

TEST_F(CoinRewardDialogTest, WithoutTheSoundFileNothingIsStopped) {
    CoinRewardDialog* dialog = CoinRewardDialog::create(3);
    EXPECT_EQ(dialog->getSoundId(), 0u);
    scene()->addChild(dialog);
    // Closing has to cope with a sound id of 0 and with showDialog() never having been called.
    dialog->closeDialog(0);
    EXPECT_EQ(dialog->getParent(), nullptr);
}

} // namespace
} // namespace dialogtest
