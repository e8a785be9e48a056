#pragma once

#include <cstdint>
#include <string>

namespace engine {
class Node;
}

/// The course scene's two dialog slots and the texts of its course-data errors.
///
/// The plain dialog (child "ZovNormalDialog" of the course scene's layer, z-order 999) shows error and notice
/// texts. Until the platform's dialog family is built it is a stand-in: the text in a scrolling box over a dimmer,
/// with no button (the scene's notices carry no callback); it is hidden by the back key and replaced by the next
/// notice. The platform dialog (child "voraDialog", z-order 1000, hidden) is an empty slot for now.
///
/// Every function takes the layer the dialogs live on; nodes are owned by that layer. Engine thread only.
class voraSceneDialogs {
public:
    static constexpr const char* kPlainDialogName = "ZovNormalDialog";
    static constexpr int kPlainDialogZOrder = 999;
    static constexpr const char* kPlatformDialogName = "voraDialog";
    static constexpr int kPlatformDialogZOrder = 1000;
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

    /// Shows `text` in the plain dialog, building it on `owner` when missing; one log line with the text.
    static void showPlainDialog(engine::Node* owner, const std::string& text);
    static void hidePlainDialog(engine::Node* owner);
    /// Removes the plain dialog; harmless when there is none.
    static void destroyPlainDialog(engine::Node* owner);
    /// The text shown now; empty when the plain dialog is missing or hidden.
    static std::string plainDialogText(const engine::Node* owner);

    /// Adds the (hidden) platform dialog slot to `owner`, replacing an older one.
    static void createPlatformDialog(engine::Node* owner);
    static void hidePlatformDialog(engine::Node* owner);
};
