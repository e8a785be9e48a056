/*
 * Drives a horizontal scroll view through a headless director, with injected touches in place of a
 * finger, and checks which touches its callbacks hear and how a fling runs out. Stage builds a
 * view whose four callbacks write to one list, so the order of events can be compared as a whole.
 * The fling tests use a subclass that counts the deceleration steps and keeps the offset after
 * each. A fling moves on only when the test steps frames, so these tests drive the frames
 * themselves once the drag is over.
 */
#include "course/widgets/KwScrollView.h"

#include "support/HeadlessDirector.h"
#include "support/InputInjector.h"

#include "engine/events/Touch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using engine::Size;
using engine::Vec2;
using testing_support::HeadlessDirector;
using testing_support::InputInjector;

namespace {

// With the size below, the view covers x from 100 to 400 and y from 50 to 250. The points in the
// tables are chosen around these edges.
const Vec2 kViewOrigin(100.0f, 50.0f);
const Size kViewSize(300.0f, 200.0f);

// Holds the director for as long as the view is used. The callbacks capture this, so a Stage must
// stay where it was built and not be copied or moved.
struct Stage {
    // Must stay declared before input, which is built from it: members are initialised in
    // declaration order.
    HeadlessDirector headless;
    InputInjector input{headless};
    KwScrollView* view = nullptr;
    std::vector<std::string> heard;

    Stage() {
        engine::Node* container = engine::Node::create();
        // 600 points wider than the view and just as high, so there is only sideways travel.
        container->setContentSize(Size(900.0f, 200.0f));
        view = KwScrollView::create(kViewSize, container);
        view->setPosition(kViewOrigin);
        view->setDirection(engine::ScrollView::Direction::HORIZONTAL);
        view->setBounceable(false);
        view->setTouchCall([this](engine::Touch*, engine::Event*) { heard.push_back("began"); },
                           [this](engine::Touch*, engine::Event*) { heard.push_back("moved"); },
                           [this](engine::Touch*, engine::Event*) { heard.push_back("ended"); },
                           [this](engine::Touch*, engine::Event*) { heard.push_back("cancelled"); });
        headless.scene()->addChild(view);
    }
};

// Counts the fling's steps and checks every frame of it.
class CountingScrollView : public KwScrollView {
public:
    // Repeats the two-step creation here because the base class's create would build a plain
    // KwScrollView without the counting override.
    static CountingScrollView* create(const Size& viewSize, engine::Node* container) {
        auto* view = new CountingScrollView();
        view->initWithViewSize(viewSize, container);
        view->autorelease();
        return view;
    }
    int steps = 0;
    std::vector<Vec2> offsets;
    // Makes the protected per-frame speed readable, so a test can check where the fling stopped.
    Vec2 speed() const { return scrollDistance_; }

protected:
    // Records the offset after the base class has moved and limited the content, so the list holds
    // what each frame ends with and not a value in between.
    void deaccelerateScrolling(float dt) override {
        ++steps;
        KwScrollView::deaccelerateScrolling(dt);
        offsets.push_back(getContentOffset());
    }
};

} // namespace

// A null container is accepted too. The drag starts and ends inside the view, so began, moved and
// ended all come up with no callback set.
TEST(KwScrollViewTest, CreateStartsWithoutCallbacks) {
    HeadlessDirector headless;
    InputInjector input(headless);
    KwScrollView* view = KwScrollView::create(kViewSize, nullptr);
    ASSERT_NE(view, nullptr);
    view->setPosition(kViewOrigin);
    headless.scene()->addChild(view);
    input.drag(Vec2(200.0f, 100.0f), Vec2(150.0f, 100.0f)); // no callback to run, nothing to fail
    EXPECT_EQ(view->getViewSize(), kViewSize);
}

