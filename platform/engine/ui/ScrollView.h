#pragma once

#include "engine/base/RefPtr.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/scene/Node.h"

#include <vector>

namespace engine {

class ScrollView;

/// Told about scrolling and zooming. Not retained by the view: the delegate (usually the layer that owns the
/// view) must outlive it or clear itself with `setDelegate(nullptr)`.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    /// The content offset changed (drag, deceleration, bounce, animation or a setter).
    virtual void scrollViewDidScroll(ScrollView*) {}
    /// The zoom scale changed.
    virtual void scrollViewDidZoom(ScrollView*) {}
};

/// A window of `viewSize` points onto a larger container node that the user drags around.
///
/// Geometry: the view's own content size is its view size and its anchor is (0, 0); the container is its child,
/// anchored bottom-left with the anchor ignored for positioning, and its position is the content offset. Offsets
/// run from `minContainerOffset` (content scrolled to its end: view size − container size × zoom) to
/// `maxContainerOffset` (0, 0). Content smaller than the view rests at the left edge horizontally and at the top
/// edge vertically. Only the axes of the direction scroll.
///
/// Touches: a one-by-one listener (swallowing by default) claims touches that begin inside the visible view
/// rectangle while the view and its ancestors are visible. A drag moves the content once the finger has moved more
/// than `MoveThreshold` points; on release the content decelerates, stepped once per frame by the scheduler (the
/// speed of the last move, times `DecelerationRate` per frame, until it falls to `StopSpeed` or less). With bounce
/// the content may be dragged past its edges and springs back (animated, `BounceDuration`); without bounce it stays
/// within them. Two fingers zoom between the minimum and maximum scale when those differ.
///
/// The touch handlers are virtual members, so a subclass can run its own logic first and then call these.
/// Children added to the view go into the container. The content is clipped to the view (stencil clip) unless
/// clipping is turned off. Engine thread only.
class ScrollView : public Node {
public:
    enum class Direction { NONE = -1, HORIZONTAL = 0, VERTICAL = 1, BOTH = 2 };

    /// Points a finger must travel before a touch counts as a drag.
    static constexpr float MoveThreshold = 7.0f;
    /// Speed kept from one frame to the next while decelerating.
    static constexpr float DecelerationRate = 0.95f;
    /// Points per frame at or below which deceleration stops.
    static constexpr float StopSpeed = 1.0f;
    /// Seconds of the animated spring back into bounds.
    static constexpr float BounceDuration = 0.15f;
    /// How far past an edge (fraction of the view size) decelerating content may travel before it springs back.
    static constexpr float BounceInsetRatio = 0.2f;

    /// Autoreleased. A view of 200 × 200 with an empty container.
    static ScrollView* create();
    /// Autoreleased. `container` (retained as a child; null: an empty node of the view's size) is the content.
    static ScrollView* create(const Size& viewSize, Node* container = nullptr);
    ~ScrollView() override;

    bool init() override;
    virtual bool initWithViewSize(const Size& viewSize, Node* container = nullptr);

    // --- geometry -----------------------------------------------------------------------------------------------
    void setViewSize(const Size& size);
    const Size& getViewSize() const { return viewSize_; }
    /// Replaces the content node (the old one is removed with cleanup). Null is ignored.
    void setContainer(Node* container);
    Node* getContainer() const { return container_.get(); }
    /// Sets the container's content size (what scrolls), as scroll views always have; the view keeps its own
    /// content size (the view size). Read it back with getContainerSize.
    void setContentSize(const Size& size) override;
    Size getContainerSize() const;

    void setDirection(Direction direction) { direction_ = direction; }
    Direction getDirection() const { return direction_; }
    void setBounceable(bool bounceable) { bounceable_ = bounceable; }
    bool isBounceable() const { return bounceable_; }
    void setClippingToBounds(bool clipping) { clippingToBounds_ = clipping; }
    bool isClippingToBounds() const { return clippingToBounds_; }

