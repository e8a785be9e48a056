#pragma once

#include "engine/base/RefPtr.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"
#include "session/BabyInfo.h"

#include <string>

namespace engine {
class ClippingNode;
class EventListenerTouchOneByOne;
class Label;
class LabelAtlas;
class Sprite;
} // namespace engine

class ScaleButton;

/// The strip of user information along the top of the transfer screen: the child's head picture in a round frame
/// with the name beside it (a tap opens the host's settings), the coin panel (a tap explains coins in the tip
/// bubble) and, left of it, the recommendation button, shown only while the course model's operate state is set.
///
/// Added at the origin of a full-window layer, so its coordinates are the window's (points). Pictures come from
/// the folder kPictureFolder; a missing one lays out with size 0. Every button is shown at kButtonScale and
/// shrinks to 0.9 of it while pressed.
///
/// Built through `create` (autoreleased). The children are owned by the scene graph; the members below point at
/// them. Engine thread only.
class UserInfoNode : public engine::Node {
public:
    static constexpr const char* kPictureFolder = "vora/img/main/0/";
    static constexpr const char* kClickSound = "vora/sounds/btnclick.mp3";
    static constexpr const char* kCoinTip = "智慧币：可以通过观看课程获得";
    static constexpr float kButtonScale = 2.0f / 3.0f;
    /// Points of window between the head panel and the window's left and top edges.
    static constexpr float kHeadMargin = 13.0f;
    static constexpr float kNameFontSize = 44.0f;
    /// What ends a name cut to fit the head panel.
    static constexpr const char* kNameEllipsis = "...";
    /// Points of window kept free between the widest head panel and the recommendation button.
    static constexpr float kNameGap = 10.0f;
    static constexpr int kCoinIconTag = 33;

    /// Autoreleased; shows `profile` (name, head picture, coins). Reads the course model's operate state.
    static UserInfoNode* create(const BabyInfo& profile);
    ~UserInfoNode() override;

    /// Shows a new name in place of the old one; the head panel widens for a long name (left and top margins stay
    /// kHeadMargin). A name too long for the room left of the recommendation button's place (kNameGap points
    /// before it) keeps its first whole characters and ends in kNameEllipsis.
    void setUserName(const std::string& name);
    /// Shows the picture file at `path` (read again even when cached); a missing or unreadable file changes nothing.
    void setUserIcon(const std::string& path);
    /// Shows the integer part of `coins`.
    void setCoin(float coins);
    /// Loads the badge picture of the level's tier into the texture cache for the level dialog.
    void setLevel(float level);
    /// Shows or hides the recommendation button from the course model's operate state.
    void setOperateBtnVisible();

    /// The head panel's handler: click sound, "clearSpeak" to the course scene, the host's settings screen.
    void openSetting();
    /// The coin panel's handler: hides the coin tip when it shows, otherwise shows it at `getCoinTipAnchor`.
    void coinClick();
    /// The recommendation button's handler: click sound, "clearSpeak", the host's recommendation web page.
    void operateClick();

    /// The scale that fits a picture of `picture` size to a mask of `mask` size: the larger of the two ratios when
    /// the picture is wider and taller than the mask (it covers the mask), else the smaller (it lies within). A
    /// picture without size keeps scale 1.
    static float fitScale(const engine::Size& mask, const engine::Size& picture);

    // --- parts, for the transfer screen and tests ----------------------------------------------------------------
    ScaleButton* getHeadPanel() const { return headPanel; }
    ScaleButton* getCoinPanel() const { return coinPanel; }
    ScaleButton* getOperateButton() const { return operateButton; }
    engine::Sprite* getHeadMask() const { return headMask; }
    engine::Sprite* getHeadSprite() const { return headSprite; }
    engine::Label* getNameLabel() const { return nameLabel; }
    engine::LabelAtlas* getCoinLabel() const { return coinLabel; }
    float getHeadBaseWidth() const { return headBaseWidth; }
    const engine::Vec2& getCoinTipAnchor() const { return coinTipAnchor; }

    void onEnter() override;
    void onExit() override;

protected:
    UserInfoNode() = default;
    bool initWithProfile(const BabyInfo& profile);

private:
    static std::string picture(const char* name);
    void buildHead(const BabyInfo& profile);
    void buildCoinPanel(const BabyInfo& profile);
    void buildOperateButton();
    void updateHeadWidth();
    /// The widest name label (points of the head panel) the panel may show.
    float nameRoom() const;
    /// `name` cut after its last whole character that leaves room for kNameEllipsis within `room`.
    static std::string fitName(const std::string& name, float room);
    void applyHeadFit();

    ScaleButton* headPanel = nullptr;
    engine::Sprite* headMask = nullptr;
    engine::ClippingNode* headClip = nullptr;
    engine::Sprite* headSprite = nullptr;
    engine::Label* nameLabel = nullptr;
    float headBaseWidth = 0.0f;
    ScaleButton* coinPanel = nullptr;
    engine::LabelAtlas* coinLabel = nullptr;
    engine::Vec2 coinTipAnchor;
    ScaleButton* operateButton = nullptr;

    /// The tip hides itself as soon as a touch begins elsewhere, before the coin panel hears the press; this
    /// listener (fixed priority, ahead of the tip's) notes whether it was showing, so a second tap can hide it.
    engine::RefPtr<engine::EventListenerTouchOneByOne> tipWatcher;
    bool tipShownAtTouch = false;
    bool tipShownAtCoinPress = false;
};
