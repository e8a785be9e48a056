/*
 * Keeps a tree of drawable nodes and works out, for each visited node, where it is drawn and in
 * what order. Geometry setters and reordering just store values and raise dirty flags; visit later
 * sorts the children, multiplies the parent transform by the cached local one, and passes the
 * result and its flags down. Opacity and colour instead go down the tree at once, whenever a
 * setter or a change of parent alters them. Adding a child to a running node enters it at once,
 * and detaching runs exit, cleanup and unlinking in that order. Actions, timers and listeners live
 * in managers keyed by the node's address, so a node has to unregister before it is destroyed.
 */
#include "engine/scene/Node.h"

#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/Touch.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// One counter for the whole process: arrival numbers only need to grow, so that a later arrival sorts later.
unsigned nextOrderOfArrival = 1;

// Turns degrees into the radians that the trigonometric functions take: 90 degrees becomes about
// 1.5708.
constexpr float kRadiansPerDegree = 3.14159265358979323846f / 180.0f;

// Scales one 0..255 channel by another, with 255 as the neutral factor: multiplying by it returns
// the other value unchanged. The product is computed as int, so even 255 * 255 = 65025 fits before
// the division. The division truncates: 128 * 128 / 255 gives 64.
uint8_t multiplyChannel(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>(a * b / 255);
}

} // namespace

// Gives the creation reference to the autorelease mechanism, so a caller who wants to keep the
// node must retain it or add it to a parent. If init fails, that reference is released here and
// the caller gets null.
Node* Node::create() {
    auto* node = new Node();
    if (!node->init()) {
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

Node::Node() {
    Director* director = Director::getInstance();
    scheduler_ = director->getScheduler();
    actionManager_ = director->getActionManager();
    eventDispatcher_ = director->getEventDispatcher();
    // Held so a node that outlives a destroyed director can still unregister itself.
    scheduler_->retain();
    actionManager_->retain();
    eventDispatcher_->retain();
}

// Unlinks children instead of removing them: no onExit or cleanup is called on them from here.
// Their parent pointer is cleared before the release because a child that is also retained
// elsewhere lives on, and would otherwise point at a destroyed parent.
Node::~Node() {
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    children_.clear();
    if (userObject_) {
        userObject_->release();
    }
    if (glProgramState_) {
        glProgramState_->release();
    }
    // The managers key by raw pointer; nothing may point here after this.
    actionManager_->removeAllActionsFromTarget(this);
    scheduler_->unscheduleAllForTarget(this);
    eventDispatcher_->removeEventListenersForTarget(this);
    // The managers are let go last, since the unregistering calls above still need them.
    eventDispatcher_->release();
    actionManager_->release();
    scheduler_->release();
}

bool Node::init() {
    return true;
}

// --- hierarchy ----------------------------------------------------------------------------------------------------

namespace {

/// The children being walked, held for every walk in progress (walks nest: entering a node enters its children).
/// One stack instead of a copy per walk, so moving cells in and out of a scrolled table allocates nothing once
/// the stack has grown. Engine thread only, as the scene graph is; never destroyed, because nodes still go at exit
/// after the static destructors have run (singletons letting go of what they held).
std::vector<RefPtr<Node>>& walkStack() {
    static auto* stack = new std::vector<RefPtr<Node>>();
    return *stack;
}

} // namespace

// Appends a snapshot of the children to the shared stack and walks just that slice, from base to
// end. With three children at 0..2, entering the first one, which has two of its own, uses slots
// 3..4 and shrinks the stack back to 3 before the outer walk goes on. Children added by a callback
// are not part of the slice, so this walk does not call fn on them.
template <typename Fn> void Node::forEachChildSafely(Fn fn) {
    std::vector<RefPtr<Node>>& stack = walkStack();
    const size_t base = stack.size();
    stack.insert(stack.end(), children_.begin(), children_.end());
    const size_t end = stack.size();
    // By index: a nested walk may grow the stack and move its elements.
    for (size_t i = base; i < end; ++i) {
        Node* child = stack[i].get();
        // The snapshot may be out of date: an earlier callback can have removed this child or
        // moved it to another parent. The reference held by the stack keeps the pointer valid for
        // this test.
        if (child->parent_ == this) {
            fn(child);
        }
    }
    // Drops this walk's slice, last child first, and leaves the slices of outer walks below base
    // untouched.
    while (stack.size() > base) {
        // Released outside the stack: a node that goes with its last reference may walk its own children.
        RefPtr<Node> last = std::move(stack.back());
        stack.pop_back();
    }
}

// Climbs from this node to the root, so it answers whether `node` is this node or one of its
// ancestors, not the reverse.
bool Node::isAncestorOrSelf(const Node* node) const {
    for (const Node* n = this; n; n = n->parent_) {
        if (n == node) {
            return true;
        }
    }
    return false;
}

// Keeps the z the child already has. A null child is passed on with z 0, so that the next overload
// does the refusing and logging.
void Node::addChild(Node* child) {
    addChild(child, child ? child->localZOrder_ : 0);
}

// The other overloads end here. The child is fully linked and has its displayed colours before
// onEnter runs, so its callbacks can already rely on parent, z and opacity.
void Node::addChild(Node* child, int localZOrder) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!child) {
        logWarning("[scene] addChild: null child refused");
        return;
    }
    if (child->parent_) {
        logWarning("[scene] addChild: node '%s' already has a parent; remove it first", child->name_.c_str());
        return;
    }
    // The child has no parent at this point, so a cycle can arise only if it is this node or the
    // root of this node's tree. Such a loop would make every climb along the parent pointers, such
    // as getNodeToWorldTransform, run forever.
    if (isAncestorOrSelf(child)) {
        logWarning("[scene] addChild: node '%s' would become its own descendant", child->name_.c_str());
        return;
    }
    child->retain();
    children_.push_back(child);
    child->parent_ = this;
    child->localZOrder_ = localZOrder;
    child->orderOfArrival_ = nextOrderOfArrival++;
    child->transformUpdated_ = true; // its world transform now comes from a new parent
    reorderChildDirty_ = true;

    // A parent that does not cascade passes the neutral values, 255 and white, so the child shows
    // its own opacity and colour.
    child->updateDisplayedOpacity(cascadeOpacityEnabled_ ? displayedOpacity_ : 255);
    child->updateDisplayedColor(cascadeColorEnabled_ ? displayedColor_ : Color3B::WHITE);

    if (running_) {
        child->onEnter();
        // While this node's own transition is still under way, the child is not told here; this
        // node's onEnterTransitionDidFinish passes the notice on later.
        if (transitionFinished_ && child->parent_ == this) {
            child->onEnterTransitionDidFinish();
        }
    }
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (child) {
        // Set before the child is attached, because attaching may run onEnter, which can then
        // already read the tag.
        child->tag_ = tag;
    }
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child) {
        child->name_ = name;
    }
    addChild(child, localZOrder);
}

