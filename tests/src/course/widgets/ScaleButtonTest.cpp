/*
 * Checks a button that shrinks while pressed, returns to its resting scale afterwards and reports
 * a click when released on itself. Stage puts one button under a parent widget at a scale other
 * than 1, so a mix-up between the press ratio and the final scale would show. Touches are injected
 * and the scale is read both while the finger is down and after it is lifted. The press scale is
 * the current scale times the ratio, and the resting scale is either a fixed one or the scale
 * found at the press.
 */
#include "course/widgets/ScaleButton.h"

#include "WidgetPictures.h"
#include "support/HeadlessDirector.h"
#include "support/InputInjector.h"
#include "support/LogCapture.h"

#include "engine/actions/ScaleTo.h"
#include "engine/base/RefPtr.h"
#include "engine/ui/Widget.h"

#include <gtest/gtest.h>

#include <vector>

using engine::Vec2;
using testing_support::HeadlessDirector;
using testing_support::InputInjector;

namespace {

// The picture is 100 points wide, so the button shows about 66.7 wide and reaches 33.3 points to
// either side of its centre.
constexpr float kShownScale = 2.0f / 3.0f;
const Vec2 kCentre(300.0f, 300.0f);

struct Stage {
    // Declared before input, which is built from it, and alive for as long as the two raw pointers
    // below are used.
    HeadlessDirector headless;
    InputInjector input{headless};
    engine::Widget* parent = nullptr;
    ScaleButton* button = nullptr;
    int clicks = 0;

    Stage() {
        // A widget and not a plain node, so that a test can disable the parent as well as hide it.
        parent = engine::Widget::create();
        headless.scene()->addChild(parent);
        button = ScaleButton::create(widgetPicture("button_normal.png"), widgetPicture("button_pressed.png"));
        button->setPosition(kCentre);
        button->setScale(kShownScale);
        // Pressed, the button shows at 2/3 * 0.9 = 0.6, the held scale in the tables below. The -1
        // leaves the resting scale unfixed, so a release returns to 2/3.
        button->setScaleRat(0.9f, -1.0f);
        button->addClickEventListener([this](engine::Ref*) { ++clicks; });
        parent->addChild(button);
    }
};

} // namespace

TEST(ScaleButtonTest, CreatesFromLocalPicturesWithDefaults) {
    HeadlessDirector headless;
    engine::RefPtr<ScaleButton> button(
        ScaleButton::create(widgetPicture("button_normal.png"), widgetPicture("button_pressed.png")));
    ASSERT_NE(button.get(), nullptr);
    EXPECT_TRUE(button->isNormalTextureLoaded());
    EXPECT_TRUE(button->isPressedTextureLoaded());
    EXPECT_FALSE(button->isDisabledTextureLoaded());
    EXPECT_FLOAT_EQ(button->getPressRatio(), 1.0f);
    EXPECT_FLOAT_EQ(button->getFixedRestScale(), -1.0f);
    EXPECT_FLOAT_EQ(button->getContentSize().width, 100.0f);
}

TEST(ScaleButtonTest, MissingPictureGivesAnEmptyButtonAndOneLogLine) {
    HeadlessDirector headless;
    testing_support::LogCapture log;
    engine::RefPtr<ScaleButton> button(ScaleButton::create("no/such/button.png", ""));
    ASSERT_NE(button.get(), nullptr);
    EXPECT_FALSE(button->isNormalTextureLoaded());
    EXPECT_FLOAT_EQ(button->getContentSize().width, 0.0f);
    // The empty name for the pressed picture is not reported as missing, so there is one line and
    // not two.
    EXPECT_EQ(log.count(engine::LogLevel::Warning), 1u) << log.text();
    EXPECT_TRUE(log.contains("[widgets] button picture missing: no/such/button.png")) << log.text();
}

