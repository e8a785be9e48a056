#pragma once

#include "engine/base/RefPtr.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/scene/Node.h"

#include <functional>

namespace engine {

/// Base of the touchable UI controls (Button): enabled and bright states, the pressed look, a one-by-one touch
/// listener and the touch and click callbacks.
///
/// A touch hits the widget when it is visible and enabled, every ancestor is visible and every ancestor widget
/// enabled, the point lies in its content rectangle (`hitTest`) and inside every clipping ancestor (the visible
/// view of a ScrollView, the stencil bounds of a ClippingNode), so a widget scrolled out of a scroll view is not
/// hit. A hit is claimed (swallowed unless `setSwallowTouches(false)`), shows the pressed look and reports BEGAN;
/// moves report MOVED and show the pressed look only while the finger is on the widget; lifting it on the widget
/// reports ENDED and then the click, elsewhere (or once the widget was disabled or hidden meanwhile) CANCELED.
///
/// Anchor (0.5, 0.5); colour and opacity cascade to the pictures. The touch handlers are virtual, so a subclass
/// can run its own logic around them. Callbacks may remove or release the widget: it is kept alive until they
/// return. Engine thread only.
class Widget : public Node {
public:
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    /// Where pictures come from: a picture file (through the texture cache) or a frame of the shared sprite-frame
    /// cache.
    enum class TextureResType { LOCAL = 0, PLIST = 1 };

    using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;
    using ClickCallback = std::function<void(Ref* sender)>;

    /// Autoreleased.
    static Widget* create();
    ~Widget() override;
    bool init() override;

    /// Disabled: touches are refused and the disabled look shows (enabled also turns bright on).
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    /// Not bright: the disabled look, while touches still work.
    void setBright(bool bright);
    bool isBright() const { return bright_; }
    /// The pressed look.
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }

    /// Off: the listener ignores touches (the widget stays drawn and enabled).
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;

    /// Replaces the callback (empty: none).
    void addTouchEventListener(const TouchCallback& callback) { touchCallback_ = callback; }
    void addClickEventListener(const ClickCallback& callback) { clickCallback_ = callback; }

    /// Whether `worldPoint` lies in the content rectangle.
    virtual bool hitTest(const Vec2& worldPoint) const;
    /// Whether every clipping ancestor shows `worldPoint`.
    bool isClippingParentContainsPoint(const Vec2& worldPoint) const;
    bool isAncestorsEnabled() const;
    bool isAncestorsVisible() const;
    /// The whole hit rule above: visible, enabled, ancestors, hitTest and clipping.
    bool isHittable(const Vec2& worldPoint) const;

    const Vec2& getTouchBeganPosition() const { return touchBeganPosition_; }
    const Vec2& getTouchMovePosition() const { return touchMovePosition_; }
    const Vec2& getTouchEndPosition() const { return touchEndPosition_; }

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    void onEnter() override;

protected:
    Widget() = default;

    enum class Look { NONE, NORMAL, PRESSED, DISABLED };
    /// Called when the look changes.
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    /// Shows the look the states call for, when it differs from the one shown.
    void updateLook();

    /// Runs the touch callback with `type`, keeping the widget alive meanwhile.
    void emitTouchEvent(TouchEventType type);
    void pushDownEvent();
    void moveEvent();
    void releaseUpEvent();
    void cancelUpEvent();

    bool enabled_ = true;
    bool bright_ = true;
    bool highlighted_ = false;
    bool touchEnabled_ = true;
    Look look_ = Look::NONE;
    Vec2 touchBeganPosition_;
    Vec2 touchMovePosition_;
    Vec2 touchEndPosition_;
    TouchCallback touchCallback_;
    ClickCallback clickCallback_;
    RefPtr<EventListenerTouchOneByOne> listener_;
};

} // namespace engine
