#pragma once

#include "course/dialogs/ZovBaseDialog.h"

#include <string>

namespace engine {
class Label;
class Sprite;
} // namespace engine
class TouchArmature;

/// The coin reward dialog shown after a lesson that earned coins: a gift with the number of coins earned
/// ("智慧币 x<n>"), glowing, and the button "领 取".
///
/// A ZovBaseDialog with panel kPanel (hidden, centred at half the dialog's size; it gives the dialog its size) and
/// the button text kButtonText. Over the panel's place: the armature "guang02" played once (z 1); kGiftPicture
/// kGiftDrop points below it (z 2) with the looping armature "guang" at its centre behind it and, inside it, the
/// label (font 42, colour (125, 50, 52)) at (gift width × 0.5, gift height × 0.5 − 145); the action button under
/// the gift, 10 points below its lower edge. Building it starts kAwardSound; `closeDialog` stops it. Armatures
/// that cannot be made are left out (the character factory logs them).
///
/// Not a singleton: the course line screen creates one per reward, places it (scale 2/3, centred on the window, z
/// 9999) and gives its callback with `showDialog`. `closeDialog` calls back and then removes the dialog from its
/// parent. Engine thread only.
class CoinRewardDialog : public ZovBaseDialog {
public:
    static constexpr const char* kPanel = "vora/img/dialog/coin/pop_bg_01.png";
    static constexpr const char* kButtonText = "领 取";
    static constexpr const char* kGiftPicture = "vora/img/dialog/coin/gift.png";
    static constexpr const char* kAwardSound = "vora/sounds/award.mp3";
    static constexpr const char* kBurstArmature = "guang02";
    static constexpr const char* kGlowArmature = "guang";
    static constexpr float kGiftDrop = 65.0f;
    /// Points from the gift centre down to the label.
    static constexpr float kLabelDrop = 145.0f;
    static constexpr float kButtonGap = 10.0f;
    static constexpr float kFontSize = 42.0f;

    /// A hidden dialog for `coins` earned (the label reads "智慧币 x<coins>"); starts the award sound. Autoreleased;
    /// never null.
    static CoinRewardDialog* create(int coins);

    ~CoinRewardDialog() override;

    /// Closes the base (the callback gets `n`), removes the dialog from its parent and stops the award sound.
    void closeDialog(int n) override;

    /// "智慧币 x<coins>".
    static std::string coinText(int coins);

    /// The id of the award sound while it plays (0 when it could not start or was stopped).
    unsigned getSoundId() const { return soundId; }
    engine::Label* getCoinLabel() const { return coinLabel; }
    engine::Sprite* getGift() const { return gift; }

protected:
    CoinRewardDialog() = default;
    bool initCoinDialog(int coins);

private:
    unsigned soundId = 0;
    // Children; the scene graph owns them.
    engine::Sprite* gift = nullptr;
    engine::Label* coinLabel = nullptr;
    TouchArmature* burst = nullptr;
    TouchArmature* glow = nullptr;
};
