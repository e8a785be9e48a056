/*
 * Checks a button that carries a text label on top of its picture. The label is an ordinary child
 * found by a fixed tag, and changing the text goes through that child, so the tests look it up the
 * same way. Pictures come from local test files, and presses are injected through a headless
 * director. Missing pictures and a missing label must both leave a usable object behind.
 */
#include "course/widgets/LabelButton.h"

#include "WidgetPictures.h"
#include "support/HeadlessDirector.h"
#include "support/InputInjector.h"
#include "support/LogCapture.h"

#include "engine/base/RefPtr.h"
#include "engine/label/Label.h"

#include <gtest/gtest.h>

using engine::Vec2;

TEST(LabelButtonTest, CentredLabelWithTagOne) {
    testing_support::HeadlessDirector headless;
    // The button is not added to a scene here, so the RefPtr is what keeps it alive.
    engine::RefPtr<LabelButton> button(
        LabelButton::create("开始", widgetPicture("button_normal.png"), widgetPicture("button_pressed.png")));
    ASSERT_NE(button.get(), nullptr);
    auto* label = dynamic_cast<engine::Label*>(button->getChildByTag(LabelButton::kLabelTag));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "开始");
    // Half of the picture's width of 100.
    EXPECT_FLOAT_EQ(label->getPosition().x, 50.0f);
    EXPECT_FLOAT_EQ(label->getPosition().y, 30.0f);
    EXPECT_EQ(label->getLocalZOrder(), 1);
    EXPECT_FLOAT_EQ(button->getPressRatio(), 1.0f);
    // A negative value means that no resting scale is fixed, so a release goes back to the scale
    // the button had when pressed.
    EXPECT_FLOAT_EQ(button->getFixedRestScale(), -1.0f);

    button->setTextString("再来");
    EXPECT_EQ(label->getString(), "再来");
}

TEST(LabelButtonTest, SetTextWithoutTheLabelChangesNothing) {
    testing_support::HeadlessDirector headless;
    engine::RefPtr<LabelButton> button(LabelButton::create("a", widgetPicture("button_normal.png"), ""));
    ASSERT_NE(button.get(), nullptr);
    button->removeChildByTag(LabelButton::kLabelTag);
    // Taken after the label is gone. An equal count later shows that setting the text does not
    // quietly create a new label.
    const size_t children = button->getChildrenCount();
    button->setTextString("b");
    EXPECT_EQ(button->getChildrenCount(), children);
    EXPECT_EQ(button->getChildByTag(LabelButton::kLabelTag), nullptr);
}

TEST(LabelButtonTest, MissingPictureGivesAnEmptyButtonWithItsLabelAndOneLogLine) {
    testing_support::HeadlessDirector headless;
    testing_support::LogCapture log;
    engine::RefPtr<LabelButton> button(
        LabelButton::create("a", "no/such/normal.png", widgetPicture("button_pressed.png")));
    ASSERT_NE(button.get(), nullptr);
    EXPECT_FALSE(button->isNormalTextureLoaded());
    EXPECT_NE(button->getChildByTag(LabelButton::kLabelTag), nullptr);
    // One warning for the one missing picture; the pressed picture exists and adds none.
    EXPECT_EQ(log.count(engine::LogLevel::Warning), 1u) << log.text();
    EXPECT_TRUE(log.contains("no/such/normal.png")) << log.text();
}

TEST(LabelButtonTest, PressesLikeAScaleButton) {
    testing_support::HeadlessDirector headless;
    testing_support::InputInjector input(headless);
    LabelButton* button = LabelButton::create("go", widgetPicture("button_normal.png"), "");
    ASSERT_NE(button, nullptr);
    button->setPosition(Vec2(200.0f, 200.0f));
    // Half of the scale at press: 1.0 * 0.5 = 0.5 while held, then back to 1.0.
    button->setScaleRat(0.5f, -1.0f);
    int clicks = 0;
    button->addClickEventListener([&](engine::Ref*) { ++clicks; });
    headless.scene()->addChild(button);
    input.touchBegin(Vec2(200.0f, 200.0f));
    EXPECT_FLOAT_EQ(button->getScale(), 0.5f);
    input.touchEnd(Vec2(200.0f, 200.0f));
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    EXPECT_EQ(clicks, 1);
}