    // --- offsets ------------------------------------------------------------------------------------------------
    /// Moves the content to `offset` (the container's position). Without animation and without bounce the offset
    /// is kept within bounds; with bounce it is taken as given. Animated: over `BounceDuration`.
    void setContentOffset(const Vec2& offset, bool animated = false);
    /// Animates the offset to exactly `offset` over `duration` seconds (0: at once, unclamped); the delegate hears
    /// every frame of it. Replaces a running animation.
    void setContentOffsetInDuration(const Vec2& offset, float duration);
    Vec2 getContentOffset() const;
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;
    /// Stops deceleration and offset animation where they are.
    void stopScrolling();
    /// True while an offset animation runs.
    bool isAnimating() const { return animating_; }
    /// True while the content decelerates after a drag.
    bool isDecelerating() const;
    /// Brings an out-of-bounds offset back into bounds (animated or at once).
    void relocateContainer(bool animated);

    // --- zoom ---------------------------------------------------------------------------------------------------
    /// The container's scale, clamped to the min/max scale, keeping the point under the view's centre (or the
    /// pinch centre while pinching) in place.
    void setZoomScale(float scale);
    float getZoomScale() const;
    void setMinScale(float scale) { minScale_ = scale; }
    void setMaxScale(float scale) { maxScale_ = scale; }
    float getMinScale() const { return minScale_; }
    float getMaxScale() const { return maxScale_; }

    // --- touches ------------------------------------------------------------------------------------------------
    /// Not retained; see ScrollViewDelegate.
    void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }
    ScrollViewDelegate* getDelegate() const { return delegate_; }
    /// Off: touches are neither claimed nor followed; a touch in progress is dropped and the content springs
    /// back into bounds.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;
    EventListenerTouchOneByOne* getTouchListener() const { return listener_.get(); }
    /// A single finger is down on the view.
    bool isDragging() const { return dragging_; }
    /// The current touch moved beyond the threshold (so it is a drag, not a tap).
    bool isTouchMoved() const { return touchMoved_; }
    /// The visible view rectangle in world space (axis-aligned bounds of the view under its transform).
    Rect getViewRect() const;
    /// Whether `worldPoint` lies inside the visible view (the view's own rectangle, in its space).
    bool containsWorldPoint(const Vec2& worldPoint) const;
    /// Whether `node` (in this view's container) overlaps the visible view.
    bool isNodeVisible(const Node* node) const;

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    // --- node ---------------------------------------------------------------------------------------------------
    /// Every addChild form puts the child into the container (the view's only own child is the container).
    using Node::addChild;
    void addChild(Node* child, int localZOrder) override;
    void onEnter() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    ScrollView() = default;

    /// One step of the fling, run every frame after a drag ended with speed. Subclasses may replace it.
    virtual void deaccelerateScrolling(float dt);
    void startDeceleration();
    void stopDeceleration();
    /// Called after every change of the offset; tells the delegate. Subclasses extend it.
    virtual void onScrolled();
    /// `offset` within bounds on the scrolling axes.
    Vec2 clampOffset(const Vec2& offset) const;
    /// Sets the container position directly (no clamping) and reports the scroll.
    void moveContainerTo(const Vec2& offset);
    /// Forgets the touches in progress and springs back into bounds.
    void dropTouches();
    std::vector<RefPtr<Touch>>::iterator findTouch(const Touch* touch);

    /// A child; also held here so that a caller removing it from the view leaves no dangling pointer.
    RefPtr<Node> container_;
    Size viewSize_;
    Direction direction_ = Direction::BOTH;
    bool bounceable_ = true;
    bool clippingToBounds_ = true;
    bool touchEnabled_ = true;
    bool dragging_ = false;
    bool touchMoved_ = false;
    bool animating_ = false;
    /// Movement of the last drag step, points per frame: the fling speed.
    Vec2 scrollDistance_;
    /// Last touch point (view space) while dragging; the pinch centre while zooming.
    Vec2 touchPoint_;
    /// Distance between the two pinching fingers at the last step (0 when not pinching).
    float touchLength_ = 0.0f;
    float pinchStartScale_ = 1.0f;
    float minScale_ = 1.0f;
    float maxScale_ = 1.0f;
    std::vector<RefPtr<Touch>> touches_;
    RefPtr<EventListenerTouchOneByOne> listener_;
    ScrollViewDelegate* delegate_ = nullptr;

private:
    Vec2 touchInView(const Touch* touch) const;
};

} // namespace engine
