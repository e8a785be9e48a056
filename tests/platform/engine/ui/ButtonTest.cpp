/*
 * Drives buttons with simulated touches and checks which events they report, which picture they
 * show and whether a touch reaches what lies behind. Listeners installed by addButton() append to
 * one text log in the fixture, and take() hands it over and empties it, so an expectation covers
 * just the events since the last call. Tests that care about passing a touch on also add a
 * backstop, which counts the touches that get past the button.
 */
#include "UiTestScene.h"

#include "engine/label/Label.h"
#include "engine/render/TextureCache.h"
#include "engine/sprites/Scale9Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "support/LogCapture.h"

#include <string>

namespace ui_test {
namespace {

using engine::Button;
using engine::Size;
using engine::Vec2;
using engine::Widget;

// Gives a full path, so these tests need no search path for their pictures.
std::string picture(const std::string& name) {
    return std::string(PELORIN_SOURCE_DIR) + "/tests/data/ui/" + name;
}

const char* typeName(Widget::TouchEventType type) {
    switch (type) {
    case Widget::TouchEventType::BEGAN:
        return "began";
    case Widget::TouchEventType::MOVED:
        return "moved";
    case Widget::TouchEventType::ENDED:
        return "ended";
    case Widget::TouchEventType::CANCELED:
        return "canceled";
    }
    // Reached only by a value outside the enum.
    return "?";
}

class ButtonTest : public UiTestScene {
public:
    // Drops the frame that one test registers by name, so that later tests cannot find it.
    void TearDown() override { engine::SpriteFrameCache::destroyInstance(); }

    /// An 80 × 40 button centred at (200, 200) (so it spans 160..240 × 180..220) that logs its events.
    Button* addButton(engine::Node* parent = nullptr, bool withPressed = true) {
        Button* button = Button::create(picture("button_normal.png"), withPressed ? picture("button_pressed.png") : "",
                                        picture("button_disabled.png"));
        button->setPosition(200, 200);
        // Both listeners write to the same log, so its text also shows their order: the ended
        // event comes before the click.
        button->addTouchEventListener([this](engine::Ref*, Widget::TouchEventType type) { log(typeName(type)); });
        button->addClickEventListener([this](engine::Ref*) { log("click"); });
        (parent ? parent : scene())->addChild(button);
        // The parent owns the button; the pointer is good only while the button stays in the tree
        // or is held elsewhere.
        return button;
    }

    // Looks at the last five characters of the log: a second move after "began, moved" changes
    // nothing, while one after "ended" is added. The size check keeps the offset from wrapping
    // below zero on a short log.
    void log(const std::string& event) {
        // Moves are collapsed: how many there are depends on the drag's steps.
        if (event == "moved" && events_.size() >= 5 && events_.compare(events_.size() - 5, 5, "moved") == 0) {
            return;
        }
        events_ += (events_.empty() ? "" : ", ") + event;
    }
    // Swaps with an empty string, so the log is cleared in the same step.
    std::string take() {
        std::string out;
        std::swap(out, events_);
        return out;
    }

private:
    std::string events_;
};

// Covers loading from files and from named frames, names that are not found, and the two ways a
// button gets its size.
TEST_F(ButtonTest, PicturesComeFromFilesOrFrames) {
    Button* fromFile = addButton();
    EXPECT_TRUE(fromFile->isNormalTextureLoaded());
    EXPECT_TRUE(fromFile->isPressedTextureLoaded());
    EXPECT_TRUE(fromFile->isDisabledTextureLoaded());
    EXPECT_EQ(fromFile->getContentSize(), Size(80, 40));
    EXPECT_EQ(fromFile->getAnchorPoint(), Vec2(0.5f, 0.5f));

    engine::Texture2D* texture =
        engine::Director::getInstance()->getTextureCache()->addImage(picture("button_pressed.png"));
    ASSERT_NE(texture, nullptr);
    // A 30x20 cut of the picture, so a size of 30x20 below proves the frame was used and not the
    // whole 80x40 file.
    engine::SpriteFrameCache::getInstance()->addSpriteFrame(
        engine::SpriteFrame::createWithTexture(texture, engine::Rect(10, 5, 30, 20)), "ui_test_frame.png");
    Button* fromFrame = Button::create("ui_test_frame.png", "", "", Widget::TextureResType::PLIST);
    EXPECT_TRUE(fromFrame->isNormalTextureLoaded());
    EXPECT_FALSE(fromFrame->isPressedTextureLoaded());
    EXPECT_EQ(fromFrame->getContentSize(), Size(30, 20));

    // Started only now, so it holds just the lines of the button created next: one for each of the
    // two names that are not found.
    testing_support::LogCapture log;
    Button* missing = Button::create("no_such_picture.png", "no_such_frame.png", "", Widget::TextureResType::PLIST);
    const std::vector<std::string> lines = log.take();
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->isNormalTextureLoaded());
    EXPECT_EQ(missing->getContentSize(), Size(0, 0));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[ui] Button: no sprite frame named no_such_picture.png"), std::string::npos);

