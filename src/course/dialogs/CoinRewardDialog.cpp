/*
 * Builds the coin reward dialog on top of the base dialog and shuts it down again. `create` runs
 * initCoinDialog, which lets the base make its parts first and then lays out the gift, its
 * effects, the label and the button from the measured sizes. The sound started at the end of that
 * setup is remembered by id, and closeDialog uses the id to stop it after the base has closed.
 */
#include "course/dialogs/CoinRewardDialog.h"

#include "characters/TouchArmature.h"
#include "course/dialogs/DialogParts.h"
#include "course/widgets/LabelButton.h"
#include "engine/base/RefPtr.h"
#include "engine/label/Label.h"
#include "util/TextHelpers.h"

namespace {

const engine::Color4B kLabelColor(125, 50, 52, 255);
// Burst and gift are ordered among the dialog's children, glow and label among the gift's, so the
// two equal values of 1 never compete.
constexpr int kBurstZOrder = 1;
constexpr int kGiftZOrder = 2;
constexpr int kGlowZOrder = -1; // behind the gift picture
constexpr int kLabelZOrder = 1;

} // namespace

std::string CoinRewardDialog::coinText(int coins) {
    return std::string("智慧币") + " x" + __toString(coins);
}

CoinRewardDialog* CoinRewardDialog::create(int coins) {
    auto* dialog = new CoinRewardDialog();
    if (!dialog->initCoinDialog(coins)) {
        delete dialog;
        return nullptr;
    }
    dialog->autorelease();
    return dialog;
}

CoinRewardDialog::~CoinRewardDialog() = default;

bool CoinRewardDialog::initCoinDialog(int coins) {
    // Has to come first: panel, dimmer, actionButton and the content size used below come from the
    // base.
    if (!initDialog(kPanel, kButtonText)) {
        return false;
    }
    const engine::Size size = getContentSize();
    const engine::Vec2 centre(size.width * 0.5f, size.height * 0.5f);
    panel->setPosition(centre);
    panel->setVisible(false);
    dimmer->setPosition(centre);

    burst = TouchArmature::create(kBurstArmature, 0);
    if (burst) {
        burst->setPosition(centre);
        addChild(burst, kBurstZOrder);
        burst->playByIndex(0, 0);
    }

    gift = coursedialogs::pictureSprite(kGiftPicture);
    gift->setPosition(centre.x, centre.y - kGiftDrop);
    addChild(gift, kGiftZOrder);
    // Children of the gift are placed from its lower left corner, so half its size is its centre.
    // For a gift 200 by 300 the label lands at (100, 5).
    const engine::Size giftSize = gift->getContentSize();
    glow = TouchArmature::create(kGlowArmature, 0);
    if (glow) {
        glow->setPosition(giftSize.width * 0.5f, giftSize.height * 0.5f);
        gift->addChild(glow, kGlowZOrder);
        glow->playByIndex(0, 1);
    }
    coinLabel = engine::Label::createWithSystemFont(coinText(coins), "", kFontSize);
    coinLabel->setTextColor(kLabelColor);
    coinLabel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    coinLabel->setPosition(giftSize.width * 0.5f, giftSize.height * 0.5f - kLabelDrop);
    gift->addChild(coinLabel, kLabelZOrder);

    // Places the button by its centre: with a gift 300 high and a button 80 high it sits 150 + 10
    // + 40 = 200 points below the gift's centre.
    actionButton->setPosition(gift->getPositionX(),
                              gift->getPositionY() -
                                  (giftSize.height * 0.5f + kButtonGap + actionButton->getContentSize().height * 0.5f));

    soundId = coursedialogs::playSound(kAwardSound);
    return true;
}

void CoinRewardDialog::closeDialog(int n) {
    // Removal from the parent, or the callback run by the base, may drop the last other reference;
    // this one keeps soundId valid until the end.
    engine::RefPtr<CoinRewardDialog> keep(this);
    ZovBaseDialog::closeDialog(n);
    removeFromParent();
    // Zero means nothing to stop. Clearing the id afterwards keeps a second close from stopping
    // the same id again.
    if (soundId != 0) {
        engine::SimpleAudioEngine::getInstance()->stopEffect(soundId);
        soundId = 0;
    }
}