TEST(KwScrollViewTest, IsContainTable) {
    Stage stage;
    struct Case {
        Vec2 point;
        bool inside;
    };
    // The corner at the origin counts as inside. The far edges are tested one point to either
    // side, 399 and 401 across, 249 and 251 up, so the table does not fix what happens exactly on
    // them.
    const std::vector<Case> cases = {
        {Vec2(100.0f, 50.0f), true},   {Vec2(250.0f, 150.0f), true}, {Vec2(399.0f, 249.0f), true},
        {Vec2(99.0f, 100.0f), false},  {Vec2(250.0f, 49.0f), false}, {Vec2(401.0f, 100.0f), false},
        {Vec2(250.0f, 251.0f), false}, {Vec2(0.0f, 0.0f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        engine::Touch touch;
        touch.setTouchInfo(0, c.point);
        EXPECT_EQ(stage.view->isContain(&touch), c.inside);
    }
}

// The began, moved and ended callbacks hear touches inside the view only; the cancelled one hears them all.
TEST(KwScrollViewTest, CallbackTable) {
    struct Step {
        engine::TouchPhase phase;
        Vec2 point;
    };
    using P = engine::TouchPhase;
    const Vec2 in(200.0f, 150.0f);
    const Vec2 in2(180.0f, 150.0f);
    // Above the view's top edge at 250, while x stays within the view.
    const Vec2 out(200.0f, 300.0f);
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> heard;
    };
    // In the second row two moves are sent but only one is heard, since the second is already
    // outside, and so is the end. The last row stays silent even when the finger comes in, because
    // the view did not claim the touch at its start.
    const std::vector<Case> cases = {
        {"inside throughout", {{P::Began, in}, {P::Moved, in2}, {P::Ended, in2}}, {"began", "moved", "ended"}},
        {"ends outside", {{P::Began, in}, {P::Moved, in2}, {P::Moved, out}, {P::Ended, out}}, {"began", "moved"}},
        {"cancelled outside", {{P::Began, in}, {P::Moved, out}, {P::Cancelled, out}}, {"began", "cancelled"}},
        {"cancelled inside", {{P::Began, in}, {P::Cancelled, in}}, {"began", "cancelled"}},
        {"begins outside", {{P::Began, out}, {P::Moved, in}, {P::Ended, in}}, {}}, // never claimed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new stage for each row, so the list starts empty and no touch is carried over.
        Stage stage;
        for (const Step& s : c.steps) {
            switch (s.phase) {
            case P::Began:
                stage.input.touchBegin(s.point);
                break;
            case P::Moved:
                stage.input.touchMove(s.point);
                break;
            case P::Ended:
                stage.input.touchEnd(s.point);
                break;
            case P::Cancelled:
                stage.input.touchCancel(s.point);
                break;
            }
        }
        EXPECT_EQ(stage.heard, c.heard);
    }
}

// An owner handing over a touch that began outside: began stays silent, its cancellation is still reported.
TEST(KwScrollViewTest, TouchBegunOutsideReachesOnlyTheCancelledCallback) {
    Stage stage;
    engine::Touch touch;
    // The view starts at x 100, so 50 lies to its left.
    touch.setTouchInfo(3, Vec2(50.0f, 100.0f));
    // The handlers are called directly. Through the dispatcher, a touch refused here would not be
    // delivered again, and the cancelled handler could not be reached.
    EXPECT_FALSE(stage.view->onTouchBegan(&touch, nullptr));
    stage.view->onTouchMoved(&touch, nullptr);
    stage.view->onTouchCancelled(&touch, nullptr);
    EXPECT_EQ(stage.heard, (std::vector<std::string>{"cancelled"}));
}

// A fling without bounce stays within bounds on every frame and runs until the speed is 1 point or less, also
// when the content is held at an edge meanwhile.
TEST(KwScrollViewTest, FlingTable) {
    struct Case {
        const char* name;
        float startOffset;
        float dragBy; // five moves of dragBy / 5 each
        float finalOffset;
    };
    // Every move past the first is 10 points a frame: the fling starts at 10 and falls by 0.95 a frame.
    const float v0 = 10.0f;
    // Smallest number of frames after which the speed is 1 or less: log(0.1) / log(0.95) is about
    // 44.9, so 45. After 44 frames the speed is still about 1.05, after 45 about 0.99.
    const int steps = int(std::ceil(std::log(1.0f / v0) / std::log(0.95f)));
    float travel = 0.0f;
    for (int i = 0; i < steps; ++i) {
        // Frame i moves the content by the speed it starts with, so the first frame goes the full
        // 10 points. The 45 frames add up to about 180.
        travel += v0 * std::pow(0.95f, float(i));
    }
    // 300 - 900 = -600, the offset at which the content's right end meets the view's right edge.
    // The other limit is 0.
    const float minOffset = kViewSize.width - 900.0f;
    // The drag itself scrolls 40 points, as the first of its five moves scrolls nothing. The first
    // row thus ends near -100 - 40 - 180 = -320. The second would reach about -720 and is held at
    // -600, and the last two are held at 0.
    const std::vector<Case> cases = {
        {"mid content", -100.0f, -50.0f, -100.0f - 40.0f - travel},
        {"into the end", -500.0f, -50.0f, minOffset},
        {"into the start", -20.0f, 50.0f, 0.0f},
        {"at the start already", 0.0f, 50.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessDirector headless;
        InputInjector input(headless);
        engine::Node* container = engine::Node::create();
        container->setContentSize(Size(900.0f, 200.0f));
        CountingScrollView* view = CountingScrollView::create(kViewSize, container);
        view->setPosition(kViewOrigin);
        view->setDirection(engine::ScrollView::Direction::HORIZONTAL);
        view->setBounceable(false);
        headless.scene()->addChild(view);
        view->setContentOffset(Vec2(c.startOffset, 0.0f));

        input.drag(Vec2(250.0f, 150.0f), Vec2(250.0f + c.dragBy, 150.0f), 5);
        // The cap keeps a fling that never ends from hanging the test; the check after the loop
        // then reports it.
        for (int frame = 0; frame < 400 && view->isDecelerating(); ++frame) {
            headless.step();
        }
        EXPECT_FALSE(view->isDecelerating());
        // The same count holds for every row: content held at an edge does not cut the fling
        // short.
        EXPECT_EQ(view->steps, steps);
        for (const Vec2& offset : view->offsets) {
            EXPECT_GE(offset.x, minOffset);
            EXPECT_LE(offset.x, 0.0f);
        }
        EXPECT_NEAR(view->getContentOffset().x, c.finalOffset, 0.05f);
        EXPECT_LE(std::fabs(view->speed().x), 1.0f);
    }
}

// A touch during a fling must stop it where it is.
TEST(KwScrollViewTest, FingerDownStopsTheFling) {
    HeadlessDirector headless;
    InputInjector input(headless);
    engine::Node* container = engine::Node::create();
    container->setContentSize(Size(900.0f, 200.0f));
    CountingScrollView* view = CountingScrollView::create(kViewSize, container);
    view->setPosition(kViewOrigin);
    view->setDirection(engine::ScrollView::Direction::HORIZONTAL);
    view->setBounceable(false);
    headless.scene()->addChild(view);
    input.drag(Vec2(250.0f, 150.0f), Vec2(200.0f, 150.0f), 5);
    headless.step();
    // Makes sure there is a fling to stop, otherwise the checks below would prove nothing.
    ASSERT_TRUE(view->isDecelerating());
    input.touchBegin(Vec2(250.0f, 150.0f));
    const Vec2 held = view->getContentOffset();
    // Half a second of frames with the finger still down. A fling that was merely paused or still
    // running would shift the offset read just before.
    headless.advance(0.5f);
    EXPECT_FALSE(view->isDecelerating());
    EXPECT_EQ(view->getContentOffset(), held);
    input.touchEnd(Vec2(250.0f, 150.0f));
}
