#pragma once

#include "engine/scene/Node.h"

#include <functional>
#include <string>

namespace engine {
class Button;
}
class LabelButton;

/// The plain dialog of the course platform: a picture panel over a dark full-screen dimmer, one labelled action
/// button under the panel and a close button at its upper right (hidden unless a subclass shows it).
///
/// Children (z 2 unless said): the panel (an engine button showing the panel picture, not touchable, at (panel
/// width × 0.5, panel height × 0.5 + 20)); the dimmer (an engine button of kDimmerPicture stretched to
/// kDimmerSize, centred on the panel, opacity kDimmerOpacity, z 1), which swallows every touch that reaches no
/// button, so the screens under the dialog never see one; the action button (LabelButton of kButtonPicture,
/// press ratio 0.9) kButtonGap points plus half its height below the panel centre; the close button
/// (kClosePicture, pressed zoom −0.15) at (panel right edge, panel top − 100). The dialog's content size is the
/// panel's size. A missing picture leaves its part empty with size 0 (one log line per picture).
///
/// Flow: `showDialog` stores the callback and shows the dialog; the action button (`btnClick`) plays kClickSound
/// and closes with 1 after kCloseDelay seconds (`delayTodo`); the close button (`closeClick`) plays it and closes
/// with 0 at once; `closeDialog`(n) hides and calls the callback with n; `hide` hides without calling back. A close
/// still pending from `btnClick` is dropped by `showDialog`, `closeDialog` and `hide`, so one showing calls back at
/// most once and a dialog shown anew is never closed by a press meant for the old one.
///
/// Built hidden through `create` (autoreleased; the caller adds it to a scene). Callbacks may show the dialog
/// again or remove it: it is kept alive until they return. Engine thread only.
class ZovBaseDialog : public engine::Node {
public:
    /// Told how the dialog closed: 1 by the action button, 0 by the close button.
    using DialogCallback = std::function<void(int)>;

    static constexpr const char* kDimmerPicture = "vora/img/black.png";
    static constexpr const char* kButtonPicture = "vora/img/dialog/btn.png";
    static constexpr const char* kClosePicture = "vora/img/dialog/close.png";
    static constexpr const char* kClickSound = "vora/sounds/btnclick.mp3";
    /// Points; far larger than any screen at any scale the dialog is shown at.
    static constexpr float kDimmerWidth = 3200.0f;
    static constexpr float kDimmerHeight = 1600.0f;
    static constexpr uint8_t kDimmerOpacity = 204;
    static constexpr float kPanelLift = 20.0f;
    /// Points between the panel centre and the action button's top edge.
    static constexpr float kButtonGap = 290.0f;
    static constexpr float kButtonPressRatio = 0.9f;
    static constexpr float kCloseZoom = -0.15f;
    /// Points from the panel's top edge down to the close button.
    static constexpr float kCloseDrop = 100.0f;
    /// Seconds between the action button's tap and the close.
    static constexpr float kCloseDelay = 0.3f;
    static constexpr int kDimmerZOrder = 1;
    static constexpr int kContentZOrder = 2;

    /// A hidden dialog with that panel picture and action-button text. Never null (missing pictures leave their
    /// parts empty).
    static ZovBaseDialog* create(const std::string& panelPicture, const std::string& buttonText);

    /// Stores `callback` (empty: none) in place of the previous one and shows the dialog.
    void showDialog(const DialogCallback& callback);
    /// Hides the dialog, then calls the callback with `n` when one is set.
    virtual void closeDialog(int n);
    /// Hides the dialog without calling back.
    void hide();
    /// The action button's tap: the click sound, then `closeDialog`(1) after kCloseDelay seconds.
    void btnClick();
    /// The close button's tap: the click sound and `closeDialog`(0) at once.
    void closeClick();
    /// The delayed end of `btnClick`: `closeDialog`(1).
    void delayTodo(float dt);

    /// True while the close of a `btnClick` is waiting for its delay.
    bool isClosePending() const;
    bool hasCallback() const { return static_cast<bool>(callback); }

    /// Children; the dialog owns them. Never null after `create`.
    engine::Button* getPanel() const { return panel; }
    engine::Button* getDimmer() const { return dimmer; }
    LabelButton* getActionButton() const { return actionButton; }
    engine::Button* getCloseButton() const { return closeButton; }

protected:
    ZovBaseDialog() = default;
    /// Builds the children as described above; false when the node itself cannot be initialised.
    bool initDialog(const std::string& panelPicture, const std::string& buttonText);

    engine::Button* panel = nullptr;
    engine::Button* dimmer = nullptr;
    LabelButton* actionButton = nullptr;
    engine::Button* closeButton = nullptr;
    DialogCallback callback;
};
