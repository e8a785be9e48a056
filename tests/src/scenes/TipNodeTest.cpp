/*
 * Checks the tip bubble's layout and lifetime under a headless director. TipNode keeps one current
 * bubble, reached through getIntance, placed and shown by showTips and let go by destoryTipNode,
 * so the fixture destroys it after each test, ahead of the scene it hangs on. Layout tests take
 * the arrow's tip to world space and back into the layer's space, since showTips reads its target
 * in the parent's space. The remaining tests cover touches, replacement, loss of the parent and
 * missing pictures.
 */
#include "scenes/TipNode.h"

#include "engine/base/RefPtr.h"
#include "engine/events/Touch.h"
#include "engine/files/FileUtils.h"
#include "engine/label/Label.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/sprites/Scale9Sprite.h"
#include "engine/sprites/Sprite.h"
#include "support/HeadlessDirector.h"
#include "support/InputInjector.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using engine::Size;
using engine::Vec2;

const std::string kPictures = std::string(PELORIN_SOURCE_DIR) + "/tests/data/scenes/";
// The stand-in arrows (tests/data/scenes/make_fixtures.py): 14 × 22 on the sides, 22 × 14 above and below.
const Size kSideArrow(14, 22);
const Size kEndArrow(22, 14);
// Fits on one line, while the long text has to wrap at 350 points; the wrapping test depends on
// that difference.
const char kShortText[] = "Coins";
const char kLongText[] = "Every lesson you finish fills the bar a little more, and a full bar gives you a new "
                         "level with a present.";

enum class Edge { Left, Right, Top, Bottom };

/// The visible arrow's point (the middle of its outer edge) in world space.
Vec2 arrowPoint(TipNode* tip, Edge edge) {
    // Points are given in the arrow's own space, which starts at its bottom-left corner whatever
    // its anchor is. The left arrow's tip is therefore (0, 11) and the top arrow's (11, 14).
    switch (edge) {
    case Edge::Left:
        return tip->getLeftArrow()->convertToWorldSpace(Vec2(0, kSideArrow.height / 2));
    case Edge::Right:
        return tip->getRightArrow()->convertToWorldSpace(Vec2(kSideArrow.width, kSideArrow.height / 2));
    case Edge::Top:
        return tip->getTopArrow()->convertToWorldSpace(Vec2(kEndArrow.width / 2, kEndArrow.height));
    case Edge::Bottom:
        return tip->getBottomArrow()->convertToWorldSpace(Vec2(kEndArrow.width / 2, 0));
    }
    // No Edge value gets here; the return only gives the function a result on every path.
    return Vec2();
}

std::vector<Edge> visibleArrows(TipNode* tip) {
    std::vector<Edge> shown;
    if (tip->getLeftArrow()->isVisible()) {
        shown.push_back(Edge::Left);
    }
    if (tip->getRightArrow()->isVisible()) {
        shown.push_back(Edge::Right);
    }
    if (tip->getTopArrow()->isVisible()) {
        shown.push_back(Edge::Top);
    }
    if (tip->getBottomArrow()->isVisible()) {
        shown.push_back(Edge::Bottom);
    }
    return shown;
}

void expectNear(const Vec2& actual, const Vec2& expected, const std::string& what) {
    // A hundredth of a point absorbs the float rounding that comes from scaling by 2/3 and
    // converting between spaces.
    EXPECT_NEAR(actual.x, expected.x, 0.01f) << what;
    EXPECT_NEAR(actual.y, expected.y, 0.01f) << what;
}

class TipNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedRoot_ = engine::FileUtils::getInstance()->getDefaultResourceRootPath();
        // Has to be set before a test asks for the bubble, because the pictures are looked up
        // while the bubble is being built.
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(kPictures);
        // Built here and held in an optional, so that TearDown can destroy it at a chosen point
        // and not only when the fixture itself goes.
        director_.emplace(Size(1024, 768), Size(1024, 768));
        // A course layer away from the origin, so that "the parent's space" is not the world's by luck.
        layer_ = engine::Layer::create();
        layer_->setPosition(30, 40);
        scene()->addChild(layer_.get());
    }

    void TearDown() override {
        // The bubble goes first, while its parent still exists; the layer reference is dropped
        // before the director and its scene, and the shared root path is restored last.
        TipNode::destoryTipNode();
        layer_.reset();
        director_.reset();
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(savedRoot_);
    }

    // Asks the director each time because a test may replace the running scene, which would leave
    // a kept pointer stale.
    engine::Scene* scene() { return director_->scene(); }
    Vec2 inLayer(const Vec2& world) { return layer_->convertToNodeSpace(world); }

    std::string savedRoot_;
    std::optional<testing_support::HeadlessDirector> director_;
    engine::RefPtr<engine::Layer> layer_;
};

