// The plain dialog: its layout, the two ways it closes and the touches it keeps from the screens under it.

#include "course/dialogs/ZovBaseDialog.h"
#include "DialogFixture.h"
#include "course/widgets/LabelButton.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/label/Label.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "support/InputInjector.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace dialogtest {
namespace {

using engine::Vec2;

// The tests drive a dialog either by calling its click handlers, which needs no pictures, or by
// injected taps, which need pictures of known size. Closing results are gathered in `told_`, and
// time moves only when a test advances the headless director, so the delayed close of the action
// button can be observed before and after it fires.
class ZovBaseDialogTest : public DialogFixture {
protected:
    /// A dialog on the running scene with a callback that records what it is told.
    ZovBaseDialog* showOnScene(const std::string& panel = "vora/img/dialog/normal/pop_bg_02.png") {
        ZovBaseDialog* dialog = ZovBaseDialog::create(panel, "确 定");
        // The scene owns the dialog from here on, and the returned pointer is good only while it
        // stays there. Order 10 puts it over the node at order 0 that the touch test uses as the
        // screen below.
        scene()->addChild(dialog, 10);
        dialog->showDialog([this](int n) { told_.push_back(n); });
        return dialog;
    }

    // Holds 1 for a close by the action button and 0 for one by the close button, in the order
    // they came. An empty list means no call back.
    std::vector<int> told_;
};

TEST_F(ZovBaseDialogTest, PartsStandWhereTheLayoutPutsThem) {
    shipPictures();
    ZovBaseDialog* dialog = ZovBaseDialog::create("vora/img/dialog/normal/pop_bg_02.png", "确 定");
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible()) << "built hidden";
    EXPECT_EQ(dialog->getContentSize(), engine::Size(kPanelWidth, kPanelHeight)) << "the panel's size";

    engine::Button* panel = dialog->getPanel();
    // With the 900 × 600 panel this is (450, 320): half the size, raised by 20. The other parts
    // are placed from this point and not from the dialog's middle.
    const Vec2 centre(kPanelWidth * 0.5f, kPanelHeight * 0.5f + 20);
    EXPECT_EQ(panel->getPosition(), centre);
    EXPECT_FALSE(panel->isTouchEnabled());
    EXPECT_EQ(panel->getLocalZOrder(), 2);

    engine::Button* dimmer = dialog->getDimmer();
    EXPECT_EQ(dimmer->getPosition(), centre);
    // The size is fixed and does not come from the picture, which is only 4 × 4 here.
    EXPECT_EQ(dimmer->getContentSize(), engine::Size(3200, 1600));
    EXPECT_EQ(dimmer->getOpacity(), 204);
    EXPECT_EQ(dimmer->getLocalZOrder(), 1);

    LabelButton* button = dialog->getActionButton();
    // 320 - (50 + 290) gives y = -20, so the button's centre lies a little below the dialog's own
    // origin.
    EXPECT_EQ(button->getPosition(), Vec2(centre.x, centre.y - (kButtonHeight * 0.5f + 290)));
    EXPECT_FLOAT_EQ(button->getPressRatio(), 0.9f);
    auto* text = dynamic_cast<engine::Label*>(button->getChildByTag(LabelButton::kLabelTag));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "确 定");

    engine::Button* close = dialog->getCloseButton();
    // This is (450 + 450, 320 + 300 - 100) = (900, 520): on the panel's right edge and 100 under
    // its top.
    EXPECT_EQ(close->getPosition(), Vec2(centre.x + kPanelWidth * 0.5f, centre.y + kPanelHeight * 0.5f - 100));
    EXPECT_FLOAT_EQ(close->getZoomScale(), -0.15f);
    EXPECT_FALSE(close->isVisible());
    EXPECT_EQ(log_.count(engine::LogLevel::Warning), 0u) << log_.text();
}

TEST_F(ZovBaseDialogTest, MissingPicturesLayOutWithSizeZeroAndAreNamedOnce) {
    ZovBaseDialog* dialog = ZovBaseDialog::create("vora/img/dialog/normal/pop_bg_02.png", "确 定");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getContentSize(), engine::Size(0, 0));
    EXPECT_EQ(dialog->getPanel()->getPosition(), Vec2(0, 20));
    // With every picture size at 0 only the fixed offsets remain: the centre is (0, 20), the
    // button is at y = -270 and the close button at y = -80.
    EXPECT_EQ(dialog->getActionButton()->getPosition(), Vec2(0, 20 - 290));
    EXPECT_EQ(dialog->getCloseButton()->getPosition(), Vec2(0, 20 - 100));
    EXPECT_EQ(dialog->getDimmer()->getContentSize(), engine::Size(3200, 1600)) << "still takes the touches";
    for (const char* picture : {"vora/img/dialog/normal/pop_bg_02.png", "vora/img/black.png", "vora/img/dialog/btn.png",
                                "vora/img/dialog/close.png"}) {
        // The count is taken for each path separately, so a picture that is never reported fails
        // as well as one reported twice.
        EXPECT_EQ(log_.count(engine::LogLevel::Warning, picture), 1u) << picture << "\n" << log_.text();
    }
}

