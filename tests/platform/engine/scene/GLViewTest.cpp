/*
 * Checks how a view maps frame pixels, counted from the top left, to design points, counted from
 * the bottom left, and back. Two parameterized suites run tables of cases: one sends several
 * points through an exact fit, the other compares the resolution policies on a single frame. Plain
 * tests cover refused settings, a resized frame and touch input, which the view converts to design
 * points and which reaches listeners only when the harness steps a frame.
 */
#include "support/HeadlessDirector.h"

#include "engine/base/RefPtr.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/events/Touch.h"
#include "engine/scene/GLView.h"

#include <gtest/gtest.h>

namespace {

using engine::GLView;
using engine::ResolutionPolicy;
using engine::Size;
using engine::Vec2;

// One point to convert. With a 2048x1536 frame and a 1024x768 design the scale is 2, so pixel
// (100, 200) becomes x = 100 / 2 = 50 and y = 768 - 200 / 2 = 668.
struct ConversionCase {
    Size frame;
    Size design;
    Vec2 framePoint; // pixels, top-left origin
    Vec2 expected;   // design points, bottom-left origin
};

class ExactFit : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ExactFit, ConvertsFramePixelsToDesignPoints) {
    const ConversionCase& c = GetParam();
    // Declared before the view, so it is destroyed after the RefPtr has let go and its drain can
    // give up the last reference.
    testing_support::HeadlessDirector harness; // drains the view's autorelease at the end
    engine::RefPtr<GLView> view = GLView::create(c.frame);
    view->setDesignResolutionSize(c.design.width, c.design.height, ResolutionPolicy::EXACT_FIT);
    Vec2 p = view->convertFrameToDesign(c.framePoint);
    EXPECT_NEAR(p.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-3f);
    // The tolerance is wider than on the way in, because an error in design points is multiplied
    // by the scale, up to 2 in these cases, when it becomes pixels.
    const Vec2 back = view->convertDesignToFrame(p); // the way back lands on the same pixel
    EXPECT_NEAR(back.x, c.framePoint.x, 1e-2f);
    EXPECT_NEAR(back.y, c.framePoint.y, 1e-2f);
    // An exact fit stretches each axis by itself and cuts nothing off, so the whole design is
    // visible from the origin.
    EXPECT_EQ(view->getVisibleSize(), c.design);
    EXPECT_EQ(view->getVisibleOrigin(), Vec2());
}

// In the non-uniform cases the axes scale apart: 1280 / 1024 = 1.25 and 720 / 768 = 0.9375. Pixel
// (125, 90) therefore gives x = 125 / 1.25 = 100 and y = 768 - 90 / 0.9375 = 768 - 96 = 672.
INSTANTIATE_TEST_SUITE_P(Frames, ExactFit,
                         ::testing::Values(
                             // uniform 2x
                             ConversionCase{{2048, 1536}, {1024, 768}, {0, 0}, {0, 768}},
                             ConversionCase{{2048, 1536}, {1024, 768}, {2048, 1536}, {1024, 0}},
                             ConversionCase{{2048, 1536}, {1024, 768}, {1024, 768}, {512, 384}},
                             ConversionCase{{2048, 1536}, {1024, 768}, {100, 200}, {50, 668}},
                             // non-uniform: 1.25 across, 0.9375 down
                             ConversionCase{{1280, 720}, {1024, 768}, {640, 360}, {512, 384}},
                             ConversionCase{{1280, 720}, {1024, 768}, {0, 720}, {0, 0}},
                             ConversionCase{{1280, 720}, {1024, 768}, {1280, 0}, {1024, 768}},
                             ConversionCase{{1280, 720}, {1024, 768}, {125, 90}, {100, 672}}));

struct PolicyCase {
    const char* name;
    ResolutionPolicy policy;
    // Frame pixels per design point on each axis; the two differ only for the exact fit.
    float scaleX, scaleY;
    // The design size after the policy has been applied, which for the fixed policies is not the
    // 1024x768 that was asked for.
    Size design;
    Size visibleSize;
    // Lower left corner of the visible part in design points; it is above zero when the policy
    // cuts off the bottom.
    Vec2 visibleOrigin;
    // In frame pixels. It may reach beyond the frame: without borders it starts at -120 and is 960
    // high on a frame of 720.
    engine::Rect viewPort;
    // Where pixel (0, 0) lands. With side borders it lies outside the design, at x = -160 /
    // 0.9375, about -170.67.
    Vec2 frameTopLeftInDesign;
};

class Policies : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(Policies, FitTheDesignIntoA1280x720Frame) {
    const PolicyCase& c = GetParam();
    testing_support::HeadlessDirector harness; // drains the view's autorelease at the end
    engine::RefPtr<GLView> view = GLView::create(Size(1280, 720));
    // Every case asks for the same design, so differences in the results come from the policy
    // alone.
    view->setDesignResolutionSize(1024, 768, c.policy);
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(view->getScaleX(), c.scaleX);
    EXPECT_FLOAT_EQ(view->getScaleY(), c.scaleY);
    // Compared as floats within rounding, because 1280 / 0.9375 = 1365.33... has no exact value.
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, c.design.width);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().height, c.design.height);
    EXPECT_FLOAT_EQ(view->getVisibleSize().width, c.visibleSize.width);
    EXPECT_FLOAT_EQ(view->getVisibleSize().height, c.visibleSize.height);
    EXPECT_EQ(view->getVisibleOrigin(), c.visibleOrigin);
    EXPECT_EQ(view->getViewPortRect(), c.viewPort);
    Vec2 p = view->convertFrameToDesign(Vec2(0, 0));
    EXPECT_NEAR(p.x, c.frameTopLeftInDesign.x, 1e-3f);
    EXPECT_NEAR(p.y, c.frameTopLeftInDesign.y, 1e-3f);
}