// Who may be pressed: a refused press changes nothing and reports no click.
TEST(ScaleButtonTest, PressRulesTable) {
    // The one condition that differs from a plain press in each row.
    enum class Block { None, Hidden, Disabled, ParentHidden, ParentDisabled, TouchOutside };
    struct Case {
        const char* name;
        Block block;
        float pressedScale;
        int clicks;
    };
    const std::vector<Case> cases = {
        {"plain", Block::None, 0.6f, 1},
        {"hidden", Block::Hidden, kShownScale, 0},
        {"disabled", Block::Disabled, kShownScale, 0},
        {"parent hidden", Block::ParentHidden, kShownScale, 0},
        {"parent disabled", Block::ParentDisabled, kShownScale, 0},
        {"touch beside the button", Block::TouchOutside, kShownScale, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        Vec2 at = kCentre;
        switch (c.block) {
        case Block::None:
            break;
        case Block::Hidden:
            stage.button->setVisible(false);
            break;
        case Block::Disabled:
            stage.button->setEnabled(false);
            break;
        case Block::ParentHidden:
            stage.parent->setVisible(false);
            break;
        case Block::ParentDisabled:
            stage.parent->setEnabled(false);
            break;
        case Block::TouchOutside:
            // 40 points to the side is past the 33.3 that the button reaches.
            at = kCentre + Vec2(40.0f, 0.0f);
            break; // the button is 66 points wide
        }
        stage.input.touchBegin(at);
        // A refused press must show nothing already while the finger is down, not just report no
        // click at the end.
        EXPECT_NEAR(stage.button->getScale(), c.pressedScale, 1e-5f);
        stage.input.touchEnd(at);
        EXPECT_NEAR(stage.button->getScale(), kShownScale, 1e-5f);
        EXPECT_EQ(stage.clicks, c.clicks);
    }
}

// A slide of more than 15 points ends the press look at once; the click still fires when released on the button.
TEST(ScaleButtonTest, SlideTable) {
    struct Case {
        // Offset from the centre, where each touch begins.
        Vec2 slide;
        float scaleWhileHeld;
        // Also counted from the centre and not from the slide, so (0, 0) means going back to the
        // start.
        Vec2 release;
        int clicks;
    };
    // Exactly 15 points still keeps the press look, and 16 ends it in either direction. A release
    // 16 points out is still within the button's 33.3 and clicks, while 60 is not.
    const std::vector<Case> cases = {
        {Vec2(0.0f, 0.0f), 0.6f, Vec2(0.0f, 0.0f), 1},
        {Vec2(10.0f, 0.0f), 0.6f, Vec2(10.0f, 0.0f), 1},
        {Vec2(15.0f, 0.0f), 0.6f, Vec2(15.0f, 0.0f), 1},
        {Vec2(16.0f, 0.0f), kShownScale, Vec2(16.0f, 0.0f), 1},
        {Vec2(0.0f, -16.0f), kShownScale, Vec2(0.0f, -16.0f), 1},
        {Vec2(16.0f, 0.0f), kShownScale, Vec2(0.0f, 0.0f), 1},  // back over the start: the look stays ended
        {Vec2(60.0f, 0.0f), kShownScale, Vec2(60.0f, 0.0f), 0}, // released off the button
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i);
        Stage stage;
        stage.input.touchBegin(kCentre);
        stage.input.touchMove(kCentre + c.slide);
        EXPECT_NEAR(stage.button->getScale(), c.scaleWhileHeld, 1e-5f);
        // Only the row that slides back makes this second move. It returns within the 15 points,
        // and the button must not shrink again.
        if (!(c.release == c.slide)) {
            stage.input.touchMove(kCentre + c.release);
            EXPECT_NEAR(stage.button->getScale(), c.scaleWhileHeld, 1e-5f);
        }
        stage.input.touchEnd(kCentre + c.release);
        EXPECT_NEAR(stage.button->getScale(), kShownScale, 1e-5f);
        EXPECT_EQ(stage.clicks, c.clicks);
    }
}

TEST(ScaleButtonTest, FixedRestScaleWinsOverTheScaleAtPress) {
    Stage stage;
    stage.button->setScale(0.5f); // caught in the middle of a pulse
    stage.button->setScaleRat(0.85f, kShownScale);
    stage.input.touchBegin(kCentre);
    // The ratio applies to the scale found at the press: 0.5 * 0.85 = 0.425. The release then goes
    // to the fixed 2/3 and not back to 0.5, so a press during a pulse cannot leave the button
    // stuck at a passing size.
    EXPECT_NEAR(stage.button->getScale(), 0.425f, 1e-5f);
    stage.input.touchEnd(kCentre);
    EXPECT_NEAR(stage.button->getScale(), kShownScale, 1e-5f);
    EXPECT_EQ(stage.clicks, 1);
}

// Covers both ways a press can end, since each has to stop the actions; only the release counts as
// a click.
TEST(ScaleButtonTest, ReleaseAndCancelStopTheButtonsActions) {
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "release");
        Stage stage;
        stage.input.touchBegin(kCentre);
        // Started while the finger is down and long enough, at ten seconds, to be still running
        // when the press ends.
        stage.button->runAction(engine::ScaleTo::create(10.0f, 3.0f));
        ASSERT_EQ(stage.button->getNumberOfRunningActions(), 1u);
        if (cancel) {
            stage.input.touchCancel(kCentre);
        } else {
            stage.input.touchEnd(kCentre);
        }
        EXPECT_EQ(stage.button->getNumberOfRunningActions(), 0u);
        const float after = stage.button->getScale();
        // An action left running would go on growing the button towards 3 during this half second.
        stage.headless.advance(0.5f);
        EXPECT_FLOAT_EQ(stage.button->getScale(), after);
        EXPECT_EQ(stage.clicks, cancel ? 0 : 1);
    }
}

// A refused press must not touch the scale, even when the resting scale differs from the one shown.
TEST(ScaleButtonTest, RefusedPressLeavesAPulsingButtonAlone) {
    for (bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "hidden" : "disabled");
        Stage stage;
        stage.button->setScale(0.5f);
        // Gives each kind of wrong handling its own trace: a press taken by mistake would show
        // 0.425, and a release taken by mistake would jump to 2/3. Staying at 0.5 rules out both.
        stage.button->setScaleRat(0.85f, kShownScale);
        if (hidden) {
            stage.button->setVisible(false);
        } else {
            stage.button->setEnabled(false);
        }
        stage.input.touchBegin(kCentre);
        EXPECT_FLOAT_EQ(stage.button->getScale(), 0.5f);
        stage.input.touchEnd(kCentre);
        EXPECT_FLOAT_EQ(stage.button->getScale(), 0.5f);
        EXPECT_EQ(stage.clicks, 0);
    }
}
