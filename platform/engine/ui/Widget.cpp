/*
 * Turns raw touches into the pressed look and the touch and click callbacks. A claimed touch runs
 * from onTouchBegan through its moves to onTouchEnded or onTouchCancelled, and highlighted_
 * carries between them whether the finger was last on the widget. The enabled, bright and
 * highlighted setters end in updateLook, which works out one look from the flags and calls a
 * subclass hook only when it changes. The listener is built in init and registered in onEnter, so
 * init must succeed before the widget is used.
 */
#include "engine/ui/Widget.h"

#include "engine/events/EventDispatcher.h"
#include "engine/sprites/ClippingNode.h"
#include "engine/ui/ScrollView.h"

namespace engine {

Widget* Widget::create() {
    auto* widget = new Widget();
    if (!widget->init()) {
        widget->release();
        return nullptr;
    }
    widget->autorelease();
    return widget;
}

Widget::~Widget() = default;

bool Widget::init() {
    if (!Node::init()) {
        return false;
    }
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    // The lambdas go through the virtual handlers, so subclass overrides run. They capture a bare
    // this: the widget owns the listener, and a counted reference back would keep both alive for
    // ever.
    listener_->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener_->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener_->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener_->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    return true;
}

void Widget::onEnter() {
    Node::onEnter();
    // Registered here rather than at init so that a widget removed with cleanup and added again still hears touches.
    if (!listener_->isRegistered()) {
        eventDispatcher_->addEventListenerWithSceneGraphPriority(listener_.get(), this);
    }
    // look_ starts as NONE, so a widget whose state was never set gets its first look here; if a
    // setter has already shown the right one, no hook runs.
    updateLook();
}

// --- states -----------------------------------------------------------------------------------------------------

void Widget::setEnabled(bool enabled) {
    enabled_ = enabled;
    setBright(enabled);
}

void Widget::setBright(bool bright) {
    bright_ = bright;
    updateLook();
}

void Widget::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    updateLook();
}

void Widget::updateLook() {
    // Not bright wins over highlighted: a press while bright_ is false keeps the DISABLED look.
    Look wanted = !bright_ ? Look::DISABLED : highlighted_ ? Look::PRESSED : Look::NORMAL;
    if (wanted == look_) {
        return;
    }
    // Stored before the hook runs, so a hook that calls a state setter compares against the new
    // look and does not recurse for the same one.
    look_ = wanted;
    switch (wanted) {
    case Look::NORMAL:
        onPressStateChangedToNormal();
        break;
    case Look::PRESSED:
        onPressStateChangedToPressed();
        break;
    case Look::DISABLED:
        onPressStateChangedToDisabled();
        break;
    case Look::NONE:
        break;
    }
}

void Widget::setTouchEnabled(bool enabled) {
    touchEnabled_ = enabled;
    listener_->setEnabled(enabled);
}

void Widget::setSwallowTouches(bool swallow) {
    listener_->setSwallowTouches(swallow);
}

bool Widget::isSwallowTouches() const {
    return listener_->isSwallowTouches();
}

// --- hit testing ------------------------------------------------------------------------------------------------

bool Widget::hitTest(const Vec2& worldPoint) const {
    return Rect(Vec2(), contentSize_).containsPoint(convertToNodeSpace(worldPoint));
}

// Walks up from the parent, so the widget's own bounds are not tested here. One ancestor that
// hides the point settles it; with no clipping ancestor the answer is true.
bool Widget::isClippingParentContainsPoint(const Vec2& worldPoint) const {
    for (const Node* node = parent_; node != nullptr; node = node->getParent()) {
        if (const auto* scroll = dynamic_cast<const ScrollView*>(node)) {
            if (scroll->isClippingToBounds() && !scroll->containsWorldPoint(worldPoint)) {
                return false;
            }
        } else if (const auto* clip = dynamic_cast<const ClippingNode*>(node)) {
            // The stencil's bounds stand for its shape; an inverted clip shows nearly everything.
            const Node* stencil = clip->getStencil();
            if (stencil && !clip->isInverted() &&
                !stencil->getBoundingBox().containsPoint(clip->convertToNodeSpace(worldPoint))) {
                return false;
            }
        }
    }
    return true;
}

bool Widget::isAncestorsEnabled() const {
    for (const Node* node = parent_; node != nullptr; node = node->getParent()) {
        const auto* widget = dynamic_cast<const Widget*>(node);
        if (widget && !widget->isEnabled()) {
            return false;
        }
    }
    return true;
}

bool Widget::isAncestorsVisible() const {
    for (const Node* node = parent_; node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    return true;
}

bool Widget::isHittable(const Vec2& worldPoint) const {
    return visible_ && enabled_ && isAncestorsVisible() && isAncestorsEnabled() && hitTest(worldPoint) &&
           isClippingParentContainsPoint(worldPoint);
}

// --- touches ----------------------------------------------------------------------------------------------------

bool Widget::onTouchBegan(Touch* touch, Event*) {
    touchBeganPosition_ = touch->getLocation();
    if (!isHittable(touchBeganPosition_)) {
        return false;
    }
    setHighlighted(true);
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*) {
    touchMovePosition_ = touch->getLocation();
    // Sliding off only drops the pressed look; the touch stays with the widget, so sliding back
    // restores it. Set before the callback, which therefore sees the current state.
    setHighlighted(hitTest(touchMovePosition_) && isClippingParentContainsPoint(touchMovePosition_));
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event*) {
    touchEndPosition_ = touch->getLocation();
    // Takes the verdict of the last began or move, as the end position is not hit-tested: press,
    // slide off, lift gives CANCELED; press, slide off, slide back, lift gives ENDED and a click.
    // Read before the next line clears it.
    bool onWidget = highlighted_;
    setHighlighted(false);
    // A widget disabled or hidden while pressed reports no click.
    if (onWidget && enabled_ && visible_ && isAncestorsVisible()) {
        releaseUpEvent();
    } else {
        cancelUpEvent();
    }
}

void Widget::onTouchCancelled(Touch* touch, Event*) {
    touchEndPosition_ = touch->getLocation();
    setHighlighted(false);
    cancelUpEvent();
}

void Widget::emitTouchEvent(TouchEventType type) {
    RefPtr<Widget> hold(this);
    if (touchCallback_) {
        TouchCallback callback = touchCallback_; // the callback may replace itself
        callback(this, type);
    }
}

void Widget::pushDownEvent() {
    emitTouchEvent(TouchEventType::BEGAN);
}

void Widget::moveEvent() {
    emitTouchEvent(TouchEventType::MOVED);
}

void Widget::releaseUpEvent() {
    // emitTouchEvent drops its own hold on return, so this one keeps clickCallback_ readable when
    // the ENDED callback released the widget.
    RefPtr<Widget> hold(this);
    emitTouchEvent(TouchEventType::ENDED);
    if (clickCallback_) {
        ClickCallback callback = clickCallback_;
        callback(this);
    }
}

void Widget::cancelUpEvent() {
    emitTouchEvent(TouchEventType::CANCELED);
}

} // namespace engine