TEST_F(ZovBaseDialogTest, PanelPicturesThatCannotBeDecodedLayOutWithSizeZero) {
    const std::string panel = package_.slashed() + "vora/img/dialog/normal/pop_bg_02.png";
    ship("whole.png", 40, 30);
    std::ifstream in(package_.slashed() + "whole.png", std::ios::binary);
    // The extra parentheses round the first iterator are needed: without them the line would
    // declare a function instead of building a string.
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A PNG's signature and size header take 33 bytes, so the first 60 still state a size of 40 ×
    // 30 while the end of the file is missing. The layout must use 0 and not that stated size.
    const std::pair<const char*, std::string> cases[] = {
        {"cut short", whole.substr(0, 60)},
        {"not a picture", "not a picture"},
        {"empty", ""},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        std::ofstream(panel, std::ios::binary | std::ios::trunc) << bytes;
        // The cases share one path, so the cache is emptied to keep a texture loaded earlier from
        // standing in for the next one.
        engine::Director::getInstance()->getTextureCache()->removeAllTextures();
        ZovBaseDialog* dialog = ZovBaseDialog::create("vora/img/dialog/normal/pop_bg_02.png", "确 定");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getContentSize(), engine::Size(0, 0));
        EXPECT_EQ(dialog->getActionButton()->getPosition(), Vec2(0, 20 - 290));
    }
    // Wider than any texture the phones take: refused from its header.
    ship("vora/img/dialog/normal/pop_bg_02.png", engine::Image::getPixelLimit() + 1, 1);
    engine::Director::getInstance()->getTextureCache()->removeAllTextures();
    EXPECT_EQ(ZovBaseDialog::create("vora/img/dialog/normal/pop_bg_02.png", "确 定")->getContentSize(),
              engine::Size(0, 0));
}

TEST_F(ZovBaseDialogTest, TheButtonClosesWithOneAfterThreeTenthsOfASecond) {
    ZovBaseDialog* dialog = showOnScene();
    EXPECT_TRUE(dialog->isVisible());
    dialog->btnClick();
    EXPECT_TRUE(dialog->isClosePending());
    // The delay is 0.3 seconds. The clock stands at 0.25 here, just short of it, and at 0.35 after
    // the next advance, just past it.
    headless_->advance(0.25f);
    EXPECT_TRUE(told_.empty());
    EXPECT_TRUE(dialog->isVisible()) << "still shown during the delay";
    headless_->advance(0.1f);
    EXPECT_EQ(told_, std::vector<int>{1});
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->isClosePending());
    headless_->advance(1.0f);
    EXPECT_EQ(told_, std::vector<int>{1}) << "once";
}

TEST_F(ZovBaseDialogTest, TheCloseButtonClosesWithZeroAtOnce) {
    ZovBaseDialog* dialog = showOnScene();
    // No time is advanced before the checks, so this close has to call back and hide within the
    // call itself.
    dialog->closeClick();
    EXPECT_EQ(told_, std::vector<int>{0});
    EXPECT_FALSE(dialog->isVisible());
}

// One row is one showing: the presses are made in order with a short wait after each, and `told`
// lists what must have been recorded by the end.
struct PressCase {
    const char* what;
    std::vector<const char*> presses; // "btn", "close", "hide", "show"
    std::vector<int> told;            // after every delay has passed
};

TEST_F(ZovBaseDialogTest, ExactlyOneCallBackPerShowing) {
    const PressCase cases[] = {
        {"two quick taps on the button", {"btn", "btn"}, {1}},
        {"the close button while the button's close waits", {"btn", "close"}, {0}},
        {"hidden while the button's close waits", {"btn", "hide"}, {}},
        {"shown anew while the old close waits", {"btn", "show"}, {}},
        {"hidden", {"hide"}, {}},
    };
    for (const PressCase& row : cases) {
        SCOPED_TRACE(row.what);
        told_.clear();
        ZovBaseDialog* dialog = showOnScene();
        // Copying each press into a `std::string` makes the comparisons below compare text. On the
        // plain `const char*` they would compare addresses.
        for (const std::string press : row.presses) {
            if (press == "btn") {
                dialog->btnClick();
            } else if (press == "close") {
                dialog->closeClick();
            } else if (press == "hide") {
                dialog->hide();
            } else {
                // The new callback adds 100, so a late close would show up as 101 if it reached
                // this callback and as 1 if it reached the old one. The row expects neither, so a
                // new showing must cancel the waiting close.
                dialog->showDialog([this](int n) { told_.push_back(100 + n); });
            }
            // A wait of 0.1 is shorter than the 0.3 delay, so the second press of a row always
            // finds the first close still waiting.
            headless_->advance(0.1f);
        }
        headless_->advance(1.0f);
        EXPECT_EQ(told_, row.told);
        // Of the last presses in the table, only "show" leaves the dialog open.
        EXPECT_EQ(dialog->isVisible(), std::string(row.presses.back()) == "show");
        dialog->removeFromParent();
    }
}

