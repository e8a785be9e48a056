#pragma once

#include "course/dialogs/ZovBaseDialog.h"

#include <string>

class ScrollViewText;

/// The one plain message dialog of the course platform: every error and notice text is shown in it, a second text
/// replacing the first in the same dialog.
///
/// A ZovBaseDialog with panel kNarrowPanel (kWidePanel on request) and the button text kButtonText, its action
/// button kButtonGap points plus half its height below the panel centre, its close button shown 40 points left of
/// and 140 points below the base's place, and the text in a ScrollViewText of (dialog width − 260, 260) points,
/// font size 42, colour (51, 51, 51), centred 40 points below the panel centre. A panel picture that is missing
/// would leave no room for the text: the box then takes kFallbackTextWidth, so the message still shows.
///
/// Singleton: a plain pointer holding one reference. `getIntance` builds the dialog on first use, hidden, named
/// kName, and adds it at kZOrder, scaled kScale and centred on the window, to the course scene's layer
/// (voraScene::getInstance()), or the running scene when there is none, or to nothing (one log line) when there is
/// neither; the parent owns it as a child as well. The course scene calls `detroyIntance` when it leaves the
/// screen; a dialog cleaned up with its parent lets go of the singleton, and a held dialog without a parent is
/// replaced by a new one as soon as there is a parent for it, so the singleton never points at a dialog that
/// cannot show. Engine thread only.
class ZovNormalDialog : public ZovBaseDialog {
public:
    static constexpr const char* kName = "ZovNormalDialog";
    static constexpr int kZOrder = 999;
    static constexpr float kScale = 2.0f / 3.0f;
    static constexpr const char* kNarrowPanel = "vora/img/dialog/normal/pop_bg_02.png";
    static constexpr const char* kWidePanel = "vora/img/dialog/normal/pop_bg_01.png";
    static constexpr const char* kButtonText = "确 定";
    static constexpr float kButtonGap = 140.0f;
    static constexpr float kCloseShiftLeft = 40.0f;
    static constexpr float kCloseShiftDown = 140.0f;
    /// Points the text box is narrower than the dialog; its height.
    static constexpr float kTextSideRoom = 260.0f;
    static constexpr float kTextHeight = 260.0f;
    static constexpr float kFallbackTextWidth = 900.0f;
    static constexpr float kFontSize = 42.0f;
    /// Points from the panel centre down to the text box centre.
    static constexpr float kTextDrop = 40.0f;

    /// The dialog (see above); never null. With a `parent`, the dialog is built on it (the held one, when on
    /// another parent, is removed first). Not retained for the caller.
    static ZovNormalDialog* getIntance(engine::Node* parent = nullptr);
    /// Removes the dialog from its parent and lets go of it; harmless when there is none.
    static void detroyIntance();
    /// The dialog held now, or null; builds nothing.
    static ZovNormalDialog* current();

    ~ZovNormalDialog() override;

    /// Shows `text` with `callback` (empty: none) on the wide panel picture when `wideBackground`, else the narrow
    /// one; a dialog already shown keeps showing, with the new text.
    void showDialog(const std::string& text, const DialogCallback& callback, bool wideBackground);
    using ZovBaseDialog::showDialog;

    /// The text shown (empty before the first), and its box (null only when it could not be built).
    std::string getText() const;
    ScrollViewText* getTextBox() const { return textBox; }

    void cleanup() override;

protected:
    ZovNormalDialog() = default;
    bool initNormalDialog();

private:
    static ZovNormalDialog* build(engine::Node* parent);

    ScrollViewText* textBox = nullptr; ///< child
};
