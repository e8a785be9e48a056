#pragma once

#include "engine/ui/ScrollView.h"

#include <functional>

/// A scroll view that reports its touches to callbacks before its own handling, and whose fling never shows the
/// content beyond its bounds (it is used without bounce).
///
/// The began, moved and ended callbacks hear only touches inside the view rectangle; the cancelled one hears every
/// cancellation, so an owner tracking a touch always learns that it is gone. Engine thread only.
class KwScrollView : public engine::ScrollView {
public:
    using TouchCall = std::function<void(engine::Touch*, engine::Event*)>;

    /// Autoreleased; null when the view cannot be initialised.
    static KwScrollView* create(const engine::Size& viewSize, engine::Node* container);

    /// Replaces all four callbacks (an empty one: none).
    void setTouchCall(const TouchCall& began, const TouchCall& moved, const TouchCall& ended,
                      const TouchCall& cancelled);
    /// Whether `touch` lies in (0, 0, view width, view height) in the view's own coordinates.
    bool isContain(const engine::Touch* touch) const;

    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void onTouchCancelled(engine::Touch* touch, engine::Event* event) override;

protected:
    KwScrollView() = default;

    void deaccelerateScrolling(float dt) override;

    TouchCall beganCall_;
    TouchCall movedCall_;
    TouchCall endedCall_;
    TouchCall cancelledCall_;
};