TEST_F(TipNodeTest, FirstBubbleIsBuiltHiddenOnTheParentAtTwoThirds) {
    TipNode* tip = TipNode::getIntance(layer_.get());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->getParent(), layer_.get());
    EXPECT_EQ(tip->getLocalZOrder(), TipNode::kZOrder);
    EXPECT_FLOAT_EQ(tip->getScale(), 2.0f / 3.0f);
    // Building and showing are separate steps: getIntance only attaches the bubble, and the node,
    // its root and isShown all stay off until showTips is called.
    EXPECT_FALSE(tip->isVisible());
    EXPECT_FALSE(tip->getRoot()->isVisible());
    EXPECT_FALSE(tip->isShown());
    // With a bubble already in place, a call without a parent returns it where it is and does not
    // move it to the running scene.
    EXPECT_EQ(TipNode::getIntance(), tip) << "later calls return the same bubble";
    EXPECT_EQ(TipNode::getIntance(layer_.get()), tip);
    EXPECT_EQ(TipNode::current(), tip);

    // The panel and its text, as built: anchor top-left, label of the system font at 32 points from (10, 10).
    EXPECT_EQ(tip->getPanel()->getAnchorPoint(), Vec2(0, 1));
    EXPECT_EQ(tip->getTextLabel()->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(tip->getTextLabel()->getPosition(), Vec2(10, 10));
    EXPECT_FLOAT_EQ(tip->getTextLabel()->getFontSize(), 32.0f);
    EXPECT_FLOAT_EQ(tip->getTextLabel()->getMaxLineWidth(), 350.0f);
    EXPECT_EQ(tip->getLeftArrow()->getContentSize(), kSideArrow) << "the fixture pictures were found";
    EXPECT_EQ(tip->getTopArrow()->getContentSize(), kEndArrow);
}

TEST_F(TipNodeTest, WithoutAParentTheBubbleGoesOnTheRunningScene) {
    TipNode* tip = TipNode::getIntance();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->getParent(), scene());
}

