/*
 * Keeps one dialog in g_voraDialog and fills it with level-up content when it is shown.
 * `getIntance` returns the held dialog or goes through `createIntance`, which lets the old one go
 * before building the next. `showDialog` stores the kind, texts and callback first, because the
 * content is built from those members, and makes the node visible last. A tap then runs
 * `BtnClick`, `closeDilaog`, `hide` and the callback, in that order. Panel and button are kept
 * between showings, while the content node is replaced.
 */
#include "course/dialogs/voraDialog.h"

#include "course/LineData.h"
#include "course/dialogs/DialogParts.h"
#include "course/voraScene.h"
#include "course/widgets/LabelButton.h"
#include "engine/base/EngineThread.h"
#include "engine/base/RefPtr.h"
#include "engine/label/Label.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "session/pelStaticData.h"
#include "util/TextHelpers.h"

#include <cassert>
#include <utility>

namespace {

// A plain pointer holding one reference: let go by detroyIntance, a replacing createIntance or the dialog's
// cleanup, never by static destruction at exit.
voraDialog* g_voraDialog = nullptr;

// Hands the singleton's reference over to the caller, who must keep the result for as long as the
// dialog is used. With a parent the count goes from 2 to 3 and back to 2, so it cannot reach zero
// on the way. A second call returns an empty pointer.
engine::RefPtr<voraDialog> takeVoraDialog() {
    engine::RefPtr<voraDialog> taken(std::exchange(g_voraDialog, nullptr));
    if (taken) {
        taken->release(); // the singleton's reference; `taken` holds its own
    }
    return taken;
}

const engine::Color4B kLabelColor(84, 32, 0, 255);
// Orders the panel against the mask at 0 in the dialog; the next two order children inside the
// panel.
constexpr int kPanelZOrder = 1;
constexpr int kContentZOrder = 1;
constexpr int kButtonZOrder = 2;
/// Where the level-up content sits in its panel (points, in the panel's own size).
constexpr float kPlanLeft = 186.0f;
constexpr float kPlanTop = 346.0f;
constexpr float kTierLeft = 70.0f;
constexpr float kTierTop = 374.0f;
// Measured up from the panel's bottom edge, while the two Top values are measured down from its
// top edge.
constexpr float kButtonY = 190.0f;

engine::Label* levelLabel(const std::string& text, float fontSize) {
    engine::Label* label = engine::Label::createWithSystemFont(text, "", fontSize);
    label->setTextColor(kLabelColor);
    // The placing helpers below rely on this anchor: x is the label's left edge and y its middle
    // line.
    label->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
    return label;
}

/// `node` placed with its left edge `gap` points right of `left`'s right edge, on the same line.
void placeRightOf(engine::Node* node, const engine::Node* left, float gap) {
    node->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
    // `left` needs a left-edge anchor too. With `left` at x 500, 150 wide, and a gap of 5, the
    // node starts at 655.
    node->setPosition(left->getPositionX() + left->getContentSize().width + gap, left->getPositionY());
}

/// `node` placed left-aligned with `above`, `gap` points below its lower edge.
void placeBelow(engine::Node* node, const engine::Node* above, float gap) {
    // The anchor is left alone, so both nodes must already have the left-middle one. With `above`
    // at y 400 and 60 high, a gap of 30 and a node 40 high, y is 400 − 30 − 30 − 20 = 320.
    node->setPosition(above->getPositionX(), above->getPositionY() - above->getContentSize().height * 0.5f - gap -
                                                 node->getContentSize().height * 0.5f);
}

} // namespace

voraDialog* voraDialog::getIntance() {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (g_voraDialog && g_voraDialog->getParent()) {
        return g_voraDialog;
    }
    engine::Node* parent = voraScene::getInstance();
    if (!parent) {
        parent = engine::Director::getInstance()->getRunningScene();
    }
    // With nowhere to attach a new dialog, a rebuild would only give another one without a parent,
    // so the held one is kept.
    if (g_voraDialog && !parent) {
        return g_voraDialog;
    }
    return createIntance(parent);
}

