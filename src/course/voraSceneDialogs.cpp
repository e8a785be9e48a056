/*
 * Builds the error texts for unusable course data and guards access to the two dialogs of the
 * course scene. A check code becomes a numbered prefix, followed by the common failure text with
 * the service account. The dialogs are singletons that may belong to another layer, so hiding,
 * reading and destroying first compare the dialog's parent with the given owner.
 */
#include "course/voraSceneDialogs.h"

#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/files/UserDefault.h"
#include "engine/scene/Node.h"

namespace {

// Pairs a code from the course data check with the number shown to the user.
struct ErrorPrefix {
    int32_t code;
    const char* prefix;
};

// The numbers are the ones customer service knows; they do not follow the codes.
constexpr ErrorPrefix kErrorPrefixes[] = {
    {2, "ERROR11："}, {3, "ERROR12："}, {7, "ERROR13："}, {8, "ERROR14："},
    {4, "ERROR20："}, {5, "ERROR21："}, {6, "ERROR22："}, {9, "ERROR24："},
};

/// The plain dialog when it is a child of `owner`.
ZovNormalDialog* plainDialog(const engine::Node* owner) {
    // Null when there is no owner, no dialog, or a dialog under another node, so callers need just
    // one test.
    ZovNormalDialog* dialog = ZovNormalDialog::current();
    return owner && dialog && dialog->getParent() == owner ? dialog : nullptr;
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
    // A code outside the table gives an empty prefix, so the user still gets the failure text,
    // only without a number.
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
    // Code 5, for example, gives "ERROR21：", then the failure text and the account in its
    // brackets.
    return courseDataErrorPrefix(code) + courseFailureMessage();
}

void voraSceneDialogs::showPlainDialog(engine::Node* owner, const std::string& text) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!owner) {
        engine::logWarning("[course] no course scene for the dialog \"%s\"; not shown", text.c_str());
        return;
    }
    ZovNormalDialog::getIntance(owner)->showDialog(text, nullptr, false);
    engine::logInfo("[course] dialog: %s", text.c_str());
}

void voraSceneDialogs::hidePlainDialog(engine::Node* owner) {
    if (ZovNormalDialog* dialog = plainDialog(owner)) {
        dialog->hide();
    }
}

void voraSceneDialogs::destroyPlainDialog(engine::Node* owner) {
    // The parent test keeps a leaving scene from destroying a dialog that a newer scene has
    // already taken over.
    if (plainDialog(owner)) {
        ZovNormalDialog::detroyIntance();
    }
}

std::string voraSceneDialogs::plainDialogText(const engine::Node* owner) {
    // A hidden dialog may still hold its last text, so visibility is tested before the text is
    // returned.
    ZovNormalDialog* dialog = plainDialog(owner);
    return dialog && dialog->isVisible() ? dialog->getText() : std::string();
}

void voraSceneDialogs::createPlatformDialog(engine::Node* owner) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!owner) {
        engine::logWarning("[course] no course scene for %s; not built", kPlatformDialogName);
        return;
    }
    voraDialog::createIntance(owner);
}

void voraSceneDialogs::hidePlatformDialog(engine::Node* owner) {
    voraDialog* dialog = voraDialog::current();
    if (owner && dialog && dialog->getParent() == owner) {
        dialog->hide();
    }
}