// Eight flag sets, two texts and three targets make 48 shows of one bubble, so each show also has
// to undo the arrow, anchor and panel size left by the one before.
TEST_F(TipNodeTest, TheVisibleArrowPointsAtTheTarget) {
    // Each row: the flags of showTips, the one arrow that shows, and where it sits on the panel (W × H) as the
    // layout rules place it: its anchor and its position.
    struct Case {
        const char* name;
        bool arrowLeft, arrowTop, arrowOnSide;
        Edge edge;
        Vec2 anchor;
        // Position of the arrow as a function of the panel size.
        Vec2 (*position)(const Size& panel);
    };
    // With arrowOnSide set, arrowLeft picks the left or right edge and arrowTop the end of it;
    // without it, arrowTop picks the edge and arrowLeft the end. The arrow sits 20 points from the
    // corner: on a 100 × 60 panel the second row puts it at (100, 40).
    const std::vector<Case> cases = {
        {"left edge near the top (experience bar)", true, true, true, Edge::Left, Vec2(1, 1),
         [](const Size& p) { return Vec2(0, p.height - 20); }},
        {"right edge near the top (course map coins)", false, true, true, Edge::Right, Vec2(0, 1),
         [](const Size& p) { return Vec2(p.width, p.height - 20); }},
        {"left edge near the bottom", true, false, true, Edge::Left, Vec2(1, 0),
         [](const Size&) { return Vec2(0, 20); }},
        {"right edge near the bottom", false, false, true, Edge::Right, Vec2(0, 0),
         [](const Size& p) { return Vec2(p.width, 20); }},
        {"top edge at the left end", true, true, false, Edge::Top, Vec2(0, 0),
         [](const Size& p) { return Vec2(20, p.height); }},
        {"top edge at the right end (user panel coins)", false, true, false, Edge::Top, Vec2(1, 0),
         [](const Size& p) { return Vec2(p.width - 20, p.height); }},
        {"bottom edge at the left end", true, false, false, Edge::Bottom, Vec2(0, 1),
         [](const Size&) { return Vec2(20, 0); }},
        {"bottom edge at the right end", false, false, false, Edge::Bottom, Vec2(1, 1),
         [](const Size& p) { return Vec2(p.width - 20, 0); }},
    };
    // These are in the layer's space, so (1000, 3) is (1030, 43) in the world, past the right edge
    // of the 1024-point screen. The arrow still has to meet the target and is not pulled back into
    // view.
    const Vec2 targets[] = {Vec2(500, 400), Vec2(12.5f, 700), Vec2(1000, 3)};
    TipNode* tip = TipNode::getIntance(layer_.get());
    ASSERT_NE(tip, nullptr);
    for (const Case& c : cases) {
        for (const char* text : {kShortText, kLongText}) {
            for (const Vec2& target : targets) {
                const std::string what = std::string(c.name) + ", text \"" + text + "\" at (" +
                                         std::to_string(target.x) + ", " + std::to_string(target.y) + ")";
                tip->showTips(text, target, c.arrowLeft, c.arrowTop, c.arrowOnSide);
                const std::vector<Edge> shown = visibleArrows(tip);
                ASSERT_EQ(shown.size(), 1u) << what;
                EXPECT_EQ(shown[0], c.edge) << what;
                // Read after showTips, because each show sizes the panel to its text and the
                // expected arrow position depends on that size.
                const Size panel = tip->getPanel()->getContentSize();
                engine::Sprite* arrow = c.edge == Edge::Left    ? tip->getLeftArrow()
                                        : c.edge == Edge::Right ? tip->getRightArrow()
                                        : c.edge == Edge::Top   ? tip->getTopArrow()
                                                                : tip->getBottomArrow();
                EXPECT_EQ(arrow->getAnchorPoint(), c.anchor) << what;
                expectNear(arrow->getPosition(), c.position(panel), what + ": arrow on the panel");
                expectNear(inLayer(arrowPoint(tip, c.edge)), target, what + ": arrow point");
                EXPECT_TRUE(tip->isShown()) << what;
                // The bubble node stays at its parent's origin; it is the panel inside it that
                // moves to the target.
                EXPECT_EQ(tip->getPosition(), Vec2(0, 0)) << what;
                EXPECT_EQ(tip->getContentSize(), panel) << what;
            }
        }
    }
}

TEST_F(TipNodeTest, SideArrowOffsetsFollowTheTable) {
    // The panel's top-left corner is the target ÷ 2/3 plus the offset; here for the coin counter of the course map
    // (right edge near the top): (−w − W, H − y + h/2) with y = H − 20.
    TipNode* tip = TipNode::getIntance(layer_.get());
    ASSERT_NE(tip, nullptr);
    const Vec2 target(300, 200);
    tip->showTips(kShortText, target, false, true, true);
    const Size panel = tip->getPanel()->getContentSize();
    // The target divided by 2/3 is (450, 300). The panel height cancels out, leaving 20 + 11 = 31
    // for y, so the corner is expected at (436 − panel width, 331).
    const Vec2 expected = target / (2.0f / 3.0f) + Vec2(-kSideArrow.width - panel.width,
                                                        panel.height - (panel.height - 20) + kSideArrow.height / 2);
    expectNear(tip->getPanel()->getPosition(), expected, "panel corner");
}

