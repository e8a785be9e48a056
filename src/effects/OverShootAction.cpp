/*
 * Swings a node about a rest position along a fading sine, stepped by a driver that is a child of
 * that node. Each init attaches the driver, sets speed, shape or direction, and then starts the
 * swing; the move variant first lets an engine action carry the node to its target. Every frame
 * computes the offset afresh from the elapsed time, and the finish restores the rest position,
 * runs the callback and detaches the driver. The breathing pulse at the end is separate and uses
 * engine actions only.
 */
#include "effects/OverShootAction.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/MoveBy.h"
#include "engine/actions/Repeat.h"
#include "engine/actions/ScaleTo.h"
#include "engine/actions/Sequence.h"
#include "engine/base/Log.h"

#include <cmath>

using engine::Node;
using engine::Vec2;

namespace {

/// Below this share of the first swing's envelope the wobble is invisible and ends.
constexpr double kEndEnvelope = 0.01;
constexpr float kPulseUp = 1.05f;
constexpr float kPulseDown = 0.95f;
constexpr float kPulseHalfPeriod = 0.8f; // seconds

} // namespace

// Each init that returns false does so before the driver becomes a child, so the delete leaves no
// dangling child behind. A new init has to keep that order.
template <typename Init> OverShootAction* OverShootAction::build(Init initialise) {
    auto* driver = new OverShootAction();
    if (!driver->init() || !initialise(driver)) {
        delete driver;
        return nullptr;
    }
    driver->autorelease();
    return driver;
}

OverShootAction* OverShootAction::runActionWithDefault(Node* node, OverShoot_Direct_type type) {
    return build([&](OverShootAction* d) { return d->initWithDefault(node, type); });
}

OverShootAction* OverShootAction::runActionWithLeft(Node* node) {
    return runActionWithDefault(node, OverShoot_Left);
}

OverShootAction* OverShootAction::runActionWithRight(Node* node) {
    return runActionWithDefault(node, OverShoot_Right);
}

OverShootAction* OverShootAction::runActionWithUp(Node* node) {
    return runActionWithDefault(node, OverShoot_Up);
}

OverShootAction* OverShootAction::runActionWithDown(Node* node) {
    return runActionWithDefault(node, OverShoot_Down);
}

OverShootAction* OverShootAction::runActionWithAngle(Node* node, float degrees) {
    return build([&](OverShootAction* d) { return d->initWithAngle(node, degrees); });
}

OverShootAction* OverShootAction::create(Node* node, float amplitudeFactor, float frequency, float decay,
                                         OverShoot_Direct_type type) {
    return build([&](OverShootAction* d) { return d->initWithShape(node, amplitudeFactor, frequency, decay, type); });
}

OverShootAction* OverShootAction::runActionWithHorizontal(Node* node, float time, const Vec2& from, const Vec2& to) {
    return build([&](OverShootAction* d) { return d->initWithHorizontal(node, time, from, to); });
}

OverShootAction* OverShootAction::runActionWithMove(Node* node, float duration, const Vec2& target) {
    return build([&](OverShootAction* d) { return d->initWithMove(node, duration, target); });
}

bool OverShootAction::attach(Node* node) {
    if (!node) {
        engine::logWarning("[effects] overshoot refused: no node to move");
        return false;
    }
    // The defaults are written on every attach, so an init must set its own values after this
    // call, not before. From the next lines on, node and driver hold each other until finish or
    // cleanup.
    amplitudeFactor_ = kDefaultAmplitudeFactor;
    frequency_ = kDefaultFrequency;
    decay_ = kDefaultDecay;
    velocity_ = kDefaultVelocity;
    target_ = node;
    node->addChild(this);
    return true;
}

bool OverShootAction::initWithDefault(Node* node, OverShoot_Direct_type type) {
    if (!attach(node)) {
        return false;
    }
    direction_ = type;
    doOverShoot();
    return true;
}

bool OverShootAction::initWithAngle(Node* node, float degrees) {
    if (!attach(node)) {
        return false;
    }
    direction_ = OverShoot_Angle;
    angle_ = degrees;
    doOverShoot();
    return true;
}

bool OverShootAction::initWithShape(Node* node, float amplitudeFactor, float frequency, float decay,
                                    OverShoot_Direct_type type) {
    // A null node is left to attach, which logs it. The negated test also refuses NaN; with a
    // decay of 0 the envelope would stay at 1 and the swing would never end.
    if (node && !(decay > 0.0f)) {
        engine::logWarning("[effects] overshoot refused: decay %g never settles", double(decay));
        return false;
    }
    if (!attach(node)) {
        return false;
    }
    amplitudeFactor_ = amplitudeFactor;
    frequency_ = frequency;
    decay_ = decay;
    direction_ = type;
    doOverShoot();
    return true;
}

bool OverShootAction::initWithHorizontal(Node* node, float time, const Vec2& from, const Vec2& to) {
    if (!attach(node)) {
        return false;
    }
    setVelocityAndHorizontalDirect(time, from, to);
    doOverShoot();
    return true;
}

bool OverShootAction::initWithMove(Node* node, float duration, const Vec2& target) {
    if (!attach(node)) {
        return false;
    }
    // Taken before the move starts, because angle and speed describe the whole path: 300 points in
    // 0.5 s give 600 points per second. A duration of 0 gives speed 0, hence a swing without any
    // offset.
    const Vec2 from = node->getPosition();
    direction_ = OverShoot_Angle;
    angle_ = getAngle(from, target);
    velocity_ = duration > 0.0f ? from.distance(target) / duration : 0.0f;
    // The call holds this driver while the move runs, so the wobble starts even if nothing else keeps it.
    node->runAction(engine::Sequence::create(
        engine::MoveTo::create(duration, target),
        engine::CallFunc::create(this, static_cast<engine::SEL_CallFunc>(&OverShootAction::doOverShoot))));
    return true;
}

