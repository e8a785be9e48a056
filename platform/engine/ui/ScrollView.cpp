/*
 * Scrolls and zooms one container node inside a view rectangle that can clip it. The scroll offset
 * is simply the container's position: a one-finger drag moves it, a two-finger pinch changes the
 * container's scale, and lifting the finger after a drag starts a fling that runs on scheduled
 * ticks until it slows down or meets an edge. Offsets are set through setContentOffset, at once or
 * as an animated move, and the delegate is told of both. The touch list with dragging_,
 * touchMoved_ and touchLength_ tells a drag from a pinch, while animating_ marks a running move.
 * stopScrolling ends fling and animation alike.
 */
#include "engine/ui/ScrollView.h"

#include "engine/actions/CallFunc.h"
#include "engine/actions/MoveBy.h"
#include "engine/actions/Sequence.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/render/Renderer.h"
#include "engine/sprites/QuadGeometry.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The tag singles out the offset animation, so that stopping it leaves other actions on the
// container running.
constexpr int OffsetAnimationTag = 0x5c7011;
// Two keys keep the fling tick and the animation tick apart; unscheduling one does not end the
// other.
const char* const DecelerationKey = "ScrollView.decelerate";
const char* const AnimationKey = "ScrollView.animate";

// Walks up to the root because a hidden ancestor hides this node without changing its own flag.
bool isShownInTree(const Node* node) {
    for (; node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    return true;
}

} // namespace

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
    auto* view = new ScrollView();
    if (!view->initWithViewSize(viewSize, container)) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

ScrollView* ScrollView::create() {
    return create(Size(200, 200));
}

// A fling or animation tick and the finishing callback all capture `this`.
ScrollView::~ScrollView() {
    // The container may outlive the view (a caller holding it); its animation calls back into this view.
    if (container_) {
        container_->stopActionByTag(OffsetAnimationTag);
    }
}

bool ScrollView::init() {
    return initWithViewSize(Size(200, 200), nullptr);
}

bool ScrollView::initWithViewSize(const Size& viewSize, Node* container) {
    if (!Node::init()) {
        return false;
    }
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener_->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener_->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener_->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };

    Node* content = container;
    if (content == nullptr) {
        content = Node::create();
        content->setContentSize(viewSize);
    }
    // setContainer has no result of its own, so a container it refused, one that already has a
    // parent, shows only in container_ being unchanged. Creation then fails and create returns
    // null.
    setContainer(content);
    if (container_ != content) {
        return false;
    }
    setViewSize(viewSize);
    return true;
}

void ScrollView::onEnter() {
    Node::onEnter();
    // Registered here rather than at init so that a view removed with cleanup and added again still hears touches.
    if (!listener_->isRegistered()) {
        eventDispatcher_->addEventListenerWithSceneGraphPriority(listener_.get(), this);
    }
}

// --- geometry ---------------------------------------------------------------------------------------------------

void ScrollView::setViewSize(const Size& size) {
    viewSize_ = size;
    // Goes to Node directly, since this class's setContentSize resizes the container and not the
    // view.
    Node::setContentSize(size);
}

void ScrollView::setContainer(Node* container) {
    if (container == nullptr || container_ == container) {
        return;
    }
    if (container->getParent() != nullptr) {
        logWarning("[ui] ScrollView: the container already has a parent; remove it first");
        return;
    }
    // Comes before the swap, while container_ is still the node on which the animation runs.
    stopScrolling();
    if (container_) {
        Node::removeChild(container_.get(), true);
    }
    container_ = container;
    container_->setIgnoreAnchorPointForPosition(false);
    // With the anchor at the lower left, the container's position equals the offset of its
    // content, which the range calculation in minContainerOffset needs.
    container_->setAnchorPoint(Vec2(0, 0));
    // The Node version is needed here: ScrollView::addChild puts children into the container.
    Node::addChild(container_.get(), container_->getLocalZOrder());
}

void ScrollView::setContentSize(const Size& size) {
    if (container_) {
        container_->setContentSize(size);
    } else {
        Node::setContentSize(size);
    }
}

