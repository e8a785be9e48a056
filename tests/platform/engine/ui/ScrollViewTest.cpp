/*
 * Runs scroll views in a headless scene and compares their content offset, state flags and
 * delegate counts with values worked out by hand. Offsets have y pointing up and run from view
 * size minus content size up to 0: a 100 point high view over 300 points of content shows the top
 * at -200 and the bottom at 0. Input goes through the fixture's injector, which moves the view
 * while the finger is down; stepping or advancing the headless clock then runs deceleration,
 * bounce and animation. Checks placed right after a drag therefore see the drag alone, and checks
 * after stepping see what follows the release.
 */
#include "UiTestScene.h"

#include "engine/ui/ScrollView.h"

#include <algorithm>

namespace ui_test {
namespace {

using engine::ScrollView;
using engine::Size;
using engine::Vec2;
using Direction = ScrollView::Direction;

// Counts callbacks so that tests can check that changes were reported, not just that the view
// ended in the right state.
struct CountingDelegate : engine::ScrollViewDelegate {
    void scrollViewDidScroll(ScrollView*) override { ++scrolls; }
    void scrollViewDidZoom(ScrollView*) override { ++zooms; }
    int scrolls = 0;
    int zooms = 0;
};

// With the 200 × 100 view most tests ask for, the view covers x 100 to 300 and y 100 to 200 in the
// scene. The touch points in the tests are chosen against that rectangle.
class ScrollViewTest : public UiTestScene {
public:
    /// A view of `view` points at (100, 100) over a container of `content` points.
    ScrollView* addView(const Size& view, const Size& content, Direction direction, bool bounce) {
        ScrollView* scroll = ScrollView::create(view);
        scroll->setContentSize(content);
        scroll->setDirection(direction);
        scroll->setBounceable(bounce);
        scroll->setPosition(100, 100);
        scene()->addChild(scroll);
        return scroll;
    }
};

// Without bounce a requested offset is clamped on the axes the direction allows, and the other
// axis passes through unchanged. For 400 × 300 content both axes run from -200 to 0, so a
// horizontal request of (-500, 50) gives (-200, 50). Content smaller than the view is pinned to
// the left and top: 50 points in a 100 point view rest at y = 100 - 50 = 50.
TEST_F(ScrollViewTest, OffsetsWithoutBounceStayWithinTheContent) {
    struct Case {
        const char* name;
        Direction direction;
        Size content;
        Vec2 requested;
        Vec2 expected;
    };
    const Case cases[] = {
        {"horizontal past the right end", Direction::HORIZONTAL, Size(400, 300), Vec2(-500, 50), Vec2(-200, 50)},
        {"horizontal past the left end", Direction::HORIZONTAL, Size(400, 300), Vec2(30, -10), Vec2(0, -10)},
        {"vertical past both ends", Direction::VERTICAL, Size(400, 300), Vec2(-500, -500), Vec2(-500, -200)},
        {"both axes", Direction::BOTH, Size(400, 300), Vec2(10, -300), Vec2(0, -200)},
        {"inside", Direction::BOTH, Size(400, 300), Vec2(-120, -80), Vec2(-120, -80)},
        {"small content rests left and top", Direction::BOTH, Size(100, 50), Vec2(-40, -40), Vec2(0, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollView* scroll = addView(Size(200, 100), c.content, c.direction, false);
        scroll->setContentOffset(c.requested);
        EXPECT_EQ(scroll->getContentOffset(), c.expected);
        scroll->removeFromParent();
    }
}

TEST_F(ScrollViewTest, DragPastAnEdgeSpringsBackOnlyWithBounce) {
    struct Case {
        bool bounce;
        float duringDrag;
    };
    // The drag has two effective steps of 20 points. With bounce they carry the offset from -200
    // to -240; without it the offset is held at the -200 limit.
    for (const Case& c : {Case{true, -240.0f}, Case{false, -200.0f}}) {
        SCOPED_TRACE(c.bounce ? "bounce" : "no bounce");
        ScrollView* scroll = addView(Size(200, 100), Size(200, 300), Direction::VERTICAL, c.bounce);
        scroll->setContentOffset(Vec2(0, -200)); // the top of the content
        // Finger down by 60 in three steps: the first only crosses the drag threshold.
        input().drag(Vec2(200, 190), Vec2(200, 130), 3);
        EXPECT_FLOAT_EQ(scroll->getContentOffset().y, c.duringDrag);

        // One second is enough for the spring back to finish, so the offset must be exactly at the
        // limit and no motion flag may remain set.
        headless().advance(1.0f);
        EXPECT_EQ(scroll->getContentOffset(), Vec2(0, -200));
        EXPECT_FALSE(scroll->isDecelerating());
        EXPECT_FALSE(scroll->isAnimating());
        EXPECT_FALSE(scroll->isDragging());
        // Removed so that the next pass does not have two views lying on the same spot and
        // competing for the same touches.
        scroll->removeFromParent();
    }
}

TEST_F(ScrollViewTest, FlingDeceleratesAndStops) {
    // 5000 points of content keep both edges out of reach: starting at -2000, the fling travels
    // under 400 points, so the slowdown measured here is pure deceleration with no bounce in it.
    ScrollView* scroll = addView(Size(200, 100), Size(200, 5000), Direction::VERTICAL, true);
    scroll->setContentOffset(Vec2(0, -2000));
    input().drag(Vec2(200, 110), Vec2(200, 190), 4); // 20 points per move
    const float released = scroll->getContentOffset().y;
    // Four moves of 20 points, the first spent on the drag threshold, leave 60 points of travel:
    // -2000 + 60 = -1940.
    EXPECT_FLOAT_EQ(released, -1940.0f);

    step();
    EXPECT_TRUE(scroll->isDecelerating());
    // The first frame after release moves by the full speed of the last finger move; the decay
    // shows from the second frame on.
    EXPECT_FLOAT_EQ(scroll->getContentOffset().y, released + 20.0f);
    float previousStep = 20.0f;
    float previous = scroll->getContentOffset().y;
    int frames = 1;
    // The frame limit turns a fling that never stops into a failed expectation instead of an
    // endless loop.
    while (scroll->isDecelerating() && frames < 500) {
        step();
        ++frames;
        float stepLength = scroll->getContentOffset().y - previous;
        EXPECT_GT(stepLength, 0.0f);
        EXPECT_LT(stepLength, previousStep);
        previousStep = stepLength;
        previous = scroll->getContentOffset().y;
    }
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_LT(frames, 100);
    // 20 points per frame decaying by 5 % per frame covers a little under 400 points.
    EXPECT_NEAR(scroll->getContentOffset().y - released, 380.0f, 5.0f);
    // Once stopped, the view must not creep: ten more frames leave the offset exactly where the
    // last decelerating frame put it.
    step(10);
    EXPECT_EQ(scroll->getContentOffset().y, previous);
}

TEST_F(ScrollViewTest, FlingIntoAnEdgeOvershootsOnlyWithBounce) {
    for (bool bounce : {true, false}) {
        SCOPED_TRACE(bounce ? "bounce" : "no bounce");
        ScrollView* scroll = addView(Size(200, 100), Size(200, 300), Direction::VERTICAL, bounce);
        scroll->setContentOffset(Vec2(0, -200));
        input().drag(Vec2(200, 110), Vec2(200, 190), 4); // to -140, then 20 points per frame up towards 0
        float highest = scroll->getContentOffset().y;
        // An unhindered fling at this speed covers about 380 points and just 140 remain to the
        // edge, so the edge is certain to be hit. The 120 frames also leave time for the return to
        // 0 when bouncing, which is why the highest offset is tracked per frame rather than read
        // at the end.
        for (int i = 0; i < 120; ++i) {
            step();
            highest = std::max(highest, scroll->getContentOffset().y);
            EXPECT_GE(scroll->getContentOffset().y, -200.0f);
        }
        EXPECT_EQ(highest > 0.0f, bounce);
        EXPECT_EQ(scroll->getContentOffset(), Vec2(0, 0));
        EXPECT_FALSE(scroll->isDecelerating());
        scroll->removeFromParent();
    }
}

TEST_F(ScrollViewTest, AnimatedOffsetReachesItsTargetExactly) {
    ScrollView* scroll = addView(Size(200, 100), Size(400, 300), Direction::BOTH, false);
    CountingDelegate delegate;
    scroll->setDelegate(&delegate);
    // The target lies inside the -200 to 0 range of both axes, so clamping does not alter it, and
    // its fractions would expose an animation that stops merely near the target.
    const Vec2 target(-123.4f, -56.7f);
    for (float duration : {0.5f, 0.25f, ScrollView::BounceDuration}) {
        SCOPED_TRACE(duration);
        scroll->setContentOffset(Vec2());
        // Reset after the jump back to the origin, so that a callback from that jump is not
        // counted as part of the animation.
        delegate.scrolls = 0;
        if (duration == ScrollView::BounceDuration) {
            scroll->setContentOffset(target, true);
        } else {
            scroll->setContentOffsetInDuration(target, duration);
        }
        EXPECT_TRUE(scroll->isAnimating());
        headless().advance(duration * 0.5f);
        EXPECT_NE(scroll->getContentOffset(), target);
        // Together with the half duration above this runs the clock to 1.5 times the duration,
        // well past the end of the animation.
        headless().advance(duration);
        EXPECT_EQ(scroll->getContentOffset(), target);
        EXPECT_FALSE(scroll->isAnimating());
        // Asks for callbacks on at least half the frames at 60 per second: 15 for the half second
        // run, 7 for the quarter second one.
        EXPECT_GE(delegate.scrolls, int(duration * 60.0f * 0.5f));
    }

    // Setting an offset directly ends a running animation where it was told.
    scroll->setContentOffsetInDuration(Vec2(), 1.0f);
    step(5);
    scroll->setContentOffset(Vec2(-10, -10));
    // Longer than the one second animation, so if it were still alive it would have carried the
    // offset to its own target, the origin.
    headless().advance(1.5f);
    EXPECT_EQ(scroll->getContentOffset(), Vec2(-10, -10));
    // The delegate is a local that dies with this function while the view stays in the fixture's
    // scene, so it is detached first.
    scroll->setDelegate(nullptr);
}

TEST_F(ScrollViewTest, ClaimsOnlyTouchesThatBeginInsideTheVisibleView) {
    addBackstop();
    // World rectangle of the view: (70, 60) to (270, 160).
    engine::Node* parent = engine::Node::create();
    // The parent's scale applies to the child's position and size: 50 + 2 × 10 = 70, 40 + 2 × 10 =
    // 60, and 100 × 50 becomes 200 × 100. A view that ignored its ancestors would fail the cases
    // below.
    parent->setPosition(50, 40);
    parent->setScale(2.0f);
    scene()->addChild(parent);
    ScrollView* scroll = ScrollView::create(Size(100, 50));
    scroll->setContentSize(Size(300, 300));
    scroll->setPosition(10, 10);
    parent->addChild(scroll);
    EXPECT_EQ(scroll->getViewRect(), engine::Rect(70, 60, 200, 100));

    struct Case {
        Vec2 point;
        bool claimed;
    };
    const Case cases[] = {{Vec2(71, 61), true},   {Vec2(269, 159), true},  {Vec2(170, 110), true},
                          {Vec2(69, 100), false}, {Vec2(150, 161), false}, {Vec2(300, 100), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        input().touchBegin(c.point);
        // Dragging is set as soon as a touch is claimed, before any movement, so it serves here as
        // the sign of a claim.
        EXPECT_EQ(scroll->isDragging(), c.claimed);
        input().touchEnd(c.point);
        // A claimed touch is swallowed and must not reach the backstop. Taking the count also
        // resets it, so the next case starts from zero.
        EXPECT_EQ(takeBackstopTouches(), c.claimed ? 0 : 1);
    }

    // Hidden ancestor, touches off, or not swallowing.
    parent->setVisible(false);
    input().tap(Vec2(170, 110));
    EXPECT_EQ(takeBackstopTouches(), 1);
    parent->setVisible(true);
    scroll->setTouchEnabled(false);
    input().tap(Vec2(170, 110));
    EXPECT_EQ(takeBackstopTouches(), 1);
    scroll->setTouchEnabled(true);
    // Without swallowing, the view still claims the touch but the backstop hears it too.
    scroll->setSwallowTouches(false);
    input().touchBegin(Vec2(170, 110));
    EXPECT_TRUE(scroll->isDragging());
    input().touchEnd(Vec2(170, 110));
    EXPECT_EQ(takeBackstopTouches(), 1);
}

TEST_F(ScrollViewTest, DragMovesOnlyAlongTheDirection) {
    struct Case {
        const char* name;
        Direction direction;
        Vec2 moved;
    };
    // The finger moves 60 points on both axes in three steps. The first step is lost to the
    // threshold, which leaves 40 points on the axes the direction allows.
    const Case cases[] = {{"horizontal", Direction::HORIZONTAL, Vec2(40, 0)},
                          {"vertical", Direction::VERTICAL, Vec2(0, 40)},
                          {"both", Direction::BOTH, Vec2(40, 40)},
                          {"none", Direction::NONE, Vec2(0, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollView* scroll = addView(Size(200, 100), Size(1000, 1000), c.direction, true);
        scroll->setContentOffset(Vec2(-400, -400));
        input().drag(Vec2(150, 120), Vec2(210, 180), 3);
        EXPECT_EQ(scroll->getContentOffset() - Vec2(-400, -400), c.moved);
        EXPECT_EQ(scroll->isTouchMoved(), false); // the touch is over
        scroll->removeFromParent();
    }
}

TEST_F(ScrollViewTest, SmallMovesAreNotADrag) {
    ScrollView* scroll = addView(Size(200, 100), Size(1000, 1000), Direction::BOTH, true);
    scroll->setContentOffset(Vec2(-400, -400));
    input().touchBegin(Vec2(150, 150));
    input().touchMove(Vec2(155, 153));
    EXPECT_FALSE(scroll->isTouchMoved());
    // Ten points from the start crosses the threshold that the previous move, just under six
    // points away, did not. The crossing move itself does not scroll, so the offset is still
    // unchanged at the end.
    input().touchMove(Vec2(160, 150));
    EXPECT_TRUE(scroll->isTouchMoved());
    input().touchEnd(Vec2(160, 150));
    EXPECT_EQ(scroll->getContentOffset(), Vec2(-400, -400));
}

// Notes the drag state on entry to the overridden handler, which shows whether the base class has
// already acted on the touch.
class RecordingScrollView : public ScrollView {
public:
    static RecordingScrollView* create(const Size& size) {
        auto* view = new RecordingScrollView();
        view->initWithViewSize(size);
        view->autorelease();
        return view;
    }
    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override {
        draggingBeforeBase = isDragging();
        // Counted before the base decides, so refused touches are included.
        ++began;
        return ScrollView::onTouchBegan(touch, event);
    }
    int began = 0;
    // Starts as true so that the false the test expects can come only from the handler having run.
    bool draggingBeforeBase = true;
};

TEST_F(ScrollViewTest, SubclassTouchHandlerRunsBeforeTheBase) {
    RecordingScrollView* scroll = RecordingScrollView::create(Size(200, 100));
    scroll->setPosition(100, 100);
    scene()->addChild(scroll);
    input().touchBegin(Vec2(150, 150));
    EXPECT_EQ(scroll->began, 1);
    EXPECT_FALSE(scroll->draggingBeforeBase);
    EXPECT_TRUE(scroll->isDragging());
    input().touchEnd(Vec2(150, 150));
    input().tap(Vec2(10, 10));
    EXPECT_EQ(scroll->began, 2); // asked, refused outside
}

TEST_F(ScrollViewTest, PinchZoomsWithinTheScaleLimits) {
    ScrollView* scroll = addView(Size(200, 100), Size(400, 300), Direction::BOTH, true);
    CountingDelegate delegate;
    scroll->setDelegate(&delegate);
    scroll->setMinScale(0.5f);
    scroll->setMaxScale(1.5f);
    scroll->setContentOffset(Vec2(-100, -100));
    input().touchBegin(Vec2(150, 150), 0);
    input().touchBegin(Vec2(170, 150), 1);
    input().touchMove(Vec2(180, 150), 1); // 20 → 30 apart
    // The scale follows the ratio of finger distances, 30 / 20 = 1.5, which lands right on the
    // maximum.
    EXPECT_FLOAT_EQ(scroll->getZoomScale(), 1.5f);
    input().touchMove(Vec2(155, 150), 1); // 5 apart: clamped at the minimum
    // A distance of 5 against the initial 20 would give 0.25, so the minimum of 0.5 takes over.
    EXPECT_FLOAT_EQ(scroll->getZoomScale(), 0.5f);
    EXPECT_EQ(delegate.zooms, 2);
    input().touchEnd(Vec2(155, 150), 1);
    input().touchEnd(Vec2(150, 150), 0);
    scroll->setDelegate(nullptr);
}

} // namespace
} // namespace ui_test
