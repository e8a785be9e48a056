#include "course/dialogs/ZovNormalDialog.h"

#include "course/dialogs/DialogParts.h"
#include "course/voraScene.h"
#include "course/widgets/LabelButton.h"
#include "engine/base/EngineThread.h"
#include "engine/base/RefPtr.h"
#include "engine/label/Label.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "scenes/ScrollViewText.h"

#include <cassert>
#include <utility>

namespace {

// A plain pointer holding one reference: let go by detroyIntance or the dialog's cleanup, never by static
// destruction at exit, when the engine it points into may already be gone.
ZovNormalDialog* g_normalDialog = nullptr;

engine::RefPtr<ZovNormalDialog> takeNormalDialog() {
    engine::RefPtr<ZovNormalDialog> taken(std::exchange(g_normalDialog, nullptr));
    if (taken) {
        taken->release(); // the singleton's reference; `taken` holds its own
    }
    return taken;
}

const engine::Color4B kTextColor(51, 51, 51, 255);

} // namespace

ZovNormalDialog* ZovNormalDialog::getIntance(engine::Node* parent) {
    ENGINE_ASSERT_ENGINE_THREAD();
    engine::Node* target = parent;
    if (!target) {
        target = voraScene::getInstance();
    }
    if (!target) {
        target = engine::Director::getInstance()->getRunningScene();
    }
    if (g_normalDialog) {
        engine::Node* held = g_normalDialog->getParent();
        const bool keep = held ? (parent == nullptr || parent == held) : target == nullptr;
        if (keep) {
            return g_normalDialog;
        }
    }
    detroyIntance();
    ZovNormalDialog* dialog = build(target);
    dialog->retain();
    g_normalDialog = dialog;
    return dialog;
}

void ZovNormalDialog::detroyIntance() {
    // Cleared before removal, so the dialog's cleanup finds nothing left to let go.
    engine::RefPtr<ZovNormalDialog> old = takeNormalDialog();
    if (old && old->getParent()) {
        old->removeFromParentAndCleanup(true);
    }
}

ZovNormalDialog* ZovNormalDialog::current() {
    return g_normalDialog;
}

ZovNormalDialog* ZovNormalDialog::build(engine::Node* parent) {
    auto* dialog = new ZovNormalDialog();
    // Plain nodes and buttons always initialise, with or without their pictures.
    const bool built = dialog->initNormalDialog();
    assert(built);
    (void)built;
    dialog->autorelease();
    dialog->setName(kName);
    dialog->setScale(kScale);
    dialog->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    dialog->setPosition(win.width * 0.5f, win.height * 0.5f);
    if (parent) {
        parent->addChild(dialog, kZOrder);
    } else {
        engine::logWarning("[course] %s has no scene to show on; it is shown once one is running", kName);
    }
    return dialog;
}

ZovNormalDialog::~ZovNormalDialog() = default;

bool ZovNormalDialog::initNormalDialog() {
    if (!initDialog(kNarrowPanel, kButtonText)) {
        return false;
    }
    const engine::Vec2 centre = panel->getPosition();
    actionButton->setPosition(centre.x,
                              centre.y - (actionButton->getContentSize().height * 0.5f + ZovNormalDialog::kButtonGap));
    closeButton->setPosition(closeButton->getPosition() + engine::Vec2(-kCloseShiftLeft, -kCloseShiftDown));
    closeButton->setVisible(true);

    float width = getContentSize().width - kTextSideRoom;
    if (width <= 0.0f) {
        // Without the panel picture there would be no box at all, and so no message.
        width = kFallbackTextWidth;
    }
    textBox = ScrollViewText::create("", engine::Size(width, kTextHeight), "", kFontSize);
    if (textBox) {
        textBox->setTextColor(kTextColor);
        textBox->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        textBox->setPosition(centre.x, centre.y - kTextDrop);
        addChild(textBox, kContentZOrder + 1);
    }
    return true;
}

void ZovNormalDialog::showDialog(const std::string& text, const DialogCallback& onClose, bool wideBackground) {
    ENGINE_ASSERT_ENGINE_THREAD();
    ZovBaseDialog::showDialog(onClose);
    if (textBox) {
        textBox->setString(text);
    }
    if (wideBackground != widePanel) {
        widePanel = wideBackground;
        const std::string picture = coursedialogs::presentPicture(wideBackground ? kWidePanel : kNarrowPanel);
        panel->loadTextures(picture, picture);
    }
}

std::string ZovNormalDialog::getText() const {
    if (!textBox || !textBox->getLabel()) {
        return std::string();
    }
    return textBox->getLabel()->getString();
}

void ZovNormalDialog::cleanup() {
    if (g_normalDialog == this) {
        // Keeps this dialog alive through the rest of its cleanup.
        engine::RefPtr<ZovNormalDialog> self = takeNormalDialog();
        ZovBaseDialog::cleanup();
        return;
    }
    ZovBaseDialog::cleanup();
}