void Node::removeChild(Node* child, bool cleanup) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // Null, or a node that belongs to another parent, is ignored without a log line.
    if (child && child->parent_ == this) {
        detachChild(child, cleanup);
    }
}

// Shared by removeChild and removeAllChildrenWithCleanup. The exit and cleanup callbacks run while
// the child is still linked, so they can reach the parent and the scene. `keep` holds the child
// until the function returns, even if a callback or the release below drops the last other
// reference.
void Node::detachChild(Node* child, bool cleanup) {
    RefPtr<Node> keep(child);
    if (running_ && child->running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) {
        child->cleanup();
    }
    // The child's onExit may already have removed it (or moved it elsewhere).
    auto it = std::find(children_.begin(), children_.end(), child);
    // A nested removal has already released the reference this list held; going on would release
    // it a second time.
    if (it == children_.end()) {
        return;
    }
    children_.erase(it);
    child->parent_ = nullptr;
    // Without a parent nothing is multiplied in, so the displayed values go back to the node's
    // own.
    child->updateDisplayedOpacity(255);
    child->updateDisplayedColor(Color3B::WHITE);
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) {
        removeChild(child, cleanup);
    } else {
        logDebug("[scene] removeChildByTag: no child with tag %d", tag);
    }
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) {
        removeChild(child, cleanup);
    } else {
        logDebug("[scene] removeChildByName: no child named '%s'", name.c_str());
    }
}

void Node::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // Calls detachChild directly, so an override of removeChild does not see these removals.
    // Children added by callbacks during the walk stay.
    forEachChildSafely([this, cleanup](Node* child) { detachChild(child, cleanup); });
}

void Node::removeFromParent() {
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) {
        // Goes through the parent's virtual removeChild, so overrides there take part. This node
        // may be destroyed when the call returns, if the parent held the last reference.
        parent_->removeChild(this, cleanup);
    }
}

