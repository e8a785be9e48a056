#pragma once

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

#include <string>

namespace engine {
class Event;
class EventListenerTouchOneByOne;
class Label;
class Scale9Sprite;
class Sprite;
class Touch;
} // namespace engine

/// The course platform's one speech-bubble tip: a nine-slice panel around a wrapped text, with a small arrow on one
/// of its edges whose point lands on a given spot (the coin counter, the experience bar). It hides itself when the
/// user touches elsewhere.
///
/// A process-wide singleton. The singleton retains the bubble, and the bubble's parent holds it as a child; the
/// bubble lets go of the singleton when it is cleaned up (its parent removed with cleanup, the scene replaced), and
/// `getIntance` builds a new one when the held bubble has lost its parent, so a parent that goes never leaves the
/// singleton pointing at a bubble that cannot show.
///
/// Geometry: the bubble sits at (0, 0) of its parent, anchor (0, 0), scaled by `kScale`; targets are points in
/// the parent's space. Touches: the bubble listens for itself (scene-graph priority, not swallowing, so the
/// screens under it still get every touch); a layer may also forward its touches to the handlers below, which is
/// harmless, since they only ever hide the bubble.
///
/// Pictures: `kPanelPicture` and the four arrows. A missing picture is drawn as an empty node of no size (the text
/// still shows); one log line names every missing picture when a bubble is built. Engine thread only.
class TipNode : public engine::Node {
public:
    static constexpr float kScale = 2.0f / 3.0f;
    static constexpr int kZOrder = 10001;
    static constexpr float kFontSize = 32.0f;
    /// Points (before `kScale`) at which the text wraps.
    static constexpr float kTextWidth = 350.0f;
    /// Points between the text and each edge of the panel, and from a panel corner to the arrow beside it.
    static constexpr float kMargin = 10.0f;
    static constexpr float kArrowInset = 20.0f;
    static constexpr const char* kPanelPicture = "vora/img/tips/tipsPanel.png";
    static constexpr const char* kLeftArrowPicture = "vora/img/tips/tips_left.png";
    static constexpr const char* kRightArrowPicture = "vora/img/tips/tips_right.png";
    static constexpr const char* kTopArrowPicture = "vora/img/tips/tips_top.png";
    static constexpr const char* kBottomArrowPicture = "vora/img/tips/tips_bottom.png";

    /// The bubble. A new one is built, hidden, and added at `kZOrder` to `parent` (the course scene's layer), or to
    /// the running scene when `parent` is null, when there is none yet, when the one held has lost its parent, or
    /// when a non-null `parent` other than the held bubble's is given (the old bubble is then removed from its
    /// parent). Null, with a log line and nothing changed, when a bubble must be built and there is neither a
    /// parent nor a running scene. Not retained for the caller.
    static TipNode* getIntance(engine::Node* parent = nullptr);
    /// Lets go of the bubble (if any): it is removed from its parent and the next `getIntance` builds a new one.
    /// Screens that leave the scene call it; calling it twice is harmless.
    static void destoryTipNode();
    /// The bubble held now, or null; builds nothing.
    static TipNode* current();

    ~TipNode() override;

    /// Shows `text` next to `target` (points in the parent's space) with the arrow chosen by the flags: on the left
    /// or right edge when `arrowOnSide` (`arrowLeft` picks which; `arrowTop` puts it near the top or the bottom of
    /// that edge), otherwise on the top or bottom edge (`arrowTop` picks which; `arrowLeft` puts it near the left
    /// or the right end). The point of the one visible arrow lands on `target`. Makes the bubble visible.
    void showTips(const std::string& text, const engine::Vec2& target, bool arrowLeft, bool arrowTop, bool arrowOnSide);
    /// Sizes the panel to the text (a margin of `kMargin` all round) and places the four arrows for those flags.
    void updateNormalTipsPos(bool arrowLeft, bool arrowTop, bool arrowOnSide);

    /// While shown, a touch that begins outside the panel hides the bubble. Always claims the touch, so that its
    /// moves arrive here.
    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    /// While shown, a touch that moves outside the panel hides the bubble.
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);
    void onTouchCancelled(engine::Touch* touch, engine::Event* event);

    /// Whether the bubble and its panel are visible.
    bool isShown() const;
    /// Whether `worldPoint` lies on the panel as it is drawn.
    bool panelContainsWorldPoint(const engine::Vec2& worldPoint) const;

    void cleanup() override;

    // --- parts, for the screens and tests ------------------------------------------------------------------
    engine::Node* getRoot() const { return root; }
    engine::Scale9Sprite* getPanel() const { return panel; }
    engine::Sprite* getLeftArrow() const { return leftArrow; }
    engine::Sprite* getRightArrow() const { return rightArrow; }
    engine::Sprite* getTopArrow() const { return topArrow; }
    engine::Sprite* getBottomArrow() const { return bottomArrow; }
    engine::Label* getTextLabel() const { return textLabel; }

protected:
    TipNode() = default;
    bool init() override;

private:
    static TipNode* build(engine::Node* parent);

    // Children of this node; the scene graph owns them.
    engine::Node* root = nullptr;
    engine::Scale9Sprite* panel = nullptr;
    engine::Sprite* leftArrow = nullptr;
    engine::Sprite* rightArrow = nullptr;
    engine::Sprite* topArrow = nullptr;
    engine::Sprite* bottomArrow = nullptr;
    engine::Label* textLabel = nullptr;
    engine::RefPtr<engine::EventListenerTouchOneByOne> listener;
};
