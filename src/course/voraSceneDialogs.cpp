#include "course/voraSceneDialogs.h"

#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/files/UserDefault.h"
#include "engine/label/Label.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Node.h"
#include "scenes/ScrollViewText.h"

#include <algorithm>

namespace {

constexpr const char* kTextName = "text";
constexpr float kFontSize = 42.0f;
constexpr uint8_t kDimmerOpacity = 204;
/// The text box of the plain dialog, in points: wide enough for the failure text on two lines, narrower on a
/// small window.
constexpr float kTextWidth = 900.0f;
constexpr float kTextHeight = 260.0f;
constexpr float kTextSideRoom = 80.0f;

struct ErrorPrefix {
    int32_t code;
    const char* prefix;
};

// The numbers are the ones customer service knows; they do not follow the codes.
constexpr ErrorPrefix kErrorPrefixes[] = {
    {2, "ERROR11："}, {3, "ERROR12："}, {7, "ERROR13："}, {8, "ERROR14："},
    {4, "ERROR20："}, {5, "ERROR21："}, {6, "ERROR22："}, {9, "ERROR24："},
};

engine::Node* plainDialog(const engine::Node* owner) {
    return owner ? owner->getChildByName(voraSceneDialogs::kPlainDialogName) : nullptr;
}

ScrollViewText* plainDialogTextBox(const engine::Node* owner) {
    engine::Node* dialog = plainDialog(owner);
    return dialog ? static_cast<ScrollViewText*>(dialog->getChildByName(kTextName)) : nullptr;
}

engine::Node* buildPlainDialog(engine::Node* owner) {
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    engine::Node* dialog = engine::Node::create();
    dialog->setContentSize(win);
    // Far larger than any screen, so the dimmer covers whatever the scale.
    engine::LayerColor* dimmer = engine::LayerColor::create(engine::Color4B(0, 0, 0, kDimmerOpacity), 3200, 1600);
    dimmer->setPosition(engine::Vec2(win.width * 0.5f - 1600, win.height * 0.5f - 800));
    dialog->addChild(dimmer, 1);
    const engine::Size box(std::min(kTextWidth, win.width - kTextSideRoom), kTextHeight);
    if (ScrollViewText* text = ScrollViewText::create("", box, "", kFontSize)) {
        text->setName(kTextName);
        text->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        text->setPosition(engine::Vec2(win.width * 0.5f, win.height * 0.5f));
        dialog->addChild(text, 2);
    }
    owner->addChild(dialog, voraSceneDialogs::kPlainDialogZOrder, voraSceneDialogs::kPlainDialogName);
    return dialog;
}

} // namespace

std::string voraSceneDialogs::serviceAccount() {
    const std::string account = engine::UserDefault::getInstance()->getStringForKey(kServiceAccountKey);
    return account.empty() ? kDefaultServiceAccount : account;
}

std::string voraSceneDialogs::courseFailureMessage() {
    return std::string(kCourseFailureText) + "【" + serviceAccount() + "】";
}

std::string voraSceneDialogs::courseDataErrorPrefix(int32_t code) {
    for (const ErrorPrefix& entry : kErrorPrefixes) {
        if (entry.code == code) {
            return entry.prefix;
        }
    }
    return std::string();
}

std::string voraSceneDialogs::courseDataErrorText(int32_t code) {
    if (code == 1) {
        return std::string();
    }
    return courseDataErrorPrefix(code) + courseFailureMessage();
}

void voraSceneDialogs::showPlainDialog(engine::Node* owner, const std::string& text) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!owner) {
        engine::logWarning("[course] no course scene for the dialog \"%s\"; not shown", text.c_str());
        return;
    }
    engine::Node* dialog = plainDialog(owner);
    if (!dialog) {
        dialog = buildPlainDialog(owner);
    }
    if (ScrollViewText* box = plainDialogTextBox(owner)) {
        box->setString(text);
    }
    dialog->setVisible(true);
    engine::logInfo("[course] dialog: %s", text.c_str());
}

void voraSceneDialogs::hidePlainDialog(engine::Node* owner) {
    if (engine::Node* dialog = plainDialog(owner)) {
        dialog->setVisible(false);
    }
}

void voraSceneDialogs::destroyPlainDialog(engine::Node* owner) {
    if (engine::Node* dialog = plainDialog(owner)) {
        owner->removeChild(dialog);
    }
}

std::string voraSceneDialogs::plainDialogText(const engine::Node* owner) {
    engine::Node* dialog = plainDialog(owner);
    ScrollViewText* box = plainDialogTextBox(owner);
    if (!dialog || !dialog->isVisible() || !box || !box->getLabel()) {
        return std::string();
    }
    return box->getLabel()->getString();
}

void voraSceneDialogs::createPlatformDialog(engine::Node* owner) {
    ENGINE_ASSERT_ENGINE_THREAD();
    owner->removeChildByName(kPlatformDialogName);
    engine::Node* slot = engine::Node::create();
    slot->setVisible(false);
    owner->addChild(slot, kPlatformDialogZOrder, kPlatformDialogName);
    engine::logInfo("[course] %s is not built yet: an empty hidden node holds its place", kPlatformDialogName);
}

void voraSceneDialogs::hidePlatformDialog(engine::Node* owner) {
    if (engine::Node* slot = owner ? owner->getChildByName(kPlatformDialogName) : nullptr) {
        slot->setVisible(false);
    }
}
