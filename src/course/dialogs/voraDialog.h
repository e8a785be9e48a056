#pragma once

#include "engine/scene/Node.h"

#include <functional>
#include <string>

namespace engine {
class Button;
class Sprite;
} // namespace engine
class LabelButton;

/// Which dialog voraDialog shows; the platform shows only kLevelUpDialog.
using DialogType = int;

/// The course scene's platform dialog: a full-screen mask (an engine button of kMaskPicture, window sized, opacity
/// kMaskOpacity) that swallows every touch, and over it the panel of the dialog kind shown. The one kind is
/// kLevelUpDialog, the level-up dialog shown after a lesson:
///
/// - the panel kLevelUpPanel (built once) at the window centre, scale kPanelScale;
/// - inside it a content node built anew by every showing: kPlanPicture with the level badge
///   "vora/img/channel/LV<tier>.png" centred on it, where tier = LineData::getAwardLevel(the user's level); the
///   labels "初阶<tier − 1>", the arrow kArrowPicture and "初阶<tier>" in a row (font 54); under them "累积学习时长"
///   and
///   "<text1> 小时" (font 40), all in colour (84, 32, 0), left-aligned;
/// - the button "领取" (LabelButton of kButtonPicture / kButtonPressedPicture, built once) at (panel width × 0.5,
///   190) in the panel; its tap is `BtnClick`.
///
/// Missing pictures leave their parts empty with size 0 and the layout follows the same rules. Callbacks: (kind,
/// 1) when "领取" closes the dialog; none when it is hidden (the back key) or closed by `closeClick`. Once pressed,
/// "领取" is blocked until the next showing, so a quick second press calls back nothing more.
///
/// Singleton: a plain pointer holding one reference; the scene graph owns the dialog as a child of its parent as
/// well. The course scene builds it when it is built (`createIntance`), named kName, at kZOrder on its layer;
/// `getIntance` builds one (on the course scene's layer, else the running scene, else on nothing, with one log
/// line) when none is held or the held one has lost its parent. A dialog cleaned up with its parent lets go of
/// the singleton. Engine thread only.
class voraDialog : public engine::Node {
public:
    /// Told (kind, 1) when the dialog's button closed it.
    using DialogCallback = std::function<void(DialogType, int)>;

    static constexpr DialogType kLevelUpDialog = 12;
    static constexpr const char* kName = "voraDialog";
    static constexpr int kZOrder = 1000;
    static constexpr const char* kMaskPicture = "vora/img/prompt/mask.png";
    static constexpr uint8_t kMaskOpacity = 153;
    static constexpr const char* kLevelUpPanel = "vora/img/prompt/get.png";
    static constexpr const char* kPlanPicture = "vora/img/prompt/getplan.png";
    static constexpr const char* kArrowPicture = "vora/img/prompt/arrows.png";
    static constexpr const char* kButtonPicture = "vora/img/prompt/btn.png";
    static constexpr const char* kButtonPressedPicture = "vora/img/prompt/btn_press.png";
    static constexpr const char* kButtonText = "领取";
    static constexpr const char* kClickSound = "vora/sounds/btnclick.mp3";
    static constexpr float kPanelScale = 2.0f / 3.0f;
    static constexpr float kTierFontSize = 54.0f;
    static constexpr float kTextFontSize = 40.0f;
    /// Points between the rows of labels, and between the pieces of the tier row.
    static constexpr float kRowGap = 30.0f;
    static constexpr float kTierGap = 5.0f;

    /// The held dialog; never null (see above). Not retained for the caller.
    static voraDialog* getIntance();
    /// A new, hidden dialog added at kZOrder to `scene` (the course scene's layer), replacing the held one (which
    /// is removed from its parent). Null `scene`: as getIntance builds one.
    static voraDialog* createIntance(engine::Node* scene);
    /// Removes the dialog from its parent and lets go of it; harmless when there is none.
    static void detroyIntance();
    /// The dialog held now, or null; builds nothing.
    static voraDialog* current();

    ~voraDialog() override;

    /// Shows the dialog of `kind` with its texts (text1: the study time of the level-up dialog; text2 unused) and
    /// `callback` (empty: none). Dropped while the dialog is visible. A kind it cannot show changes nothing (one
    /// log line).
    void showDialog(DialogType kind, const std::string& text1, const std::string& text2,
                    const DialogCallback& callback);
    /// The button's tap: the click sound; ignored once pressed in this showing; else closes with 1.
    void BtnClick();
    /// Drops the callback, then `BtnClick` (the sound and the close without a call back).
    void closeClick();
    /// `hide`, then calls the callback with (kind, n) when one is set.
    void closeDilaog(int n);
    /// Stops the panel's actions, gives it full opacity, unschedules updates and hides the dialog; no call back.
    void hide();

    DialogType getDialogType() const { return dialogType; }
    const std::string& getText1() const { return text1; }
    const std::string& getText2() const { return text2; }
    bool isPressBlocked() const { return pressBlocked; }
    bool hasCallback() const { return static_cast<bool>(callback); }

    /// Children; the dialog owns them. The mask always; the others once the level-up dialog was shown.
    engine::Button* getMask() const { return mask; }
    engine::Sprite* getLevelUpPanel() const { return levelUpPanel; }
    /// The content of the level-up panel shown last, rebuilt by every showing.
    engine::Node* getLevelUpContent() const { return levelUpContent; }
    LabelButton* getGetButton() const { return getButton; }

    void cleanup() override;

protected:
    voraDialog() = default;
    bool init() override;

private:
    static voraDialog* build(engine::Node* parent);
    void showLevelUpDialog();

    DialogType dialogType = 0;
    std::string text1;
    std::string text2;
    DialogCallback callback;
    bool pressBlocked = false;
    // Children; the scene graph owns them.
    engine::Button* mask = nullptr;
    engine::Sprite* levelUpPanel = nullptr;
    engine::Node* levelUpContent = nullptr;
    LabelButton* getButton = nullptr;
};