    // A size of its own stretches every picture, nine-sliced on request.
    fromFile->setScale9Enabled(true);
    fromFile->setContentSize(Size(300, 60));
    EXPECT_EQ(fromFile->getRendererNormal()->getContentSize(), Size(300, 60));
    EXPECT_EQ(fromFile->getRendererClicked()->getContentSize(), Size(300, 60));
    // The picture is centred in the button: half of 300x60.
    EXPECT_EQ(fromFile->getRendererNormal()->getPosition(), Vec2(150, 30));
    // Drops the size set by hand and returns to that of the normal picture.
    fromFile->ignoreContentAdaptWithSize(true);
    EXPECT_EQ(fromFile->getContentSize(), Size(80, 40));
}

TEST_F(ButtonTest, ReleaseOnTheButtonClicksAndElsewhereCancels) {
    addButton();
    // The path's first point is the press, the points after it are moves, and the release happens
    // at the last one. A path of one point is a plain tap.
    struct Case {
        const char* name;
        std::vector<Vec2> path;
        const char* expected;
    };
    // What counts is where the finger is at release. Leaving the button does not end the touch, so
    // "out and back" still clicks, while "drag out" ends at x 300, beyond the right edge at 240,
    // and is cancelled. A press at x 100 misses the button, so nothing is logged.
    const Case cases[] = {
        {"tap", {Vec2(200, 200)}, "began, ended, click"},
        {"slide within", {Vec2(170, 190), Vec2(230, 210)}, "began, moved, ended, click"},
        {"drag out", {Vec2(200, 200), Vec2(300, 200)}, "began, moved, canceled"},
        {"out and back", {Vec2(200, 200), Vec2(300, 200), Vec2(210, 200)}, "began, moved, ended, click"},
        {"outside", {Vec2(100, 200)}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input().touchBegin(c.path.front());
        for (size_t i = 1; i < c.path.size(); ++i) {
            input().touchMove(c.path[i]);
        }
        input().touchEnd(c.path.back());
        EXPECT_EQ(take(), c.expected);
    }
    // A cancelled touch gives no click even though the finger is still over the button.
    input().touchBegin(Vec2(200, 200));
    input().touchCancel(Vec2(200, 200));
    EXPECT_EQ(take(), "began, canceled");
}

// Switches off one thing at a time and checks two results: the button stays silent, and it does
// not swallow the touch either.
TEST_F(ButtonTest, HiddenOrDisabledButtonsAndAncestorsBlockTheHit) {
    addBackstop();
    struct Case {
        const char* name;
        bool hideParent;
        bool disableParentWidget;
        bool disableButton;
        bool hideButton;
        bool touchOff;
    };
    const Case cases[] = {
        {"hidden ancestor", true, false, false, false, false},
        {"disabled ancestor widget", false, true, false, false, false},
        {"disabled", false, false, true, false, false},
        {"hidden", false, false, false, true, false},
        {"touch off", false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A plain node sits between the outer widget and the button, so the disabled state has to
        // be found by looking past the direct parent.
        Widget* outer = Widget::create();
        engine::Node* middle = engine::Node::create();
        scene()->addChild(outer);
        outer->addChild(middle);
        Button* button = addButton(middle);
        // Each case sets a single flag; the other calls leave their node in its normal state.
        middle->setVisible(!c.hideParent);
        outer->setEnabled(!c.disableParentWidget);
        button->setEnabled(!c.disableButton);
        button->setVisible(!c.hideButton);
        button->setTouchEnabled(!c.touchOff);

        input().tap(Vec2(200, 200));
        EXPECT_EQ(take(), "");
        // The touch went on to the listener behind, exactly once.
        EXPECT_EQ(takeBackstopTouches(), 1);
        // Takes the whole branch away, so that the next case has no old button at the same place.
        outer->removeFromParent();
    }

    Button* button = addButton();
    button->setEnabled(false);
    // Enabling and disabling swap the visible picture, and only one of these two shows at a time.
    EXPECT_TRUE(button->getRendererDisabled()->isVisible());
    EXPECT_FALSE(button->getRendererNormal()->isVisible());
    button->setEnabled(true);
    EXPECT_TRUE(button->getRendererNormal()->isVisible());
    EXPECT_FALSE(button->getRendererDisabled()->isVisible());
    input().tap(Vec2(200, 200));
    EXPECT_EQ(take(), "began, ended, click");
}

// Touches outside the view's rectangle must miss the button even where the button itself extends.
TEST_F(ButtonTest, ButtonScrolledOutOfAScrollViewIsNotHit) {
    // A view over (100, 100)-(300, 300); the button's own position does not change, the content moves.
    engine::ScrollView* scroll = engine::ScrollView::create(Size(200, 200));
    scroll->setPosition(100, 100);
    scroll->setContentSize(Size(1000, 200));
    scroll->setDirection(engine::ScrollView::Direction::HORIZONTAL);
    scene()->addChild(scroll);
    Button* button = addButton(scroll);
    button->setSwallowTouches(false); // so the scroll view may still drag
    // Replaces the (200, 200) set by addButton(); inside the view, positions count from its corner
    // at (100, 100).
    button->setPosition(150, 100);    // world (250, 200)

    input().tap(Vec2(250, 200));
    EXPECT_EQ(take(), "began, ended, click");

    scroll->setContentOffset(Vec2(100, 0), false); // bounce allows it: the button is now at world x 350
    input().tap(Vec2(350, 200));
    EXPECT_EQ(take(), "");
    // The two checks differ on purpose: hitTest() looks only at the button's own area, while
    // isHittable() also takes the clipping view into account. At x 350 the view has already ended
    // at 300.
    EXPECT_FALSE(button->isHittable(Vec2(350, 200)));
    EXPECT_TRUE(button->hitTest(Vec2(350, 200)));
    EXPECT_FALSE(scroll->isNodeVisible(button));

    scroll->setContentOffset(Vec2(60, 0), false); // spans x 270..350: only its left part is in the view
    EXPECT_TRUE(scroll->isNodeVisible(button));
    // x 320 is within the button but beyond the view's edge at 300; x 290 below is within both.
    input().tap(Vec2(320, 200));
    EXPECT_EQ(take(), "");
    input().tap(Vec2(290, 200));
    EXPECT_EQ(take(), "began, ended, click");
}

// Checks the scale of picture and title while pressed and again after release, for the
// combinations of pressed picture and pressed action.
TEST_F(ButtonTest, PressZoomsAndReleaseRestores) {
    struct Case {
        const char* name;
        bool withPressed;
        bool pressedAction;
        float zoom;
        float pressedScale; ///< of the picture that shows while pressed, after it settled
    };
    // The zoom is added to 1, so -0.15 gives 0.85 and 0.2 gives 1.2. Without a pressed picture the
    // normal one is zoomed even with the action off; with a pressed picture and no action the zoom
    // is ignored.
    const Case cases[] = {
        {"no pressed picture: at once", false, false, -0.15f, 0.85f},
        {"pressed picture and action", true, true, 0.2f, 1.2f},
        {"pressed picture without action", true, false, 0.2f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Button* button = addButton(nullptr, c.withPressed);
        button->setTitleText("OK");
        button->setPressedActionEnabled(c.pressedAction);
        button->setZoomScale(c.zoom);
        // The picture visible during the press, which is the one the zoom applies to.
        engine::Node* shown = c.withPressed ? button->getRendererClicked() : button->getRendererNormal();

        input().touchBegin(Vec2(200, 200));
        if (c.pressedAction) {
            EXPECT_NE(shown->getScale(), c.pressedScale); // eased, not there yet
        }
        // Lets the easing finish, so that the final scale can be compared.
        step(10);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_FLOAT_EQ(shown->getScale(), c.pressedScale);
        // The title follows the picture, so it stays at 1 only where a pressed picture is shown
        // without the action.
        EXPECT_FLOAT_EQ(button->getTitleRenderer()->getScale(), c.withPressed && !c.pressedAction ? 1.0f : c.zoom + 1);
        EXPECT_EQ(button->getScale(), 1.0f); // the button node itself keeps its scale

        input().touchEnd(Vec2(200, 200));
        // The way back is given time too before the scales are compared with 1.
        step(10);
        EXPECT_TRUE(button->getRendererNormal()->isVisible());
        EXPECT_FALSE(button->getRendererClicked()->isVisible());
        EXPECT_FLOAT_EQ(button->getRendererNormal()->getScale(), 1.0f);
        EXPECT_FLOAT_EQ(button->getTitleRenderer()->getScale(), 1.0f);
        EXPECT_EQ(take(), "began, ended, click");
        // The next case puts its button at the same place, so this one has to go.
        button->removeFromParent();
    }
}

// The button's own events are the same either way; only the backstop's count changes, from 0 with
// swallowing to 1 without.
TEST_F(ButtonTest, SwallowFlagDecidesWhetherListenersBehindHearTheTouch) {
    addBackstop();
    Button* button = addButton();
    for (bool swallow : {true, false}) {
        SCOPED_TRACE(swallow);
        button->setSwallowTouches(swallow);
        EXPECT_EQ(button->isSwallowTouches(), swallow);
        input().tap(Vec2(200, 200));
        EXPECT_EQ(take(), "began, ended, click");
        EXPECT_EQ(takeBackstopTouches(), swallow ? 0 : 1);
    }
}

// The second half removes the button from inside its own click callback, where the scene's
// reference is the last one outside the dispatch. The button has to survive until its events are
// delivered.
TEST_F(ButtonTest, TitleIsCentredAndCallbacksMayRemoveTheButton) {
    Button* button = addButton();
    button->setTitleText("开始");
    button->setTitleFontSize(20);
    button->setTitleColor(engine::Color3B(10, 20, 30));
    ASSERT_NE(button->getTitleRenderer(), nullptr);
    EXPECT_EQ(button->getTitleText(), "开始");
    // In the button's own coordinates: half of 80x40.
    EXPECT_EQ(button->getTitleRenderer()->getPosition(), Vec2(40, 20));
    EXPECT_EQ(button->getTitleRenderer()->getFontSize(), 20.0f);
    EXPECT_EQ(button->getTitleColor(), engine::Color3B(10, 20, 30));

    // The scene holds the only reference; the click removes it.
    button->addClickEventListener([this](engine::Ref* sender) {
        static_cast<Button*>(sender)->removeFromParent();
        // Uses the captured fixture and not the button, so it does not depend on the button after
        // its removal.
        log("removed");
    });
    input().tap(Vec2(200, 200));
    EXPECT_EQ(take(), "began, ended, removed");
    // Nothing is left at this place, so a second tap logs nothing.
    input().tap(Vec2(200, 200));
    EXPECT_EQ(take(), "");
}

} // namespace
} // namespace ui_test
