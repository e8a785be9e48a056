#pragma once

#include "engine/scene/Node.h"

namespace engine {
class Event;
class Touch;
} // namespace engine

/// A container that hands the touches of the scroll view it sits in to its children and decides whether a touch
/// was a tap: one that never strayed `kTapDistance` points or more from where it began, even if it came back.
///
/// Children are reached by their tags 1 … n (n: the current number of children); a tag without a child, or a child
/// that is not a TouchNodeChild, is skipped. The node never moves its children. Engine thread only.
class TouchNode : public engine::Node {
public:
    /// Points from the start at which a touch stops being a tap.
    static constexpr float kTapDistance = 20.0f;
    /// Channel buttons: the one kind of child that occurs.
    static constexpr int kChannelButtons = 2;

    /// Autoreleased.
    static TouchNode* create(bool parallax, int childKind);

    bool isParallax() const { return parallax_; }
    int getChildKind() const { return childKind_; }
    bool isTap() const { return isTap_; }

    void onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);
    void onTouchCancelled(engine::Touch* touch, engine::Event* event);

    using engine::Node::addChild;
    void addChild(engine::Node* child) override;

protected:
    TouchNode() = default;

    template <typename Visit> void forEachChild(Visit visit);

    bool parallax_ = false;
    int childKind_ = kChannelButtons;
    bool isTap_ = true;
};
