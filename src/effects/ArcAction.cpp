#include "effects/ArcAction.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <cmath>

using engine::Node;
using engine::Vec2;

namespace {

constexpr float kDefaultRadius = 100.0f;
constexpr float kFramesPerSecond = 60.0f;
constexpr double kTwoPi = 6.283185307179586;

} // namespace

ArcAction* ArcAction::runWithArc(Node* node, float duration, const Vec2& end) {
    auto* arc = new ArcAction();
    if (!arc->init() || !arc->initWithArc(node, duration, end)) {
        delete arc;
        return nullptr;
    }
    arc->autorelease();
    return arc;
}

bool ArcAction::initWithArc(Node* node, float duration, const Vec2& end) {
    if (!node) {
        engine::logWarning("[effects] arc move refused: no node to move");
        return false;
    }
    target_ = node;
    duration_ = duration;
    start_ = node->getPosition();
    end_ = end;
    node->addChild(this);
    startDoAction();
    return true;
}

void ArcAction::startDoAction() {
    radius_ = std::max(kDefaultRadius, distancess(start_, end_) / 2.0f);
    center_ = GetCenterPoint(start_, end_, radius_);
    const Vec2 rightmost(center_.x + radius_, center_.y);
    startAngle_ = getArcForCircleStartPos(rightmost, start_, radius_);
    const float endAngle = getArcForCircleStartPos(rightmost, end_, radius_);
    // No time to spread the steps over: the first frame ends the move on the end point.
    step_ = duration_ > 0.0f ? (endAngle - startAngle_) / (duration_ * kFramesPerSecond) : 0.0f;
    angle_ = startAngle_;
    elapsed_ = 0.0f;
    scheduleUpdate();
}

void ArcAction::update(float dt) {
    if (!target_) {
        return;
    }
    elapsed_ += dt;
    if (elapsed_ > duration_ || !(duration_ > 0.0f)) {
        target_->setPosition(end_);
        unscheduleUpdate();
        // Leaving the parent releases this driver, and the driver releases the node; keep both alive to return.
        engine::RefPtr<ArcAction> self(this);
        engine::RefPtr<Node> target = std::move(target_);
        removeFromParent();
        return;
    }
    angle_ += step_;
    const double x = static_cast<double>(center_.x) + static_cast<double>(radius_) * std::cos(double(angle_));
    const double y = static_cast<double>(center_.y) + static_cast<double>(radius_) * std::sin(double(angle_));
    target_->setPosition(Vec2(static_cast<float>(x), static_cast<float>(y)));
}

void ArcAction::cleanup() {
    Node::cleanup();
    // The node holds this driver as a child; letting go of it here breaks the cycle when the node goes away first.
    target_.reset();
}

float ArcAction::distancess(const Vec2& p1, const Vec2& p2) {
    const double dx = double(p1.x) - double(p2.x);
    const double dy = double(p1.y) - double(p2.y);
    return std::sqrt(static_cast<float>(dx * dx + dy * dy));
}

Vec2 ArcAction::GetCenterPoint(const Vec2& p1, const Vec2& p2, float r) {
    const Vec2 mid((p1.x + p2.x) / 2.0f, (p1.y + p2.y) / 2.0f);
    const float d = distancess(p1, mid);
    // A radius of exactly half the chord can round to a slightly negative square: the centre is then the midpoint.
    const float h = std::sqrt(std::max(0.0f, r * r - d * d));
    if (std::fabs(double(p2.y) - double(p1.y)) < 1e-6) {
        return Vec2(mid.x, mid.y + h);
    }
    const double theta = std::atan(-(double(p2.x) - double(p1.x)) / (double(p2.y) - double(p1.y)));
    return Vec2(static_cast<float>(mid.x + h * std::cos(theta)), static_cast<float>(mid.y + h * std::sin(theta)));
}

float ArcAction::getArc(const Vec2& p1, const Vec2& p2, float r) {
    if (!(r > 0.0f)) {
        return 0.0f;
    }
    const double ratio = std::min(1.0, double(distancess(p1, p2)) / (2.0 * r));
    return static_cast<float>(2.0 * std::asin(ratio));
}

float ArcAction::getAngle(const Vec2& p1, const Vec2& p2, float r) {
    return static_cast<float>(double(getArc(p1, p2, r)) * 180.0 / M_PI);
}

float ArcAction::getLengthForArc(const Vec2& p1, const Vec2& p2, float r) {
    return r > 0.0f ? r * getArc(p1, p2, r) : 0.0f;
}

float ArcAction::getArcForCircleStartPos(const Vec2& p0, const Vec2& p, float r) {
    const float arc = getArc(p0, p, r);
    return p0.y > p.y ? static_cast<float>(kTwoPi - arc) : arc;
}
