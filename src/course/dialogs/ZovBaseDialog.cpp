/*
 * Builds the dialog's parts once, hidden, so that a showing changes just the visibility, the
 * stored callback and one timer. A tap on the action button runs `btnClick`, then the timer, then
 * `delayTodo`, while a tap on the close button runs `closeClick`. Both paths meet in
 * `closeDialog`, which cancels the timer, hides the node and then reports the result.
 */
#include "course/dialogs/ZovBaseDialog.h"

#include "course/dialogs/DialogParts.h"
#include "course/widgets/LabelButton.h"
#include "engine/base/EngineThread.h"
#include "engine/base/RefPtr.h"

namespace {

// Scheduling, cancelling and `isClosePending` must use this same key, or a pending close could not
// be found.
constexpr const char* kDelayKey = "ZovBaseDialog.delayTodo";

} // namespace

ZovBaseDialog* ZovBaseDialog::create(const std::string& panelPicture, const std::string& buttonText) {
    auto* dialog = new ZovBaseDialog();
    if (!dialog->initDialog(panelPicture, buttonText)) {
        delete dialog;
        return nullptr;
    }
    dialog->autorelease();
    return dialog;
}

bool ZovBaseDialog::initDialog(const std::string& panelPicture, const std::string& buttonText) {
    if (!Node::init()) {
        return false;
    }
    panel = coursedialogs::pictureButton(panelPicture);
    panel->setTouchEnabled(false);
    const engine::Size panelSize = panel->getContentSize();
    // The lift moves the panel, not the content box: a 600 × 400 panel is centred at (300, 220),
    // and the parts placed from `centre` rise with it.
    panel->setPosition(panelSize.width * 0.5f, panelSize.height * 0.5f + kPanelLift);
    addChild(panel, kContentZOrder);
    setContentSize(panelSize);
    const engine::Vec2 centre = panel->getPosition();

    dimmer = engine::Button::create(coursedialogs::presentPicture(kDimmerPicture));
    // Stretched far past the screen, a press zoom would never show; it only has to take the touch.
    dimmer->setZoomScale(0.0f);
    dimmer->setContentSize(engine::Size(kDimmerWidth, kDimmerHeight));
    dimmer->setPosition(centre);
    dimmer->setOpacity(kDimmerOpacity);
    addChild(dimmer, kDimmerZOrder);

    const std::string buttonPicture = coursedialogs::presentPicture(kButtonPicture);
    actionButton = LabelButton::create(buttonText, buttonPicture, buttonPicture);
    if (!actionButton) {
        return false;
    }
    actionButton->setScaleRat(kButtonPressRatio, -1.0f);
    // For that panel and a button 80 high, y is 220 − (40 + 290) = −110, below the content box.
    actionButton->setPosition(centre.x, centre.y - (actionButton->getContentSize().height * 0.5f + kButtonGap));
    actionButton->addClickEventListener([this](engine::Ref*) { btnClick(); });
    addChild(actionButton, kContentZOrder);

    closeButton = engine::Button::create(coursedialogs::presentPicture(kClosePicture));
    closeButton->setZoomScale(kCloseZoom);
    closeButton->setPressedActionEnabled(true);
    closeButton->setPosition(centre.x + panelSize.width * 0.5f, centre.y + panelSize.height * 0.5f - kCloseDrop);
    closeButton->setVisible(false);
    closeButton->addClickEventListener([this](engine::Ref*) { closeClick(); });
    addChild(closeButton, kContentZOrder);

    setVisible(false);
    return true;
}

void ZovBaseDialog::showDialog(const DialogCallback& onClose) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // A timer left from the last showing would otherwise close this one and pass 1 to the new
    // callback.
    unschedule(kDelayKey);
    callback = onClose;
    setVisible(true);
}

void ZovBaseDialog::closeDialog(int n) {
    ENGINE_ASSERT_ENGINE_THREAD();
    engine::RefPtr<ZovBaseDialog> keep(this);
    // A tap on the close button during the delay reports 0, and the waiting 1 must not follow it.
    unschedule(kDelayKey);
    // Hidden before the callback runs, so a dialog shown again from inside it stays visible.
    setVisible(false);
    if (callback) {
        // A copy: the callback may show the dialog again and so replace the stored one while it runs.
        const DialogCallback call = callback;
        call(n);
    }
}

// The callback stays stored, so `hasCallback` can still be true afterwards.
void ZovBaseDialog::hide() {
    unschedule(kDelayKey);
    setVisible(false);
}

void ZovBaseDialog::btnClick() {
    coursedialogs::playSound(kClickSound);
    // A second tap within the delay finds the timer there and adds none.
    scheduleOnce([this](float dt) { delayTodo(dt); }, kCloseDelay, kDelayKey);
}

void ZovBaseDialog::closeClick() {
    coursedialogs::playSound(kClickSound);
    closeDialog(0);
}

void ZovBaseDialog::delayTodo(float) {
    closeDialog(1);
}

bool ZovBaseDialog::isClosePending() const {
    return isScheduled(kDelayKey);
}