// Gives the child a new arrival number even when z stays the same, which moves it behind its
// equals in the order. With A and B both at z 0 and arrivals 1 and 2, reordering A to 0 gives it a
// later number, so A is now drawn after B. The list itself changes at the next sortAllChildren.
void Node::reorderChild(Node* child, int localZOrder) {
    if (!child || child->parent_ != this) {
        logWarning("[scene] reorderChild: not a child of this node");
        return;
    }
    child->localZOrder_ = localZOrder;
    child->orderOfArrival_ = nextOrderOfArrival++;
    reorderChildDirty_ = true;
}

// Sorts the list in place, so the order seen through getChildren changes here and not when z is
// set. Pairs of (z, arrival) such as (1,5), (0,7), (0,6) end up as (0,6), (0,7), (1,5).
void Node::sortAllChildren() {
    if (!reorderChildDirty_) {
        return;
    }
    // Arrival numbers are unique, so (z, arrival) is a total order and equal z keeps arrival order.
    std::sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        return a->localZOrder_ != b->localZOrder_ ? a->localZOrder_ < b->localZOrder_
                                                  : a->orderOfArrival_ < b->orderOfArrival_;
    });
    reorderChildDirty_ = false;
}

// Looks at direct children only, in their current list order. Children that were never given a tag
// carry InvalidTag, so a search for that value finds the first of them.
Node* Node::getChildByTag(int tag) const {
    auto it = std::find_if(children_.begin(), children_.end(), [tag](const Node* c) { return c->tag_ == tag; });
    return it == children_.end() ? nullptr : *it;
}

Node* Node::getChildByName(const std::string& name) const {
    // Unnamed nodes have an empty name, so without this test an empty search would return the
    // first unnamed child.
    if (name.empty()) {
        return nullptr;
    }
    auto it = std::find_if(children_.begin(), children_.end(), [&name](const Node* c) { return c->name_ == name; });
    return it == children_.end() ? nullptr : *it;
}

Scene* Node::getScene() const {
    // The climb starts at the node itself, so a scene returns itself.
    for (const Node* n = this; n; n = n->parent_) {
        if (auto* scene = dynamic_cast<const Scene*>(n)) {
            return const_cast<Scene*>(scene);
        }
    }
    return nullptr;
}

void Node::setLocalZOrder(int z) {
    // Returning early keeps the arrival number: setting the same z again does not move the node
    // past its equals, while calling reorderChild directly does.
    if (z == localZOrder_) {
        return;
    }
    if (parent_) {
        parent_->reorderChild(this, z);
    } else {
        localZOrder_ = z;
    }
}

void Node::setGlobalZOrder(float z) {
    globalZOrder_ = z;
}

void Node::setUserObject(Ref* object) {
    // The new object is retained before the old one is released. If both are the same and this
    // node holds the last reference, the opposite order would destroy the object before it is
    // stored again.
    if (object) {
        object->retain();
    }
    if (userObject_) {
        userObject_->release();
    }
    userObject_ = object;
}

void Node::setGLProgramState(GLProgramState* state) {
    // Same retain-first order as in setUserObject. The state is stored on this node alone and not
    // handed to its children.
    if (state) {
        state->retain();
    }
    if (glProgramState_) {
        glProgramState_->release();
    }
    glProgramState_ = state;
}

// --- geometry -----------------------------------------------------------------------------------------------------

void Node::setPosition(const Vec2& position) {
    position_ = position;
    setTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchor) {
    anchorPoint_ = anchor;
    setTransformDirty();
}

Vec2 Node::getAnchorPointInPoints() const {
    // An anchor of (0.5, 0.5) on a 200 x 100 node gives (100, 50).
    return Vec2(anchorPoint_.x * contentSize_.width, anchorPoint_.y * contentSize_.height);
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    ignoreAnchorPointForPosition_ = ignore;
    setTransformDirty();
}

void Node::setContentSize(const Size& size) {
    contentSize_ = size;
    setTransformDirty();
}

void Node::setScale(float scale) {
    setScale(scale, scale);
}

void Node::setScale(float scaleX, float scaleY) {
    scaleX_ = scaleX;
    scaleY_ = scaleY;
    setTransformDirty();
}

void Node::setScaleX(float scaleX) {
    setScale(scaleX, scaleY_);
}
void Node::setScaleY(float scaleY) {
    setScale(scaleX_, scaleY);
}

void Node::setRotation(float degrees) {
    rotation_ = degrees;
    setTransformDirty();
}

