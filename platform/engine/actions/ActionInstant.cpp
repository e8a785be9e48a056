/*
 * Applies one-shot changes to a node: its visibility, its position or its removal from the parent.
 * A step sets done_ and calls update, which ignores its argument and does nothing without a
 * target; startWithTarget clears done_ for another run. Clones are fresh objects built by create
 * from the settings alone.
 */
#include "engine/actions/ActionInstant.h"

#include "engine/actions/ActionUtil.h"
#include "engine/scene/Node.h"

namespace engine {

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    // Without this reset a restarted action would report done before its step had run.
    done_ = false;
}

void ActionInstant::step(float) {
    // Marked done before the work: the work may stop or restart this action.
    done_ = true;
    update(1.0f);
}

Show* Show::create() {
    return detail::autoreleased(new Show());
}
void Show::update(float) {
    if (target_) {
        target_->setVisible(true);
    }
}
Show* Show::clone() const {
    return create();
}
ActionInstant* Show::reverse() const {
    return Hide::create();
}

Hide* Hide::create() {
    return detail::autoreleased(new Hide());
}
void Hide::update(float) {
    if (target_) {
        target_->setVisible(false);
    }
}
Hide* Hide::clone() const {
    return create();
}
ActionInstant* Hide::reverse() const {
    return Show::create();
}

ToggleVisibility* ToggleVisibility::create() {
    return detail::autoreleased(new ToggleVisibility());
}
void ToggleVisibility::update(float) {
    if (target_) {
        target_->setVisible(!target_->isVisible());
    }
}
ToggleVisibility* ToggleVisibility::clone() const {
    return create();
}
// Two flips restore the starting visibility, so the reverse is simply another toggle.
ToggleVisibility* ToggleVisibility::reverse() const {
    return create();
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
    return detail::autoreleased(new RemoveSelf(cleanup));
}
// Cleanup may stop this very action, so nothing here touches the target after the removal call.
void RemoveSelf::update(float) {
    if (target_) {
        target_->removeFromParentAndCleanup(cleanup_);
    }
}
RemoveSelf* RemoveSelf::clone() const {
    return create(cleanup_);
}

Place* Place::create(const Vec2& position) {
    return detail::autoreleased(new Place(position));
}
void Place::update(float) {
    if (target_) {
        target_->setPosition(position_);
    }
}
Place* Place::clone() const {
    return create(position_);
}

} // namespace engine
