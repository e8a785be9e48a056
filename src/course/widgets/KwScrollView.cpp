/*
 * Passes each touch to the owner's callback first and then to the engine scroll view, whose answer
 * alone decides whether a touch is accepted. Began, moved and ended calls pass a hit test in the
 * view's own coordinates; cancellation skips it. A fling moves, slows and clamps the content step
 * by step until it is slow on both axes or a drag takes over.
 */
#include "course/widgets/KwScrollView.h"

#include "engine/events/Touch.h"

#include <cmath>

KwScrollView* KwScrollView::create(const engine::Size& viewSize, engine::Node* container) {
    auto* view = new KwScrollView();
    if (!view->initWithViewSize(viewSize, container)) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

void KwScrollView::setTouchCall(const TouchCall& began, const TouchCall& moved, const TouchCall& ended,
                                const TouchCall& cancelled) {
    beganCall_ = began;
    movedCall_ = moved;
    endedCall_ = ended;
    cancelledCall_ = cancelled;
}

bool KwScrollView::isContain(const engine::Touch* touch) const {
    const engine::Vec2 local = convertToNodeSpace(touch->getLocation());
    return engine::Rect(0.0f, 0.0f, viewSize_.width, viewSize_.height).containsPoint(local);
}

bool KwScrollView::onTouchBegan(engine::Touch* touch, engine::Event* event) {
    if (beganCall_ && isContain(touch)) {
        beganCall_(touch, event);
    }
    return ScrollView::onTouchBegan(touch, event);
}

void KwScrollView::onTouchMoved(engine::Touch* touch, engine::Event* event) {
    if (movedCall_ && isContain(touch)) {
        movedCall_(touch, event);
    }
    ScrollView::onTouchMoved(touch, event);
}

void KwScrollView::onTouchEnded(engine::Touch* touch, engine::Event* event) {
    // A release outside the rectangle reaches only the base class, so its own touch state is still
    // closed.
    if (endedCall_ && isContain(touch)) {
        endedCall_(touch, event);
    }
    ScrollView::onTouchEnded(touch, event);
}

void KwScrollView::onTouchCancelled(engine::Touch* touch, engine::Event* event) {
    if (cancelledCall_) {
        cancelledCall_(touch, event);
    }
    ScrollView::onTouchCancelled(touch, event);
}

void KwScrollView::deaccelerateScrolling(float) {
    if (dragging_) {
        stopDeceleration();
        return;
    }
    // This step uses the full distance; the damped one is for the next call.
    const engine::Vec2 next = getContentOffset() + scrollDistance_;
    scrollDistance_ = scrollDistance_ * DecelerationRate;
    setContentOffset(next);
    // Back inside at once, so no frame ever shows the content past an edge.
    relocateContainer(false);
    // Both axes must be slow, so a diagonal fling goes on while either one still exceeds
    // StopSpeed.
    if (std::fabs(scrollDistance_.x) <= StopSpeed && std::fabs(scrollDistance_.y) <= StopSpeed) {
        stopDeceleration();
        relocateContainer(true);
    }
}