void Node::setSkewX(float degrees) {
    skewX_ = degrees;
    setTransformDirty();
}

void Node::setSkewY(float degrees) {
    skewY_ = degrees;
    setTransformDirty();
}

void Node::setVisible(bool visible) {
    visible_ = visible;
}

// Two flags, because they are cleared at different times: getNodeToParentTransform clears the
// first when it rebuilds the matrix, visit clears the second. With a single flag, reading the
// transform between two frames would hide the change from the next visit.
void Node::setTransformDirty() {
    transformDirty_ = true;
    transformUpdated_ = true;
}

// --- colour -------------------------------------------------------------------------------------------------------

void Node::setOpacity(uint8_t opacity) {
    realOpacity_ = opacity;
    updateCascadeOpacity();
}

void Node::setColor(const Color3B& color) {
    realColor_ = color;
    updateCascadeColor();
}

void Node::updateCascadeOpacity() {
    // Uses the parent's displayed opacity, not its own one, so what was inherited from further up
    // is already included.
    updateDisplayedOpacity(parent_ && parent_->cascadeOpacityEnabled_ ? parent_->displayedOpacity_ : 255);
}

void Node::updateCascadeColor() {
    updateDisplayedColor(parent_ && parent_->cascadeColorEnabled_ ? parent_->displayedColor_ : Color3B::WHITE);
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    // A node of opacity 128 under a parent value of 128 shows 64; if it cascades, a child of
    // opacity 200 then gets 200 * 64 / 255 = 50.
    displayedOpacity_ = multiplyChannel(realOpacity_, parentOpacity);
    if (cascadeOpacityEnabled_) {
        for (Node* child : children_) {
            child->updateDisplayedOpacity(displayedOpacity_);
        }
    }
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    displayedColor_ =
        Color3B(multiplyChannel(realColor_.r, parentColor.r), multiplyChannel(realColor_.g, parentColor.g),
                multiplyChannel(realColor_.b, parentColor.b));
    // When this node does not cascade, its children's displayed colours do not depend on it, so
    // the descent can stop here.
    if (cascadeColorEnabled_) {
        for (Node* child : children_) {
            child->updateDisplayedColor(displayedColor_);
        }
    }
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (cascadeOpacityEnabled_ == enabled) {
        return;
    }
    cascadeOpacityEnabled_ = enabled;
    // Children either inherit this node's displayed opacity or go back to their own.
    for (Node* child : children_) {
        child->updateDisplayedOpacity(enabled ? displayedOpacity_ : 255);
    }
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (cascadeColorEnabled_ == enabled) {
        return;
    }
    cascadeColorEnabled_ = enabled;
    for (Node* child : children_) {
        child->updateDisplayedColor(enabled ? displayedColor_ : Color3B::WHITE);
    }
}

// --- transforms ---------------------------------------------------------------------------------------------------

const Mat4& Node::getNodeToParentTransform() const {
    if (!transformDirty_) {
        return transform_;
    }
    // Local point p -> position + R * S * K * (p - anchor), with rotation clockwise on screen. When the anchor is
    // ignored for positioning, the position names the bottom-left corner, so the pivot moves by the anchor.
    const Vec2 anchor = getAnchorPointInPoints();
    Vec2 origin = position_;
    // For a 200 x 100 node with anchor (0.5, 0.5) at position (10, 20), the pivot moves to (110,
    // 70). Without rotation, scale or skew, the translation below then takes (100, 50) off again
    // and the bottom-left corner lands on (10, 20).
    if (ignoreAnchorPointForPosition_) {
        origin += anchor;
    }
    const float radians = rotation_ * kRadiansPerDegree;
    // The negated sine in the first column makes positive angles clockwise with y pointing up: at
    // 90 degrees the local x axis (1, 0) maps to (0, -1), straight down.
    const float cosR = std::cos(radians), sinR = std::sin(radians);
    // R*S: columns (cos*sx, -sin*sx) and (sin*sy, cos*sy).
    AffineTransform rs{cosR * scaleX_, -sinR * scaleX_, sinR * scaleY_, cosR * scaleY_, 0.0f, 0.0f};
    AffineTransform t = rs;
    // Skew acts on the point before scale and rotation. With a skewX of 45 degrees the tangent is
    // 1, so (0, 1) becomes (1, 1) and the top leans right. Unskewed nodes skip the tangents and
    // the extra product.
    if (skewX_ != 0.0f || skewY_ != 0.0f) {
        AffineTransform skew{
            1.0f, std::tan(skewY_ * kRadiansPerDegree), std::tan(skewX_ * kRadiansPerDegree), 1.0f, 0.0f, 0.0f};
        t = rs.concat(skew);
    }
    // The matrix has no translation yet, so this is just the turned and scaled offset from the
    // pivot back to the local origin. Adding `origin` makes the anchor land exactly there.
    Vec2 shifted = t.apply(-anchor);
    t.tx = origin.x + shifted.x;
    t.ty = origin.y + shifted.y;
    transform_ = Mat4::fromAffine(t);
    transformDirty_ = false;
    return transform_;
}