TEST_F(TipNodeTest, TextWrapsAtThreeHundredFiftyPointsAndThePanelHugsIt) {
    struct Case {
        const char* text;
        bool wraps;
    };
    // The empty text is a case of its own: the panel still has to be the label's size plus its
    // margins when there is no glyph to measure.
    const Case cases[] = {{kShortText, false}, {kLongText, true}, {"", false}};
    TipNode* tip = TipNode::getIntance(layer_.get());
    ASSERT_NE(tip, nullptr);
    for (const Case& c : cases) {
        tip->showTips(c.text, Vec2(400, 300), true, true, true);
        engine::Label* label = tip->getTextLabel();
        const Size text = label->getContentSize();
        EXPECT_EQ(label->getString(), c.text);
        EXPECT_LE(text.width, 350.0f) << c.text;
        if (c.wraps) {
            EXPECT_GT(label->getStringNumLines(), 1) << c.text;
            // The upper limit alone would also accept text broken far too early, so wrapped lines
            // need a lower limit as well.
            EXPECT_GT(text.width, 250.0f) << "lines fill most of the width: " << c.text;
        } else {
            // At most one, because an empty label may count as no line or as one.
            EXPECT_LE(label->getStringNumLines(), 1) << c.text;
        }
        // The label starts at (10, 10) and has the same margin on the far sides, so a text of 60 ×
        // 37 gives a panel of 80 × 57.
        EXPECT_EQ(tip->getPanel()->getContentSize(), Size(text.width + 20, text.height + 20)) << c.text;
    }
}

TEST_F(TipNodeTest, TwoShowsInARowMoveTheBubbleAndSwapTheArrow) {
    TipNode* tip = TipNode::getIntance(layer_.get());
    ASSERT_NE(tip, nullptr);
    tip->showTips(kShortText, Vec2(100, 100), true, true, true);
    const Vec2 first = tip->getPanel()->getPosition();
    tip->showTips(kShortText, Vec2(600, 500), false, true, false);
    EXPECT_NE(tip->getPanel()->getPosition(), first);
    EXPECT_FALSE(tip->getLeftArrow()->isVisible()) << "the first call's arrow is hidden";
    // Comparing the whole list also rules out a second arrow left on beside the right one.
    EXPECT_EQ(visibleArrows(tip), std::vector<Edge>{Edge::Top});
    expectNear(inLayer(arrowPoint(tip, Edge::Top)), Vec2(600, 500), "second target");
}

TEST_F(TipNodeTest, TouchesElsewhereHideTheBubbleAndTouchesOnItDoNot) {
    // Touches in world space (the layer sits at (30, 40)); the bubble is shown afresh for each row.
    enum class Gesture { Tap, MoveWithin, MoveOut, EndOutside };
    struct Case {
        const char* name;
        bool shownBefore;
        Gesture gesture;
        bool onPanel; // where the touch begins
        bool shownAfter;
    };
    const Case cases[] = {
        {"a tap on the panel keeps it", true, Gesture::Tap, true, true},
        {"a tap elsewhere hides it", true, Gesture::Tap, false, false},
        {"a touch moving within the panel keeps it", true, Gesture::MoveWithin, true, true},
        {"a touch moving off the panel hides it", true, Gesture::MoveOut, true, false},
        {"a touch that ends elsewhere without moving keeps it", true, Gesture::EndOutside, true, true},
        {"a hidden bubble stays hidden and unchanged", false, Gesture::Tap, false, false},
    };
    testing_support::InputInjector input(*director_);
    TipNode* tip = TipNode::getIntance(layer_.get());
    ASSERT_NE(tip, nullptr);
    for (const Case& c : cases) {
        // Even the hidden row is shown first and then switched off, so its panel has a real size
        // and place and the touch meets a bubble that was hidden after use.
        tip->showTips(kLongText, Vec2(400, 300), true, true, true);
        tip->setVisible(c.shownBefore);
        const engine::Rect box = engine::Rect(Vec2(), tip->getPanel()->getContentSize());
        // The points are chosen in the panel's own space and then converted, so they hold for any
        // text size. The outside one lies 30 points beyond the bottom-right corner both ways.
        const Vec2 centre = tip->getPanel()->convertToWorldSpace(Vec2(box.size.width / 2, box.size.height / 2));
        const Vec2 corner = tip->getPanel()->convertToWorldSpace(Vec2(2, 2));
        const Vec2 outside = tip->getPanel()->convertToWorldSpace(Vec2(box.size.width + 30, -30));
        // Confirms the three points before any touch, so that a failing row speaks of the touch
        // handling and not of a badly placed point.
        ASSERT_TRUE(tip->panelContainsWorldPoint(centre));
        ASSERT_TRUE(tip->panelContainsWorldPoint(corner));
        ASSERT_FALSE(tip->panelContainsWorldPoint(outside));
        const Vec2 start = c.onPanel ? centre : outside;
        switch (c.gesture) {
        case Gesture::Tap:
            input.tap(start);
            break;
        case Gesture::MoveWithin:
            input.drag(start, corner);
            break;
        case Gesture::MoveOut:
            input.drag(start, outside);
            break;
        case Gesture::EndOutside:
            // There is no move between the two, which shows that only where a touch begins or
            // moves can hide the bubble; the place where it ends does not count.
            input.touchBegin(start);
            input.touchEnd(outside);
            break;
        }
        EXPECT_EQ(tip->isVisible(), c.shownAfter) << c.name;
    }
}

