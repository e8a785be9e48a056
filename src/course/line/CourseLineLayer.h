#pragma once

#include "course/CourseScreen.h"
#include "engine/base/RefPtr.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Layer.h"

#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class Button;
class Label;
class LabelAtlas;
class Sprite;
} // namespace engine

class ScaleButton;
class SigleLineLayer;
class Speak;
class TouchArmature;

/// The screen of one channel (layer tag 101 of the course scene): background, back button with the line's title,
/// coin counter, the mascot, the course line view (tag kLineTag) and the back-to-current button that shows while the
/// current lesson is out of sight.
///
/// After a lesson ("watchBack") it asks for the new task progress, coins and experience, keeps the user data as it
/// was before, and once both the new user data ("updateUserInfo") and the end of the red-flag animation
/// ("redFlagOver") are in, runs the rewards: the coin dialog with the coin flight and a one-second count-up of the
/// counter, or the level-up dialog when the level passed a multiple of ten, then the mascot's line and the move to
/// the next lesson.
///
/// Retains its speech controller; leaving the scene destroys the tip bubble, hides the platform dialog and cancels
/// the mascot's line. Pictures that are missing lay out with size 0. Autoreleased by create. Engine thread only.
class CourseLineLayer : public engine::Layer, public CourseScreen {
public:
    static constexpr int kLineTag = 1001;
    static constexpr int kCoinEffectTag = 999;
    static constexpr int kCoinEffectZOrder = 10000;
    static constexpr int kRewardDialogZOrder = 9999;
    static constexpr float kMascotScale = 0.4207407f;
    static constexpr float kUiScale = 2.0f / 3.0f;
    /// Seconds of the coin count-up.
    static constexpr float kCoinCountDuration = 1.0f;
    static constexpr const char* kCoinTip = "智慧币：可以通过观看课程获得";

    static CourseLineLayer* create();
    ~CourseLineLayer() override;

    /// Builds the line view from the model's line of the current channel when there is none yet.
    void checkLayer();
    void pelSpeak(const std::string& audioFolder, bool interrupt, const std::function<void()>& onEnd,
                  bool withMascot) override;
    void clearSpeak();
    void updateMsg(const std::string& name) override;
    void backBtnShowFunc(bool visible);
    void resetTrain();
    bool isTodayCanLearn();

    // --- the rewards after a lesson --------------------------------------------------------------------------
    /// The first reward step: the coin dialog when coins were earned, else the level check.
    void showRewards();
    void showCoinRewardDialog();
    void showCoinEffect();
    void coinEffectEnd(engine::Ref* sender);
    void showLevelDialog();
    void showCoinDialogEnd();
    void update(float dt) override;

    // --- taps ------------------------------------------------------------------------------------------------
    void onBackClick();
    void onCoinPanelClick();
    void onBackToCurrentClick();
    void onMascotClick(engine::Ref* sender);

    SigleLineLayer* getLineView() const;
    TouchArmature* getMascot() const { return mascot.get(); }
    engine::Button* getBackButton() const { return backButton; }
    engine::Button* getBackToCurrentButton() const { return backToCurButton; }
    ScaleButton* getCoinPanel() const { return coinPanel; }
    engine::LabelAtlas* getCoinLabel() const { return coinLabel; }
    engine::Label* getTitleLabel() const { return titleLabel; }
    engine::Node* getCoinRewardDialog() const { return coinDialog.get(); }
    bool isSpeaking() const { return speaking; }
    bool isUserInfoArrived() const { return userInfoArrived; }
    bool isRedFlagDone() const { return redFlagDone; }
    bool isCoinCounting() const { return coinCounting; }
    const engine::Vec2& getCoinEffectAnchor() const { return coinEffectAnchor; }

    void onEnter() override;
    void onExit() override;

protected:
    CourseLineLayer() = default;
    bool init() override;

    void buildTopBar();
    void buildMascot();
    /// Says `folder` with the mascot and `onEnd` at its end; false (nothing stored) when the line did not start.
    bool say(const std::string& folder, bool withMascot, const std::function<void()>& onEnd);
    void onSpeakEnd();
    void checkRewards();

    engine::Sprite* background = nullptr;      ///< child
    engine::Button* backButton = nullptr;      ///< child
    engine::Label* titleLabel = nullptr;       ///< child
    ScaleButton* coinPanel = nullptr;          ///< child
    engine::LabelAtlas* coinLabel = nullptr;   ///< child of coinPanel
    engine::Button* backToCurButton = nullptr; ///< child
    engine::RefPtr<TouchArmature> mascot;
    engine::RefPtr<Speak> speak;
    engine::RefPtr<engine::Node> coinDialog;
    bool speaking = false;
    std::function<void()> speakEndCallback;
    bool userInfoArrived = false;
    bool redFlagDone = false;
    float coinCountTime = 0.0f;
    bool coinCounting = false;
    int64_t coinsBefore = 0;
    int64_t coinsNow = 0;
    engine::Vec2 coinEffectAnchor;
    engine::Vec2 tipAnchor;
};
