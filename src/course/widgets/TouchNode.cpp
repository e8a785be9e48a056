/*
 * Fans the touches out to the tagged children and tracks whether the current one is still a tap.
 * Began sets the flag, a move can only clear it, and the end hands it to the children before
 * setting it again.
 */
#include "course/widgets/TouchNode.h"

#include "course/widgets/TouchNodeChild.h"
#include "engine/events/Touch.h"

TouchNode* TouchNode::create(bool parallax, int childKind) {
    auto* node = new TouchNode();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->parallax_ = parallax;
    node->childKind_ = childKind;
    node->autorelease();
    return node;
}

// Looks children up by tag instead of walking the child list: with three children tagged 1, 2 and
// 7, tag 3 finds nothing and 7 is never asked.
template <typename Visit> void TouchNode::forEachChild(Visit visit) {
    // Counted once: a child's handler that adds or removes children does not change this round.
    const int count = int(getChildrenCount());
    for (int tag = 1; tag <= count; ++tag) {
        if (auto* child = dynamic_cast<TouchNodeChild*>(getChildByTag(tag))) {
            visit(child);
        }
    }
}

void TouchNode::onTouchBegan(engine::Touch* touch, engine::Event* event) {
    forEachChild([&](TouchNodeChild* child) { child->touchBegan(touch, event); });
    isTap_ = true;
}

void TouchNode::onTouchMoved(engine::Touch* touch, engine::Event* event) {
    forEachChild([&](TouchNodeChild* child) { child->touchMoved(touch, event); });
    if (touch->getLocation().distance(touch->getStartLocation()) >= kTapDistance) {
        isTap_ = false;
    }
}

void TouchNode::onTouchEnded(engine::Touch* touch, engine::Event* event) {
    // Copied first, so each child gets the same verdict even if a handler changes the flag.
    const bool tap = isTap_;
    forEachChild([&](TouchNodeChild* child) { child->touchEnded(touch, event, tap); });
    isTap_ = true;
}

void TouchNode::onTouchCancelled(engine::Touch*, engine::Event*) {}

void TouchNode::addChild(engine::Node* child) {
    engine::Node::addChild(child);
}