Size ScrollView::getContainerSize() const {
    return container_ ? container_->getContentSize() : Size();
}

void ScrollView::addChild(Node* child, int localZOrder) {
    // Children given by callers go into the container, so they scroll and zoom with it. The second
    // test keeps the container from being added to itself.
    if (container_ && container_ != child) {
        container_->addChild(child, localZOrder);
    } else {
        Node::addChild(child, localZOrder);
    }
}

// Takes the smallest upright box around all four corners, so for a rotated view it is larger than
// the view itself.
Rect ScrollView::getViewRect() const {
    Vec2 corners[4] = {convertToWorldSpace(Vec2(0, 0)), convertToWorldSpace(Vec2(viewSize_.width, 0)),
                       convertToWorldSpace(Vec2(0, viewSize_.height)),
                       convertToWorldSpace(Vec2(viewSize_.width, viewSize_.height))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& corner : corners) {
        minX = std::min(minX, corner.x);
        maxX = std::max(maxX, corner.x);
        minY = std::min(minY, corner.y);
        maxY = std::max(maxY, corner.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

bool ScrollView::containsWorldPoint(const Vec2& worldPoint) const {
    // Works in the view's own space, so unlike getViewRect it stays exact when the view is
    // rotated.
    return Rect(Vec2(), viewSize_).containsPoint(convertToNodeSpace(worldPoint));
}

// Compares rectangles only and does not look at visibility flags. A node without a parent counts
// as not visible.
bool ScrollView::isNodeVisible(const Node* node) const {
    if (node == nullptr || node->getParent() == nullptr) {
        return false;
    }
    Rect box = node->getBoundingBox();
    Vec2 a = node->getParent()->convertToWorldSpace(box.origin);
    Vec2 b = node->getParent()->convertToWorldSpace(Vec2(box.getMaxX(), box.getMaxY()));
    // An ancestor with negative scale can swap the two corners, hence the minimum and the absolute
    // differences.
    Rect world(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    return getViewRect().intersectsRect(world);
}

// --- offsets ----------------------------------------------------------------------------------------------------

Vec2 ScrollView::getContentOffset() const {
    return container_ ? container_->getPosition() : Vec2();
}

Vec2 ScrollView::maxContainerOffset() const {
    return Vec2(0, 0);
}

Vec2 ScrollView::minContainerOffset() const {
    if (!container_) {
        return Vec2();
    }
    const Size& size = container_->getContentSize();
    // The offset at which the far edge of the content meets the far edge of the view. A 200 wide
    // view over 500 wide content gives -300, and at scale 2 it gives -800.
    return Vec2(viewSize_.width - size.width * container_->getScaleX(),
                viewSize_.height - size.height * container_->getScaleY());
}

Vec2 ScrollView::clampOffset(const Vec2& offset) const {
    Vec2 low = minContainerOffset();
    Vec2 high = maxContainerOffset();
    Vec2 out = offset;
    // When the content is smaller than the view the bounds cross: the upper one wins horizontally (left edge)
    // and the lower one vertically (top edge).
    if (direction_ == Direction::HORIZONTAL || direction_ == Direction::BOTH) {
        // For a 200 wide view with 100 wide content the bounds are 100 and 0. An offset of 50 is
        // raised to 100 and then cut to 0; the vertical order below turns the same 50 into 0 and
        // then 100.
        out.x = std::min(std::max(offset.x, low.x), high.x);
    }
    if (direction_ == Direction::VERTICAL || direction_ == Direction::BOTH) {
        out.y = std::max(std::min(offset.y, high.y), low.y);
    }
    return out;
}

void ScrollView::moveContainerTo(const Vec2& offset) {
    if (!container_) {
        return;
    }
    container_->setPosition(offset);
    onScrolled();
}

void ScrollView::setContentOffset(const Vec2& offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, BounceDuration);
        return;
    }
    if (animating_) {
        // Stopping the action also keeps its finishing callback from running, so the tick and the
        // flag are cleared here by hand.
        container_->stopActionByTag(OffsetAnimationTag);
        unschedule(AnimationKey);
        animating_ = false;
    }
    // With bounce the offset may lie outside the range; the touch and fling code brings it back
    // through relocateContainer.
    moveContainerTo(bounceable_ ? offset : clampOffset(offset));
}

void ScrollView::setContentOffsetInDuration(const Vec2& offset, float duration) {
    if (!container_) {
        return;
    }
    setContentOffset(getContentOffset()); // ends a running animation where it is
    if (duration <= 0.0f) {
        moveContainerTo(offset);
        return;
    }
    auto* finish = CallFunc::create([this]() {
        // The state is cleared before the delegate is told. If the delegate starts a new animation
        // from that call, nothing afterwards resets its flag or removes its tick.
        animating_ = false;
        unschedule(AnimationKey);
        onScrolled();
    });
    Action* animation = Sequence::createWithTwoActions(MoveTo::create(duration, offset), finish);
    animation->setTag(OffsetAnimationTag);
    animating_ = true;
    container_->runAction(animation);
    // The action moves the container without passing through moveContainerTo, so this tick tells
    // the delegate about the movement.
    schedule([this](float) { onScrolled(); }, AnimationKey);
}

void ScrollView::stopScrolling() {
    stopDeceleration();
    if (animating_) {
        // Setting the present offset without animation takes the branch that ends the animation,
        // and the content stays where it has got to.
        setContentOffset(getContentOffset());
    }
}

void ScrollView::relocateContainer(bool animated) {
    Vec2 target = clampOffset(getContentOffset());
    // Content already in range starts no animation and causes no delegate call.
    if (!(target == getContentOffset())) {
        setContentOffset(target, animated);
    }
}

// --- deceleration -----------------------------------------------------------------------------------------------

bool ScrollView::isDecelerating() const {
    return isScheduled(DecelerationKey);
}

void ScrollView::startDeceleration() {
    schedule([this](float dt) { deaccelerateScrolling(dt); }, DecelerationKey);
}

void ScrollView::stopDeceleration() {
    unschedule(DecelerationKey);
}

void ScrollView::deaccelerateScrolling(float) {
    // A finger that holds the content takes precedence over the fling.
    if (dragging_) {
        stopDeceleration();
        return;
    }
    // scrollDistance_ is a distance per tick, starting with the last drag step. The time argument
    // is not used, and each tick shortens the step by DecelerationRate.
    setContentOffset(getContentOffset() + scrollDistance_);
    scrollDistance_ = scrollDistance_ * DecelerationRate;

    // Content that reaches an edge stops on that axis; with bounce it may overshoot by a part of the view first,
    // then the whole fling ends and springs back.
    Vec2 inset = bounceable_ ? Vec2(viewSize_.width, viewSize_.height) * BounceInsetRatio : Vec2();
    // For a 200 wide view over 500 wide content the range is -300 to 0; with bounce it widens by
    // 200 times BounceInsetRatio at each end. Without bounce setContentOffset has clamped already,
    // so the position can equal an edge but not pass it.
    Vec2 low = minContainerOffset() - inset;
    Vec2 high = maxContainerOffset() + inset;
    Vec2 at = getContentOffset();
    bool bounce = false;
    auto checkAxis = [&](float position, float lowEdge, float highEdge, float& speed) {
        // Only speed that leads further out counts, so content beyond an edge and on its way back
        // is not stopped.
        bool outward = (position >= highEdge && speed > 0.0f) || (position <= lowEdge && speed < 0.0f);
        if (outward) {
            // With bounce, one axis at its limit ends the whole fling. Without it only that axis
            // stops, and the other runs on until it is slow.
            bounce = bounce || bounceable_;
            speed = 0.0f;
        }
    };
    if (direction_ == Direction::HORIZONTAL || direction_ == Direction::BOTH) {
        checkAxis(at.x, low.x, high.x, scrollDistance_.x);
    }
    if (direction_ == Direction::VERTICAL || direction_ == Direction::BOTH) {
        checkAxis(at.y, low.y, high.y, scrollDistance_.y);
    }
    bool slow = std::fabs(scrollDistance_.x) <= StopSpeed && std::fabs(scrollDistance_.y) <= StopSpeed;
    if (bounce || slow) {
        stopDeceleration();
        // Springs back from an overshoot; it does nothing if the content came to rest within the
        // range.
        relocateContainer(true);
    }
}

void ScrollView::onScrolled() {
    if (delegate_) {
        delegate_->scrollViewDidScroll(this);
    }
}

// --- zoom -------------------------------------------------------------------------------------------------------

float ScrollView::getZoomScale() const {
    return container_ ? container_->getScale() : 1.0f;
}

void ScrollView::setZoomScale(float scale) {
    if (!container_) {
        return;
    }
    // If the two limits cross, the minimum wins.
    scale = std::max(minScale_, std::min(maxScale_, scale));
    if (scale == container_->getScale()) {
        return;
    }
    // Keep the content point under the zoom centre where it is.
    Vec2 centre = touchLength_ > 0.0f ? touchPoint_ : Vec2(viewSize_.width * 0.5f, viewSize_.height * 0.5f);
    // Example for one axis: offset 0, centre 100, scale 1 to 2. The held point is 100 in the
    // content and lands at 200 after scaling, so the offset changes by 100 - 200 = -100 and the
    // point is back at 100.
    Vec2 held = container_->convertToNodeSpace(convertToWorldSpace(centre));
    container_->setScale(scale);
    Vec2 moved = convertToNodeSpace(container_->convertToWorldSpace(held));
    if (delegate_) {
        delegate_->scrollViewDidZoom(this);
    }
    setContentOffset(getContentOffset() + (centre - moved));
}

// --- touches ----------------------------------------------------------------------------------------------------

void ScrollView::setTouchEnabled(bool enabled) {
    touchEnabled_ = enabled;
    listener_->setEnabled(enabled);
    // The touches are let go at once, otherwise the list would stay filled and block later ones.
    // Events that still arrive for them find no entry and are ignored.
    if (!enabled && !touches_.empty()) {
        dropTouches();
    }
}

void ScrollView::setSwallowTouches(bool swallow) {
    listener_->setSwallowTouches(swallow);
}

bool ScrollView::isSwallowTouches() const {
    return listener_->isSwallowTouches();
}

void ScrollView::dropTouches() {
    touches_.clear();
    dragging_ = false;
    touchMoved_ = false;
    touchLength_ = 0.0f;
    // Without a fling, content pulled past an edge has to be sent back from here.
    relocateContainer(true);
}

std::vector<RefPtr<Touch>>::iterator ScrollView::findTouch(const Touch* touch) {
    return std::find_if(touches_.begin(), touches_.end(), [touch](const RefPtr<Touch>& t) { return t.get() == touch; });
}

Vec2 ScrollView::touchInView(const Touch* touch) const {
    return convertToNodeSpace(touch->getLocation());
}

bool ScrollView::onTouchBegan(Touch* touch, Event*) {
    if (!touchEnabled_ || !isShownInTree(this) || !container_) {
        return false;
    }
    // Once a drag has moved, a second finger is turned away, so a pinch can only grow out of a
    // finger that has stayed still. touchMoved_ therefore remains false during a pinch, and no
    // fling follows it.
    if (touches_.size() >= 2 || touchMoved_ || !containsWorldPoint(touch->getLocation())) {
        return false;
    }
    touches_.emplace_back(touch);
    if (touches_.size() == 1) {
        // A finger catches moving content.
        stopScrolling();
        touchPoint_ = touchInView(touch);
        touchMoved_ = false;
        dragging_ = true;
        // Clears the step of an earlier drag or fling, so that it cannot feed the next one.
        scrollDistance_ = Vec2();
        touchLength_ = 0.0f;
    } else {
        Vec2 a = touchInView(touches_[0].get());
        Vec2 b = touchInView(touches_[1].get());
        touchPoint_ = (a + b) * 0.5f;
        // The starting distance and scale are the fixed reference for the whole pinch.
        touchLength_ = a.distance(b);
        pinchStartScale_ = getZoomScale();
        // Stays false until all fingers are up: the one left over after a pinch does not go on to
        // drag.
        dragging_ = false;
    }
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event*) {
    auto found = findTouch(touch);
    if (!touchEnabled_ || found == touches_.end()) {
        return;
    }
    if (touches_.size() == 1 && dragging_) {
        Vec2 point = touchInView(touch);
        Vec2 move = point - touchPoint_;
        // Only movement along the scroll direction counts towards the threshold, so a sideways
        // slip on a vertical view does not start a drag.
        float distance = direction_ == Direction::HORIZONTAL ? move.x
                         : direction_ == Direction::VERTICAL ? move.y
                                                             : move.length();
        if (!touchMoved_ && std::fabs(distance) <= MoveThreshold) {
            return;
        }
        if (!touchMoved_) {
            move = Vec2(); // crossing the threshold does not make the content jump
        }
        // Updated before the test for the view bounds. Content stands still while the finger is
        // outside, and does not jump when it comes back.
        touchPoint_ = point;
        touchMoved_ = true;
        if (!containsWorldPoint(touch->getLocation())) {
            return;
        }
        if (direction_ == Direction::HORIZONTAL) {
            move.y = 0.0f;
        } else if (direction_ == Direction::VERTICAL) {
            move.x = 0.0f;
        } else if (direction_ == Direction::NONE) {
            move = Vec2();
        }
        // Remembered as the first step of a fling in case the finger lifts next.
        scrollDistance_ = move;
        setContentOffset(getContentOffset() + move);
    } else if (touches_.size() == 2 && !dragging_ && touchLength_ > 0.0f) {
        Vec2 a = touchInView(touches_[0].get());
        Vec2 b = touchInView(touches_[1].get());
        // Measured against the start of the pinch and not the previous event, so rounding does not
        // add up: fingers going from 100 to 150 apart at a starting scale of 1 give 1.5. The test
        // above keeps out a division by zero.
        setZoomScale(pinchStartScale_ * a.distance(b) / touchLength_);
    }
}

void ScrollView::onTouchEnded(Touch* touch, Event*) {
    auto found = findTouch(touch);
    if (found == touches_.end()) {
        return;
    }
    // Worked out before the touch is erased and the flags are reset, as it depends on both.
    bool fling = touches_.size() == 1 && touchMoved_;
    touches_.erase(found);
    if (!touches_.empty()) {
        return;
    }
    dragging_ = false;
    touchMoved_ = false;
    touchLength_ = 0.0f;
    if (fling) {
        startDeceleration();
    } else {
        // A tap or a pinch ends without speed, so the content only returns to its range if it has
        // left it.
        relocateContainer(true);
    }
}

// A cancelled drag does not fling; when the last finger is gone the content just goes back into
// range.
void ScrollView::onTouchCancelled(Touch* touch, Event*) {
    auto found = findTouch(touch);
    if (found == touches_.end()) {
        return;
    }
    touches_.erase(found);
    if (touches_.empty()) {
        dropTouches();
    }
}

// --- drawing ----------------------------------------------------------------------------------------------------

void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Without clipping the children are drawn as those of a plain node.
    if (!visible_ || !clippingToBounds_ || renderer == nullptr) {
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // The stencil is the view rectangle under the view's own world transform.
    Mat4 world = parentTransform * getNodeToParentTransform();
    Quad local;
    quads::setPositions(local, Rect(Vec2(), viewSize_));
    // The order matters: what is drawn between beginClip and beginClipContent forms the mask, and
    // what follows up to endClip is cut to it.
    renderer->beginClip(globalZOrder_, Renderer::ClipParams());
    Quad* shape = renderer->allocateQuads(globalZOrder_, nullptr,
                                          GLProgramState::getBuiltin(GLProgram::Builtin::PositionColor_noMVP),
                                          BlendFunc::ALPHA_PREMULTIPLIED, 1);
    // The corners are moved into world space here, to go with a program that applies no matrix of
    // its own. Turning or scaling the view thus shapes the mask as well.
    quads::transform(local, world, *shape);
    quads::setColor(*shape, Color4B(255, 255, 255, 255));
    renderer->beginClipContent();
    // Receives the parent's transform and not `world`, because the visit applies this node's own
    // transform itself.
    Node::visit(renderer, parentTransform, parentFlags);
    renderer->endClip();
}

} // namespace engine