// Returning true claims the touch, and without that the engine would not deliver its later moves,
// which the bubble needs in order to hide when a finger slides off it. The handler is called
// directly with a null event, so it must not depend on one.
TEST_F(TipNodeTest, TheTouchHandlerAlwaysTakesTheTouch) {
    TipNode* tip = TipNode::getIntance(layer_.get());
    ASSERT_NE(tip, nullptr);
    engine::RefPtr<engine::Touch> touch(engine::Touch::create());
    touch->setTouchInfo(0, Vec2(1, 1));
    EXPECT_TRUE(tip->onTouchBegan(touch.get(), nullptr)) << "hidden";
    tip->showTips(kShortText, Vec2(500, 400), true, true, true);
    EXPECT_TRUE(tip->onTouchBegan(touch.get(), nullptr)) << "shown, touched elsewhere";
    EXPECT_FALSE(tip->isVisible());
}

TEST_F(TipNodeTest, DestroyLetsGoAndTheNextCallBuildsANewHiddenBubble) {
    // The reference keeps the old bubble in memory after it is destroyed. Its parent can then
    // still be read, and the new bubble cannot land on the same address and upset the comparison
    // of pointers below.
    engine::RefPtr<TipNode> old(TipNode::getIntance(layer_.get()));
    ASSERT_TRUE(old);
    old->showTips(kShortText, Vec2(500, 400), true, true, true);
    TipNode::destoryTipNode();
    EXPECT_EQ(TipNode::current(), nullptr);
    EXPECT_EQ(old->getParent(), nullptr) << "the old bubble left its parent";
    TipNode::destoryTipNode(); // twice is harmless

    TipNode* fresh = TipNode::getIntance(layer_.get());
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old.get());
    EXPECT_EQ(fresh->getParent(), layer_.get());
    EXPECT_FALSE(fresh->isShown());
    EXPECT_EQ(layer_->getChildrenCount(), 1u) << "one bubble on the layer";
}

TEST_F(TipNodeTest, AnotherParentReplacesTheBubble) {
    engine::RefPtr<TipNode> old(TipNode::getIntance(layer_.get()));
    engine::Layer* other = engine::Layer::create();
    scene()->addChild(other);
    // A different parent makes getIntance build a new bubble and detach the old one, so a pointer
    // taken earlier no longer refers to the current bubble.
    TipNode* moved = TipNode::getIntance(other);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, old.get());
    EXPECT_EQ(moved->getParent(), other);
    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_EQ(layer_->getChildrenCount(), 0u);
}