AffineTransform Node::getNodeToParentAffineTransform() const {
    return getNodeToParentTransform().toAffine();
}

Mat4 Node::getParentToNodeTransform() const {
    return getNodeToParentTransform().inverse();
}

Mat4 Node::getNodeToWorldTransform() const {
    // Built from the local transforms on the way up instead of from modelViewTransform_, so it is
    // right before the first visit and after changes made since the last one. Each parent is
    // multiplied on the left, so the innermost transform applies first.
    Mat4 t = getNodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) {
        t = p->getNodeToParentTransform() * t;
    }
    return t;
}

AffineTransform Node::getNodeToWorldAffineTransform() const {
    return getNodeToWorldTransform().toAffine();
}

Mat4 Node::getWorldToNodeTransform() const {
    // An inverse exists only while no scale along the chain is zero, as a zero scale flattens the
    // plane.
    return getNodeToWorldTransform().inverse();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().transformPoint(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().transformPoint(nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // On a 200 x 100 node with a centred anchor, node-space point (120, 50) becomes (20, 0), and
    // the anchor itself becomes (0, 0).
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    return touch ? convertToNodeSpace(touch->getLocation()) : Vec2();
}

Vec2 Node::convertTouchToNodeSpaceAR(const Touch* touch) const {
    return touch ? convertToNodeSpaceAR(touch->getLocation()) : Vec2();
}

Rect Node::getBoundingBox() const {
    // Covers the node's own content size only; children that reach beyond it are not counted.
    return getNodeToParentAffineTransform().applyRect(Rect(0.0f, 0.0f, contentSize_.width, contentSize_.height));
}

// --- lifecycle ----------------------------------------------------------------------------------------------------

void Node::onEnter() {
    if (running_) {
        return;
    }
    transitionFinished_ = false;
    // Set before the children are walked, so that a child added by a callback is entered at once
    // by addChild. If a callback removes a sibling and adds it back, the walk finds it already
    // running and does not enter it twice.
    running_ = true;
    resume();
    forEachChildSafely([](Node* child) {
        if (!child->running_) {
            child->onEnter();
        }
    });
}

void Node::onEnterTransitionDidFinish() {
    // Set before the walk, so a child that a callback adds to this running node gets both enter
    // notices from addChild.
    transitionFinished_ = true;
    forEachChildSafely([](Node* child) { child->onEnterTransitionDidFinish(); });
}

void Node::onExitTransitionDidStart() {
    forEachChildSafely([](Node* child) { child->onExitTransitionDidStart(); });
}

void Node::onExit() {
    if (!running_) {
        return;
    }
    // Children leave while this node still counts as running. If one of their callbacks removes a
    // sibling, detachChild therefore still sends that sibling its exit calls.
    forEachChildSafely([](Node* child) {
        if (child->running_) {
            child->onExit();
        }
    });
    pause();
    running_ = false;
    transitionFinished_ = false;
}

// Does not depend on the node running, and leaves the children attached. After it, a node that is
// to be used again needs its actions, timers and listeners set up anew. Removal without cleanup
// leaves them registered, paused by onExit.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    eventDispatcher_->removeEventListenersForTarget(this);
    forEachChildSafely([](Node* child) { child->cleanup(); });
}

void Node::pause() {
    // Leaves running_ and visible_ alone, so a paused node is still visited and drawn.
    scheduler_->pauseTarget(this);
    actionManager_->pauseTarget(this);
    eventDispatcher_->pauseEventListenersForTarget(this);
}

void Node::resume() {
    scheduler_->resumeTarget(this);
    actionManager_->resumeTarget(this);
    eventDispatcher_->resumeEventListenersForTarget(this);
}

// --- actions ------------------------------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) {
        logWarning("[scene] runAction: null action on node '%s'", name_.c_str());
        return nullptr;
    }
    // The scheduler remembers an explicit pause even before the node had anything to pause; follow it.
    actionManager_->addAction(action, this, !running_ || scheduler_->isTargetPaused(this));
    return action;
}