voraDialog* voraDialog::createIntance(engine::Node* scene) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!scene) {
        scene = voraScene::getInstance();
    }
    if (!scene) {
        scene = engine::Director::getInstance()->getRunningScene();
    }
    // Must come before g_voraDialog is assigned: overwriting the pointer would lose its reference
    // and leave the old dialog on its parent.
    detroyIntance();
    voraDialog* dialog = build(scene);
    // `build` returns an autoreleased dialog; this is the reference that takeVoraDialog later
    // releases.
    dialog->retain();
    g_voraDialog = dialog;
    return dialog;
}

void voraDialog::detroyIntance() {
    // Cleared before removal, so the dialog's cleanup finds nothing left to let go.
    engine::RefPtr<voraDialog> old = takeVoraDialog();
    if (old && old->getParent()) {
        old->removeFromParentAndCleanup(true);
    }
}

voraDialog* voraDialog::current() {
    return g_voraDialog;
}

voraDialog* voraDialog::build(engine::Node* parent) {
    auto* dialog = new voraDialog();
    // Plain nodes and buttons always initialise, with or without their pictures.
    const bool built = dialog->init();
    assert(built);
    (void)built;
    dialog->autorelease();
    if (parent) {
        parent->addChild(dialog, kZOrder, kName);
    } else {
        engine::logWarning("[course] %s has no scene to show on; it is shown once one is running", kName);
    }
    return dialog;
}

voraDialog::~voraDialog() = default;

bool voraDialog::init() {
    if (!Node::init()) {
        return false;
    }
    setName(kName);
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    setContentSize(win);
    mask = engine::Button::create(coursedialogs::presentPicture(kMaskPicture));
    mask->setZoomScale(0.0f);
    mask->setContentSize(win);
    mask->setOpacity(kMaskOpacity);
    mask->setPosition(win.width * 0.5f, win.height * 0.5f);
    addChild(mask, 0);
    setVisible(false);
    return true;
}

void voraDialog::showDialog(DialogType kind, const std::string& first, const std::string& second,
                            const DialogCallback& onClose) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // Both refusals come before any member is written, so the current showing keeps its texts and
    // callback. The `onClose` of a refused call is not stored and will not be called.
    if (isVisible()) {
        engine::logInfo("[course] %s is already shown (kind %d); dialog %d dropped", kName, dialogType, kind);
        return;
    }
    if (kind != kLevelUpDialog) {
        engine::logWarning("[course] %s cannot show dialog kind %d; nothing shown", kName, kind);
        return;
    }
    // Closing leaves the block set; a new showing is what lifts it.
    pressBlocked = false;
    dialogType = kind;
    text1 = first;
    text2 = second;
    callback = onClose;
    if (levelUpContent) {
        levelUpContent->removeFromParent();
        // The panel owned the old content, so the pointer must not outlive the removal.
        levelUpContent = nullptr;
    }
    showLevelUpDialog();
    setVisible(true);
}

