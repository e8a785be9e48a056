/*
 * Opens and closes the dialogs on behalf of the line code, so its callers deal only with text,
 * coins and a callback. Each close callback is copied into the lambda handed to the dialog and
 * tested before it is called, so an empty std::function is accepted and the caller's own object
 * need not live on.
 */
#include "course/line/LineDialogs.h"

#include "course/dialogs/CoinRewardDialog.h"
#include "course/dialogs/ZovNormalDialog.h"
#include "course/dialogs/voraDialog.h"
#include "engine/scene/Director.h"

namespace linedialogs {

void showNotice(const std::string& text) {
    ZovNormalDialog::getIntance()->showDialog(text, nullptr, false);
}

bool showLevelUp(const std::function<void()>& onClosed) {
    voraDialog* dialog = voraDialog::getIntance();
    if (!dialog || dialog->isVisible()) {
        return false;
    }
    dialog->showDialog(voraDialog::kLevelUpDialog, "XXX", "", [onClosed](DialogType, int) {
        if (onClosed) {
            onClosed();
        }
    });
    // Asks the dialog itself instead of assuming success, so false also covers a showDialog call
    // that left it hidden.
    return dialog->isVisible();
}

engine::Node* showCoinReward(engine::Node* parent, int zOrder, int coins, const std::function<void()>& onClosed) {
    if (!parent) {
        return nullptr;
    }
    CoinRewardDialog* dialog = CoinRewardDialog::create(coins);
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    dialog->setScale(2.0f / 3.0f);
    dialog->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    dialog->setPosition(win.width * 0.5f, win.height * 0.5f);
    parent->addChild(dialog, zOrder);
    dialog->showDialog([onClosed](int) {
        if (onClosed) {
            onClosed();
        }
    });
    return dialog;
}

void hidePlatformDialog() {
    if (voraDialog* dialog = voraDialog::current()) {
        dialog->hide();
    }
}

} // namespace linedialogs
