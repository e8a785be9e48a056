/*
 * Runs a panel's pop as an action sequence on the panel itself, with scale and fade side by side
 * and a last step that calls back into this object. The object carries the node and the completion
 * from the factory call to that last step.
 */
#include "effects/CommonAction.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/FadeTo.h"
#include "engine/actions/ScaleTo.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/Spawn.h"
#include "engine/base/Log.h"

using engine::Node;

namespace {

// A share of the node's own scale, not an absolute one: a panel at 1.5 starts its opening at 0.45.
constexpr float kPoppedScale = 0.3f;
constexpr float kOpenSeconds = 0.25f;
constexpr float kCloseSeconds = 0.2f;

} // namespace

CommonAction* CommonAction::ClickOpen(Node* node, std::function<void()> done) {
    auto* action = new CommonAction();
    if (!action->initClickOpen(node, std::move(done))) {
        // Init fails only before an action refers to the object, so a plain delete is enough.
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

CommonAction* CommonAction::ClickClose(Node* node, std::function<void()> done) {
    auto* action = new CommonAction();
    if (!action->initClickClose(node, std::move(done))) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool CommonAction::keep(Node* node, std::function<void()> done, const char* what) {
    if (!node) {
        engine::logWarning("[effects] panel %s refused: no node", what);
        return false;
    }
    target_ = node;
    done_ = std::move(done);
    return true;
}

bool CommonAction::initClickOpen(Node* node, std::function<void()> done) {
    if (!keep(node, std::move(done), "open")) {
        return false;
    }
    node->setOpacity(0);
    // Read before the shrink because it is also the scale to return to: 0.8 drops to 0.24 and
    // grows back to 0.8.
    const float s = node->getScale();
    node->setScale(s * kPoppedScale);
    // The call retains this object, so the completion outlives the frame that created it.
    node->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::EaseQuarticOut::create(engine::ScaleTo::create(kOpenSeconds, s)),
                              engine::EaseQuarticOut::create(engine::FadeIn::create(kOpenSeconds))),
        engine::CallFunc::create(this, static_cast<engine::SEL_CallFunc>(&CommonAction::onDone))));
    return true;
}

bool CommonAction::initClickClose(Node* node, std::function<void()> done) {
    if (!keep(node, std::move(done), "close")) {
        return false;
    }
    const float s = node->getScale();
    // The node stays in its parent, small and transparent. Closed from 1.0 it is left at 0.3, and
    // reopening it without resetting the scale would take 0.3 as full size.
    node->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::EaseQuarticIn::create(engine::ScaleTo::create(kCloseSeconds, s * kPoppedScale)),
                              engine::EaseQuarticIn::create(engine::FadeOut::create(kCloseSeconds))),
        engine::CallFunc::create(this, static_cast<engine::SEL_CallFunc>(&CommonAction::onDone))));
    return true;
}

void CommonAction::onDone() {
    if (done_) {
        auto done = std::move(done_);
        // Emptied before the call, so the completion runs at most once.
        done_ = nullptr;
        done();
    }
}