void voraDialog::showLevelUpDialog() {
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    if (!levelUpPanel) {
        levelUpPanel = coursedialogs::pictureSprite(kLevelUpPanel);
        levelUpPanel->setScale(kPanelScale);
        levelUpPanel->setPosition(win.width * 0.5f, win.height * 0.5f);
        addChild(levelUpPanel, kPanelZOrder);
    }
    const engine::Size panelSize = levelUpPanel->getContentSize();

    levelUpContent = engine::Node::create();
    // As a child of the panel, the content takes on its scale, so the positions below are in the
    // panel's unscaled points.
    levelUpPanel->addChild(levelUpContent, kContentZOrder);

    engine::Sprite* plan = coursedialogs::pictureSprite(kPlanPicture);
    const engine::Size planSize = plan->getContentSize();
    // In a panel 1000 high, a 300 × 200 picture lands at (150 + 186, 1000 − 100 − 346) = (336,
    // 554), with its left edge at 186.
    plan->setPosition(planSize.width * 0.5f + kPlanLeft, panelSize.height - planSize.height * 0.5f - kPlanTop);
    levelUpContent->addChild(plan);

    // Read at showing time, so the user's level must be up to date before `showDialog`. The row
    // assumes a rise of one tier: for tier 3 it shows 2, the arrow and 3, with the LV3 badge.
    const int32_t tier = LineData::getAwardLevel(pelStaticData::shareData()->getUserData().level);
    engine::Sprite* badge = coursedialogs::pictureSprite("vora/img/channel/LV" + __toString(tier) + ".png");
    badge->setPosition(planSize.width * 0.5f, planSize.height * 0.5f);
    plan->addChild(badge);

    engine::Label* from = levelLabel("初阶" + __toString(tier - 1), kTierFontSize);
    from->setPosition(plan->getPositionX() + planSize.width * 0.5f + kTierLeft,
                      panelSize.height - from->getContentSize().height * 0.5f - kTierTop);
    levelUpContent->addChild(from);
    engine::Sprite* arrow = coursedialogs::pictureSprite(kArrowPicture);
    // Order matters along the row: the arrow needs its position and left anchor before the next
    // label is placed from it.
    placeRightOf(arrow, from, kTierGap);
    levelUpContent->addChild(arrow);
    engine::Label* to = levelLabel("初阶" + __toString(tier), kTierFontSize);
    placeRightOf(to, arrow, kTierGap);
    levelUpContent->addChild(to);

    engine::Label* studyTitle = levelLabel("累积学习时长", kTextFontSize);
    placeBelow(studyTitle, from, kRowGap);
    levelUpContent->addChild(studyTitle);
    engine::Label* studyTime = levelLabel(text1 + " 小时", kTextFontSize);
    placeBelow(studyTime, studyTitle, kRowGap);
    levelUpContent->addChild(studyTime);

    // The button hangs on the panel, not on the content, so it survives the rebuild and its
    // listener is added once. If creation fails, the next showing tries again.
    if (!getButton) {
        getButton = LabelButton::create(kButtonText, coursedialogs::presentPicture(kButtonPicture),
                                        coursedialogs::presentPicture(kButtonPressedPicture));
        if (getButton) {
            getButton->setPosition(panelSize.width * 0.5f, kButtonY);
            getButton->addClickEventListener([this](engine::Ref*) { BtnClick(); });
            levelUpPanel->addChild(getButton, kButtonZOrder);
        }
    }
}

void voraDialog::BtnClick() {
    coursedialogs::playSound(kClickSound);
    // Checked after the sound, so a blocked tap is still heard.
    if (pressBlocked) {
        return;
    }
    // Set before closing, because the callback may show the dialog again and clear the block. Set
    // afterwards, it would leave the new showing with a dead button.
    pressBlocked = true;
    if (dialogType == kLevelUpDialog) {
        closeDilaog(1);
    }
}

void voraDialog::closeClick() {
    coursedialogs::playSound(kClickSound);
    callback = nullptr;
    BtnClick();
}

void voraDialog::closeDilaog(int n) {
    ENGINE_ASSERT_ENGINE_THREAD();
    engine::RefPtr<voraDialog> keep(this);
    // Must come before the callback: `showDialog` drops calls while the dialog is visible, so a
    // callback could not show the next one.
    hide();
    if (callback) {
        // A copy: the callback may show another dialog and so replace the stored one while it runs.
        const DialogCallback call = callback;
        call(dialogType, n);
    }
}

// Callback, texts and content stay as they are until the next showing replaces them.
void voraDialog::hide() {
    if (levelUpPanel) {
        levelUpPanel->stopAllActions();
        levelUpPanel->setOpacity(255);
    }
    unscheduleUpdate();
    setVisible(false);
}

void voraDialog::cleanup() {
    // A dialog that has already been replaced must not let go of its successor's reference.
    if (g_voraDialog == this) {
        // Keeps this dialog alive through the rest of its cleanup.
        engine::RefPtr<voraDialog> self = takeVoraDialog();
        Node::cleanup();
        return;
    }
    Node::cleanup();
}
