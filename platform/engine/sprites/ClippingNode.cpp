/*
 * Draws a node's children through a clip shaped by a separate stencil node. The stencil is not in
 * the child list, so each lifecycle call is passed on to it by hand: after the base class on
 * entering, before it on exit and cleanup. visit brackets the stencil and then the children
 * between the renderer's clip commands.
 */
#include "engine/sprites/ClippingNode.h"

#include "engine/render/Renderer.h"

#include <algorithm>

namespace engine {

ClippingNode* ClippingNode::create() {
    return create(nullptr);
}

ClippingNode* ClippingNode::create(Node* stencil) {
    auto* node = new ClippingNode();
    node->init();
    node->setStencil(stencil);
    node->autorelease();
    return node;
}

ClippingNode::~ClippingNode() {
    // Others may hold references to the stencil, so it can outlive this node and must not be left
    // running.
    if (stencil_ && stencil_->isRunning()) {
        stencil_->onExit();
    }
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil_.get() == stencil) {
        return;
    }
    // The old stencil exits before the assignment, which may release its last reference. A new one
    // enters at once only if this node is running; otherwise onEnter does it later.
    if (stencil_ && running_) {
        stencil_->onExit();
    }
    stencil_ = stencil;
    if (stencil_ && running_) {
        stencil_->onEnter();
    }
}

void ClippingNode::setAlphaThreshold(float threshold) {
    alphaThreshold_ = std::clamp(threshold, 0.0f, 1.0f);
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (stencil_) {
        stencil_->onEnter();
    }
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (stencil_) {
        stencil_->onEnterTransitionDidFinish();
    }
}

void ClippingNode::onExitTransitionDidStart() {
    if (stencil_) {
        stencil_->onExitTransitionDidStart();
    }
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    if (stencil_) {
        stencil_->onExit();
    }
    Node::onExit();
}

void ClippingNode::cleanup() {
    if (stencil_) {
        stencil_->cleanup();
    }
    Node::cleanup();
}

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!visible_ || !stencil_ || renderer == nullptr) {
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    Renderer::ClipParams params;
    params.alphaThreshold = alphaThreshold_;
    params.inverted = inverted_;
    // The stencil is laid out in this node's space: the same world transform its children get.
    Mat4 world = parentTransform * getNodeToParentTransform();
    // The order carries the meaning: what is drawn before beginClipContent shapes the clip, and
    // what follows up to endClip is clipped by it.
    renderer->beginClip(globalZOrder_, params);
    // The dirty flag is added on every visit because parentFlags come from above and need not
    // reflect a move of this node itself.
    stencil_->visit(renderer, world, parentFlags | FlagsTransformDirty);
    renderer->beginClipContent();
    Node::visit(renderer, parentTransform, parentFlags);
    renderer->endClip();
}

} // namespace engine