void OverShootAction::setVelocityAndHorizontalDirect(float time, const Vec2& from, const Vec2& to) {
    const float dx = from.x - to.x;
    const float dy = from.y - to.y;
    // The full distance sets the speed, though the swing is horizontal: (0, 0) to (30, 40) in 0.5
    // s gives 100, swinging right. Equal x values also count as right.
    velocity_ = time > 0.0f ? std::sqrt(dx * dx + dy * dy) / time : 0.0f;
    direction_ = to.x >= from.x ? OverShoot_Right : OverShoot_Left;
}

// Degrees counter-clockwise from the positive x axis. The arc cosine yields 0 to 180 and the sign
// of dy picks the half: a path straight down gives 90, turned into -90. Coinciding points return 0
// before the division by their distance.
float OverShootAction::getAngle(const Vec2& from, const Vec2& to) {
    const double dx = double(to.x) - double(from.x);
    const double dy = double(to.y) - double(from.y);
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0) {
        return 0.0f;
    }
    if (dy == 0.0 && dx < 0.0) {
        return 180.0f;
    }
    const double degrees = std::acos(dx / length) * 180.0 / M_PI;
    return static_cast<float>(dy < 0.0 ? -degrees : degrees);
}

void OverShootAction::doOverShoot() {
    // After a move this runs as the sequence's last step, and cleanup may have let go of the node
    // by then.
    if (!target_) {
        return;
    }
    // Read only now, so that after a move the swing centres on the point reached, not on the
    // start.
    rest_ = target_->getPosition();
    elapsed_ = 0.0f;
    scheduleUpdate();
}

void OverShootAction::update(float dt) {
    if (!target_) {
        return;
    }
    elapsed_ += dt;
    const float t = elapsed_;
    // The sine completes frequency_ full swings per second, while the growing envelope divides it.
    // With frequency 2 and decay 5, at 0.125 s the sine is 1 and the envelope about 1.87, so the
    // offset is about 0.54 of velocity times amplitude factor.
    const float cycles = 2.0f * frequency_ * t;
    const double envelope = std::exp(double(decay_) * double(t));
    const auto d =
        static_cast<float>(double(velocity_) * double(amplitudeFactor_) * std::sin(M_PI * double(cycles)) / envelope);
    // Offsets are added to rest_, not to the current position, so rounding does not build up. The
    // four straight directions write one coordinate only; the angle writes both.
    switch (direction_) {
    case OverShoot_Left:
        target_->setPositionX(rest_.x - d);
        break;
    case OverShoot_Right:
        target_->setPositionX(rest_.x + d);
        break;
    case OverShoot_Up:
        target_->setPositionY(rest_.y + d);
        break;
    case OverShoot_Down:
        target_->setPositionY(rest_.y - d);
        break;
    case OverShoot_Angle: {
        const double a = double(angle_) * M_PI / 180.0;
        target_->setPosition(
            Vec2(static_cast<float>(rest_.x + std::cos(a) * d), static_cast<float>(rest_.y + std::sin(a) * d)));
        break;
    }
    }
    // Depends on decay and time alone: the envelope has to pass 100, which takes about 4.6 / decay
    // seconds, or 0.92 s for a decay of 5.
    if (1.0 / envelope < kEndEnvelope) {
        finish();
    }
}

void OverShootAction::finish() {
    // Leaving the parent releases this driver, and the driver the node: keep both until the end of this call.
    engine::RefPtr<OverShootAction> self(this);
    engine::RefPtr<Node> target = std::move(target_);
    // The last offset is rarely exactly zero, so the node is set on the rest point itself.
    target->setPosition(rest_);
    unscheduleUpdate();
    // By now the node is at rest and the update is stopped, but the driver is still attached.
    // Moving the callback out first means it runs at most once.
    if (callback_) {
        auto callback = std::move(callback_);
        callback_ = nullptr;
        callback();
    }
    removeFromParent();
}

// Without a target, a later update or the last step of a move returns at once, so the swing ends
// where it stands.
void OverShootAction::cleanup() {
    Node::cleanup();
    // The node holds this driver as a child; letting go of it here breaks the cycle when the node goes away first.
    target_.reset();
}

void OverShootAction::scaleActions(Node* node, bool /*flag*/) {
    if (!node) {
        return;
    }
    // The scale of this moment becomes the middle of the pulse: a node at 2.0 breathes between 1.9
    // and 2.1.
    const float s = node->getScale();
    // Clears every action on the node, not just an earlier pulse, so start other actions after
    // this call.
    node->stopAllActions();
    // Starting at the upper scale, where each 1.6 s round also ends, lets the loop repeat without
    // a jump.
    node->setScale(s * kPulseUp);
    auto* breathe =
        engine::Sequence::create(engine::EaseSineIn::create(engine::ScaleTo::create(kPulseHalfPeriod, s * kPulseDown)),
                                 engine::EaseSineIn::create(engine::ScaleTo::create(kPulseHalfPeriod, s * kPulseUp)));
    node->runAction(engine::RepeatForever::create(breathe));
}