void Node::stopAllActions() {
    actionManager_->removeAllActionsFromTarget(this);
}
void Node::stopAction(Action* action) {
    // Passes no target, unlike the versions that go by tag: the action pointer alone says what to
    // stop.
    actionManager_->removeAction(action);
}
void Node::stopActionByTag(int tag) {
    actionManager_->removeActionByTag(tag, this);
}
void Node::stopAllActionsByTag(int tag) {
    actionManager_->removeAllActionsByTag(tag, this);
}
Action* Node::getActionByTag(int tag) const {
    return actionManager_->getActionByTag(tag, this);
}
size_t Node::getNumberOfRunningActions() const {
    return actionManager_->getNumberOfRunningActionsInTarget(this);
}

// --- scheduling ---------------------------------------------------------------------------------------------------

void Node::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority) {
    // Registered as paused while the node is not running; resume in onEnter starts it. The
    // callback holds a bare `this`, which is why cleanup and the destructor have to unschedule it.
    scheduler_->scheduleUpdate(this, priority, !running_, [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() {
    scheduler_->unscheduleUpdate(this);
}

void Node::update(float) {}

void Node::schedule(const std::function<void(float)>& callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    scheduler_->schedule(callback, this, interval, repeat, delay, !running_, key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, const std::string& key) {
    scheduler_->schedule(callback, this, interval, !running_, key);
}

void Node::schedule(const std::function<void(float)>& callback, const std::string& key) {
    schedule(callback, 0.0f, key);
}

void Node::scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key) {
    // A repeat of 0 means no further runs after the first, so the callback fires once, after
    // `delay`.
    scheduler_->schedule(callback, this, 0.0f, 0, delay, !running_, key);
}

void Node::unschedule(const std::string& key) {
    scheduler_->unschedule(key, this);
}

bool Node::isScheduled(const std::string& key) const {
    return scheduler_->isScheduled(key, this);
}

void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned repeat, float delay) {
    scheduler_->schedule(selector, this, interval, repeat, delay, !running_);
}

void Node::schedule(SEL_SCHEDULE selector, float interval) {
    // The shorter selector forms end up here: with only a selector given, the interval is 0, so it
    // runs every frame without end.
    schedule(selector, interval, Scheduler::RepeatForever, 0.0f);
}

void Node::schedule(SEL_SCHEDULE selector) {
    schedule(selector, 0.0f);
}

void Node::scheduleOnce(SEL_SCHEDULE selector, float delay) {
    schedule(selector, 0.0f, 0, delay);
}

void Node::unschedule(SEL_SCHEDULE selector) {
    scheduler_->unschedule(selector, this);
}

bool Node::isScheduled(SEL_SCHEDULE selector) const {
    return scheduler_->isScheduled(selector, this);
}

void Node::unscheduleAllCallbacks() {
    scheduler_->unscheduleAllForTarget(this);
}

// --- drawing ------------------------------------------------------------------------------------------------------

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Returns before transformUpdated_ is cleared, so a move made while the node is hidden is
    // still reported at its first visit after it is shown again.
    if (!visible_) {
        return;
    }
    // A parent's dirty bit is kept even if this node did not move, because its world transform
    // changed all the same.
    uint32_t flags = parentFlags | (transformUpdated_ ? FlagsTransformDirty : 0u);
    // Always recomputed: callers (render targets, clipping) may pass a different parent transform than last time.
    modelViewTransform_ = parentTransform * getNodeToParentTransform();
    transformUpdated_ = false;

    // Must come before the loops: the first one stops at the first child with z of 0 or more and
    // relies on the order. For z values -2, -1, 0, 3 it visits two children, then this node draws,
    // then the second loop goes on from index 2.
    sortAllChildren();
    size_t i = 0;
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i) {
        children_[i]->visit(renderer, modelViewTransform_, flags);
    }
    // Without a renderer only this node's drawing is left out; the children are still walked.
    if (renderer) {
        draw(renderer, modelViewTransform_, flags);
    }
    for (; i < children_.size(); ++i) {
        children_[i]->visit(renderer, modelViewTransform_, flags);
    }
}

void Node::draw(Renderer*, const Mat4&, uint32_t) {}

} // namespace engine
