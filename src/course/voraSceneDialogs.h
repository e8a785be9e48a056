#pragma once

#include "course/dialogs/ZovNormalDialog.h"
#include "course/dialogs/voraDialog.h"

#include <cstdint>
#include <string>

namespace engine {
class Node;
}

/// The course scene's two dialogs and the texts of its course-data errors.
///
/// The plain dialog is ZovNormalDialog (child kPlainDialogName of the course scene's layer, z-order 999): error
/// and notice texts, without a callback; hidden by the back key, replaced by the next notice, destroyed when the
/// scene leaves. The platform dialog is voraDialog (child kPlatformDialogName, z-order 1000, hidden until a
/// level-up), built with the scene.
///
/// Every function takes the layer the dialogs live on; the nodes are the dialogs' singletons, owned as children by
/// that layer as well. Engine thread only.
class voraSceneDialogs {
public:
    static constexpr const char* kPlainDialogName = ZovNormalDialog::kName;
    static constexpr int kPlainDialogZOrder = ZovNormalDialog::kZOrder;
    static constexpr const char* kPlatformDialogName = voraDialog::kName;
    static constexpr int kPlatformDialogZOrder = voraDialog::kZOrder;
    /// Settings-store key of the customer-service account named in the error texts.
    static constexpr const char* kServiceAccountKey = "vora_service_account";
    static constexpr const char* kDefaultServiceAccount = "pelorinkefu";
    /// Shown after the prefix of every course failure.
    static constexpr const char* kCourseFailureText = "拉取课程失败，请退出重试，或微信联系客服";

    /// The stored account, or kDefaultServiceAccount while none (or an empty one) is stored.
    static std::string serviceAccount();
    /// kCourseFailureText followed by the account in 【】.
    static std::string courseFailureMessage();
    /// The prefix of a checkCourseData code ("ERROR20：" for 4); empty for 1 (usable) and for codes it does not know.
    static std::string courseDataErrorPrefix(int32_t code);
    /// The dialog text for a checkCourseData code: the prefix, then courseFailureMessage. Empty for 1.
    static std::string courseDataErrorText(int32_t code);

    /// Shows `text` in the plain dialog (no callback, narrow panel), building it on `owner` when it is not there;
    /// one log line with the text. Without `owner`, one log line and nothing shown.
    static void showPlainDialog(engine::Node* owner, const std::string& text);
    static void hidePlainDialog(engine::Node* owner);
    /// Removes the plain dialog and lets go of its singleton; harmless when there is none.
    static void destroyPlainDialog(engine::Node* owner);
    /// The text shown now; empty when `owner`'s plain dialog is missing or hidden.
    static std::string plainDialogText(const engine::Node* owner);

    /// Builds the (hidden) platform dialog on `owner`, replacing an older one.
    static void createPlatformDialog(engine::Node* owner);
    static void hidePlatformDialog(engine::Node* owner);
};