TEST_F(ZovBaseDialogTest, ACallbackMayShowTheDialogAgain) {
    ZovBaseDialog* dialog = ZovBaseDialog::create("", "确 定");
    scene()->addChild(dialog);
    // The start value is neither 0 nor 1, so it can't be mistaken for a result of the second
    // callback.
    int second = -1;
    dialog->showDialog([&](int n) {
        told_.push_back(n);
        // The callback shows the dialog from inside its own call. The dialog must therefore be
        // hidden, and its old callback let go, before the call is made; hiding afterwards would
        // undo this showing.
        dialog->showDialog([&](int m) { second = m; });
    });
    dialog->closeClick();
    EXPECT_EQ(told_, std::vector<int>{0});
    EXPECT_TRUE(dialog->isVisible());
    // The second close must reach only the new callback, which is why `told_` still holds the
    // single 0 from the first.
    dialog->closeClick();
    EXPECT_EQ(second, 0);
    EXPECT_EQ(told_, std::vector<int>{0});
}

TEST_F(ZovBaseDialogTest, WithoutACallbackItOnlyHides) {
    ZovBaseDialog* dialog = ZovBaseDialog::create("", "确 定");
    scene()->addChild(dialog);
    dialog->showDialog(nullptr);
    EXPECT_FALSE(dialog->hasCallback());
    // The close is called directly with the button's result, so it meets the missing callback at
    // once, without the delay.
    dialog->closeDialog(1);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(ZovBaseDialogTest, TheDimmerSwallowsTouchesThatMissTheButtons) {
    shipPictures();
    // A screen under the dialog that would take every touch.
    int screenTouches = 0;
    engine::RefPtr<engine::EventListenerTouchOneByOne> screen(engine::EventListenerTouchOneByOne::create());
    screen->onTouchBegan = [&](engine::Touch*, engine::Event*) {
        ++screenTouches;
        // Returning true claims the touch, so this screen would take each touch that the dialog
        // let through.
        return true;
    };
    engine::Node* under = engine::Node::create();
    scene()->addChild(under, 0);
    scene()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(screen.get(), under);

    ZovBaseDialog* dialog = showOnScene();
    dialog->setPosition(62, 100); // the panel from (62, 120) to (962, 720), its centre at (512, 420)
    // The dimmer is centred with the panel at (512, 420), so it spans x from -1088 to 2112 and y
    // from -380 to 1220. That covers the whole 1024 × 768 screen, including the corners tapped
    // here.
    testing_support::InputInjector input(*headless_);
    input.tap(Vec2(20, 20));    // off the panel
    input.tap(Vec2(512, 600));  // on the panel, which is not touchable
    input.tap(Vec2(1010, 760)); // the far corner
    // Longer than the button's delay, so a close started by one of these taps would have been
    // recorded by now.
    headless_->advance(0.5f);
    EXPECT_EQ(screenTouches, 0);
    EXPECT_TRUE(told_.empty()) << "the dimmer closes nothing";
    EXPECT_TRUE(dialog->isVisible());

    // The button's position is in the dialog's coordinates and a tap needs the screen's: (450,
    // -20) moved by (62, 100) is (512, 80).
    const Vec2 button = dialog->convertToWorldSpace(dialog->getActionButton()->getPosition());
    input.tap(button);
    headless_->advance(0.5f);
    EXPECT_EQ(told_, std::vector<int>{1});
    EXPECT_EQ(screenTouches, 0);

    input.tap(Vec2(20, 20));
    EXPECT_EQ(screenTouches, 1) << "a hidden dialog takes no touch";
}

TEST_F(ZovBaseDialogTest, TheCloseButtonTapClosesWithZero) {
    shipPictures();
    ZovBaseDialog* dialog = showOnScene();
    dialog->setPosition(62, 100);
    // The plain dialog builds its close button hidden, so the test has to show it before it can be
    // tapped. On the screen it stands at (962, 620).
    dialog->getCloseButton()->setVisible(true);
    testing_support::InputInjector input(*headless_);
    input.tap(dialog->convertToWorldSpace(dialog->getCloseButton()->getPosition()));
    EXPECT_EQ(told_, std::vector<int>{0});
}

} // namespace
} // namespace dialogtest