// The axis ratios are 1.25 and 0.9375. Showing all takes the smaller: 1024 x 0.9375 = 960 pixels,
// leaving 160 on each side. No border takes the larger: 768 x 1.25 = 960 pixels, 240 too many, so
// 120 pixels or 96 points go at top and bottom; 576 points stay visible and the frame's top is at
// 96 + 576 = 672. Fixed height keeps 768 and widens to 1280 / 0.9375; fixed width keeps 1024 and
// shortens to 720 / 1.25 = 576.
INSTANTIATE_TEST_SUITE_P(All, Policies,
                         ::testing::Values(PolicyCase{"exact fit",
                                                      ResolutionPolicy::EXACT_FIT,
                                                      1.25f,
                                                      0.9375f,
                                                      {1024, 768},
                                                      {1024, 768},
                                                      {0, 0},
                                                      {0, 0, 1280, 720},
                                                      {0, 768}},
                                           PolicyCase{"show all: side borders",
                                                      ResolutionPolicy::SHOW_ALL,
                                                      0.9375f,
                                                      0.9375f,
                                                      {1024, 768},
                                                      {1024, 768},
                                                      {0, 0},
                                                      {160, 0, 960, 720},
                                                      {-160 / 0.9375f, 768}},
                                           PolicyCase{"no border: top and bottom cut",
                                                      ResolutionPolicy::NO_BORDER,
                                                      1.25f,
                                                      1.25f,
                                                      {1024, 768},
                                                      {1024, 576},
                                                      {0, 96},
                                                      {0, -120, 1280, 960},
                                                      {0, 672}},
                                           PolicyCase{"fixed height widens the design",
                                                      ResolutionPolicy::FIXED_HEIGHT,
                                                      0.9375f,
                                                      0.9375f,
                                                      {1280 / 0.9375f, 768},
                                                      {1280 / 0.9375f, 768},
                                                      {0, 0},
                                                      {0, 0, 1280, 720},
                                                      {0, 768}},
                                           PolicyCase{"fixed width shortens the design",
                                                      ResolutionPolicy::FIXED_WIDTH,
                                                      1.25f,
                                                      1.25f,
                                                      {1024, 576},
                                                      {1024, 576},
                                                      {0, 0},
                                                      {0, 0, 1280, 720},
                                                      {0, 576}}));

TEST(GLView, RefusesDegenerateSettings) {
    testing_support::HeadlessDirector harness; // drains the view's autorelease at the end
    engine::RefPtr<GLView> view = GLView::create(Size(800, 600));
    view->setDesignResolutionSize(400, 300, ResolutionPolicy::EXACT_FIT);
    // A zero width refuses the whole call: neither the size nor the policy of the earlier valid
    // call may change.
    view->setDesignResolutionSize(0, 300, ResolutionPolicy::SHOW_ALL);
    // A negative factor is refused too, which leaves the factor at 1.
    view->setContentScaleFactor(-1.0f);
    EXPECT_EQ(view->getDesignResolutionSize(), Size(400, 300));
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::EXACT_FIT);
    EXPECT_EQ(view->getContentScaleFactor(), 1.0f);
    const int ids[] = {1};
    view->handleTouchesBegin(1, ids, nullptr, nullptr); // logged and dropped
    // With a count of zero the null coordinate arrays must not be read. Nothing is asserted for
    // these two calls; the test needs them to return.
    view->handleTouchesBegin(0, ids, nullptr, nullptr);
}

TEST(GLView, ResizingTheFrameKeepsTheRequestedDesign) {
    testing_support::HeadlessDirector harness; // drains the view's autorelease at the end
    engine::RefPtr<GLView> view = GLView::create(Size(1280, 720));
    view->setDesignResolutionSize(1024, 768, ResolutionPolicy::FIXED_HEIGHT);
    // The policy is applied again for the new frame: the height stays 768, the scale becomes 768 /
    // 768 = 1 and the width 1536 / 1 = 1536.
    view->setFrameSize(Size(1536, 768));
    EXPECT_EQ(view->getDesignResolutionSize(), Size(1536, 768));
    EXPECT_EQ(view->getScaleX(), 1.0f);
}

TEST(GLView, TouchesReachListenersInDesignPointsAtTheNextFrame) {
    testing_support::HeadlessDirector harness(Size(2048, 1536), Size(1024, 768));
    std::vector<Vec2> began, ended;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](engine::Touch* t, engine::Event*) {
        began.push_back(t->getLocation());
        return true;
    };
    listener->onTouchEnded = [&](engine::Touch* t, engine::Event*) { ended.push_back(t->getLocation()); };
    harness.director()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, -1);

    // Begin and end carry the same id, which makes them two events of one touch.
    const int ids[] = {4};
    const float xs[] = {100}, ys[] = {200};
    const float xs2[] = {2048}, ys2[] = {1536};
    harness.view()->handleTouchesBegin(1, ids, xs, ys);
    // Sent before any frame has run, so a single step has to deliver both the begin and the end.
    harness.view()->handleTouchesEnd(1, ids, xs2, ys2);
    EXPECT_TRUE(began.empty()) << "input waits for the frame step";
    harness.step();
    // The frame is twice the design: (100, 200) gives (50, 768 - 100), and the bottom right pixel
    // corner (2048, 1536) gives (1024, 768 - 768).
    EXPECT_EQ(began, std::vector<Vec2>{Vec2(50, 668)});
    EXPECT_EQ(ended, std::vector<Vec2>{Vec2(1024, 0)});
}

} // namespace