TEST_F(TipNodeTest, ParentThatGoesLeavesNoDanglingBubble) {
    // Each way the parent can go; afterwards every call works on a new bubble (ASan catches any stale pointer).
    enum class Going { RemovedWithCleanup, RemovedWithoutCleanup, SceneReplaced };
    struct Case {
        const char* name;
        Going going;
    };
    const Case cases[] = {
        {"the layer is removed and freed", Going::RemovedWithCleanup},
        {"the layer is removed without cleanup and freed", Going::RemovedWithoutCleanup},
        {"the scene is replaced", Going::SceneReplaced},
    };
    for (const Case& c : cases) {
        // No reference is kept to this layer, so the scene is its only lasting owner and taking it
        // out lets it be freed when the pool drains.
        engine::Layer* parent = engine::Layer::create();
        scene()->addChild(parent);
        TipNode* tip = TipNode::getIntance(parent);
        ASSERT_NE(tip, nullptr) << c.name;
        tip->showTips(kShortText, Vec2(500, 400), true, true, true);
        switch (c.going) {
        case Going::RemovedWithCleanup:
            parent->removeFromParent();
            break;
        case Going::RemovedWithoutCleanup:
            // Passing false skips the cleanup pass, so a bubble that learned of its parent's end
            // through cleanup alone would miss this case.
            scene()->removeChild(parent, false);
            break;
        case Going::SceneReplaced:
            director_->runScene(engine::Scene::create());
            break;
        }
        director_->step(); // drains the pool: the parent is freed
        // Asked for without a parent, so the bubble has to land on the scene running now, which in
        // the last row is the replacement.
        TipNode* fresh = TipNode::getIntance();
        ASSERT_NE(fresh, nullptr) << c.name;
        EXPECT_EQ(fresh->getParent(), scene()) << c.name;
        EXPECT_FALSE(fresh->isShown()) << c.name;
        fresh->showTips(kLongText, Vec2(300, 300), false, true, false);
        EXPECT_TRUE(fresh->isShown()) << c.name;
        testing_support::InputInjector(*director_).tap(Vec2(1, 1));
        EXPECT_FALSE(fresh->isVisible()) << c.name << ": the new bubble hears touches";
        // Leaves no current bubble behind, so the next row starts by building its own.
        TipNode::destoryTipNode();
        EXPECT_EQ(TipNode::current(), nullptr) << c.name;
    }
}

// Nothing asks for a bubble between the loss of the parent and the destroy call, so the destroy
// call itself has to cope with the parent being gone.
TEST_F(TipNodeTest, DestroyAfterTheParentWentIsHarmless) {
    engine::Layer* parent = engine::Layer::create();
    scene()->addChild(parent);
    ASSERT_NE(TipNode::getIntance(parent), nullptr);
    scene()->removeChild(parent, false);
    director_->step();
    TipNode::destoryTipNode();
    EXPECT_EQ(TipNode::current(), nullptr);
}

TEST_F(TipNodeTest, MissingPicturesGiveAnEmptyBubbleAndOneLogLine) {
    testing_support::TempDir empty("tips-missing");
    // The fixture has already set the picture folder, but nothing is loaded before getIntance, so
    // changing the root here is early enough. TearDown puts the saved path back.
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(empty.slashed());
    testing_support::LogCapture log;
    TipNode* tip = TipNode::getIntance(layer_.get());
    ASSERT_NE(tip, nullptr);
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << log.text();
    EXPECT_NE(lines[0].find("[tips]"), std::string::npos) << lines[0];
    // Both names are looked for in the same line: the missing pictures are gathered into one
    // message, not reported one by one.
    EXPECT_NE(lines[0].find("vora/img/tips/tipsPanel.png"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("vora/img/tips/tips_bottom.png"), std::string::npos) << lines[0];
    EXPECT_EQ(tip->getPanel()->getSpriteFrame(), nullptr);
    EXPECT_EQ(tip->getLeftArrow()->getTexture(), nullptr);
    EXPECT_EQ(tip->getLeftArrow()->getContentSize(), Size(0, 0));

    tip->showTips(kShortText, Vec2(500, 400), true, true, true);
    EXPECT_TRUE(tip->isShown()) << "the text still shows";
    // Without a picture the arrow has no size, so its tip is its own origin; arrowPoint assumes 14
    // × 22 and would look in the wrong place.
    expectNear(inLayer(tip->getLeftArrow()->convertToWorldSpace(Vec2())), Vec2(500, 400), "empty arrow");
    // Still one line: missing pictures are reported when the bubble is built and not again when it
    // is shown.
    EXPECT_EQ(log.lines().size(), 1u) << log.text();
}

// A plain TEST, because the fixture would supply a scene. Destroying the director first clears any
// scene left by an earlier test, and doing so again at the end removes an instance the call may
// have created.
TEST(TipNodeWithoutScene, NoParentAndNoSceneGivesNullAndChangesNothing) {
    engine::Director::destroyInstance();
    testing_support::LogCapture log;
    EXPECT_EQ(TipNode::getIntance(), nullptr);
    EXPECT_EQ(TipNode::current(), nullptr);
    EXPECT_EQ(log.count(engine::LogLevel::Warning, "[tips]"), 1u) << log.text();
    engine::Director::destroyInstance();
}

} // namespace
