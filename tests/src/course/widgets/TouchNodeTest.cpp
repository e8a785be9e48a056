#include "course/widgets/TouchNode.h"
#include "course/widgets/KwScrollView.h"
#include "course/widgets/TouchNodeChild.h"

#include "support/HeadlessDirector.h"
#include "support/InputInjector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Vec2;
using testing_support::HeadlessDirector;
using testing_support::InputInjector;

namespace {

// A child that writes down what it was told.
class RecordingChild : public engine::Node, public TouchNodeChild {
public:
    static RecordingChild* create() {
        auto* child = new RecordingChild();
        child->init();
        child->autorelease();
        return child;
    }
    void touchBegan(engine::Touch*, engine::Event*) override { heard.push_back("began"); }
    void touchMoved(engine::Touch*, engine::Event*) override { heard.push_back("moved"); }
    void touchEnded(engine::Touch*, engine::Event*, bool isTap) override {
        heard.push_back(isTap ? "ended tap" : "ended");
    }
    std::vector<std::string> heard;
};

// A channel row as the transfer screen builds it: the node inside a scroll view that forwards its touches.
struct Row {
    HeadlessDirector headless;
    InputInjector input{headless};
    TouchNode* node = nullptr;
    KwScrollView* view = nullptr;

    Row() {
        node = TouchNode::create(false, TouchNode::kChannelButtons);
        node->setContentSize(engine::Size(2000.0f, 400.0f));
        view = KwScrollView::create(engine::Size(800.0f, 400.0f), node);
        view->setDirection(engine::ScrollView::Direction::HORIZONTAL);
        view->setBounceable(false);
        view->setTouchCall([this](engine::Touch* t, engine::Event* e) { node->onTouchBegan(t, e); },
                           [this](engine::Touch* t, engine::Event* e) { node->onTouchMoved(t, e); },
                           [this](engine::Touch* t, engine::Event* e) { node->onTouchEnded(t, e); },
                           [this](engine::Touch* t, engine::Event* e) { node->onTouchCancelled(t, e); });
        headless.scene()->addChild(view);
    }
    RecordingChild* addChild(int tag) {
        RecordingChild* child = RecordingChild::create();
        child->setTag(tag);
        node->addChild(child);
        return child;
    }
};

} // namespace

TEST(TouchNodeTest, CreateKeepsItsForm) {
    HeadlessDirector headless;
    engine::RefPtr<TouchNode> node(TouchNode::create(false, 2));
    ASSERT_NE(node.get(), nullptr);
    EXPECT_FALSE(node->isParallax());
    EXPECT_EQ(node->getChildKind(), 2);
    EXPECT_TRUE(node->isTap());
}

// A touch stays a tap only while it never strays 20 points or more from where it began.
TEST(TouchNodeTest, TapRuleTable) {
    struct Case {
        const char* name;
        std::vector<Vec2> moves; // offsets from the start
        bool tap;
    };
    const std::vector<Case> cases = {
        {"still", {}, true},
        {"19 points", {Vec2(19.0f, 0.0f)}, true},
        {"19.9 points up", {Vec2(0.0f, 19.9f)}, true},
        {"20 points", {Vec2(20.0f, 0.0f)}, false},
        {"20 points diagonally", {Vec2(12.0f, -16.0f)}, false},
        {"there and back", {Vec2(10.0f, 0.0f), Vec2(25.0f, 0.0f), Vec2(5.0f, 0.0f), Vec2(0.0f, 0.0f)}, false},
        {"wobble under 20", {Vec2(15.0f, 0.0f), Vec2(-15.0f, 0.0f), Vec2(0.0f, 12.0f)}, true},
    };
    const Vec2 start(300.0f, 200.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Row row;
        RecordingChild* child = row.addChild(1);
        row.input.touchBegin(start);
        EXPECT_TRUE(row.node->isTap());
        for (const Vec2& move : c.moves) {
            row.input.touchMove(start + move);
        }
        const Vec2 end = c.moves.empty() ? start : start + c.moves.back();
        row.input.touchEnd(end);
        ASSERT_FALSE(child->heard.empty());
        EXPECT_EQ(child->heard.front(), "began");
        EXPECT_EQ(child->heard.back(), c.tap ? "ended tap" : "ended");
        EXPECT_EQ(child->heard.size(), c.moves.size() + 2);
        EXPECT_TRUE(row.node->isTap()); // ready for the next touch
    }
}

TEST(TouchNodeTest, NextTouchStartsAsATapAgain) {
    Row row;
    RecordingChild* child = row.addChild(1);
    row.input.drag(Vec2(300.0f, 200.0f), Vec2(400.0f, 200.0f));
    EXPECT_EQ(child->heard.back(), "ended");
    row.input.tap(Vec2(300.0f, 200.0f));
    EXPECT_EQ(child->heard.back(), "ended tap");
}

// Children are found by tags 1 to the number of children; other tags and other kinds of node are not driven.
TEST(TouchNodeTest, ChildrenAreReachedByTagsOneToCount) {
    Row row;
    RecordingChild* first = row.addChild(1);
    RecordingChild* third = row.addChild(3);
    RecordingChild* beyond = row.addChild(7);
    engine::Node* plain = engine::Node::create();
    plain->setTag(2);
    row.node->addChild(plain); // four children: tags 1-4 are looked up

    row.input.tap(Vec2(300.0f, 200.0f));
    EXPECT_EQ(first->heard, (std::vector<std::string>{"began", "ended tap"}));
    EXPECT_EQ(third->heard, (std::vector<std::string>{"began", "ended tap"}));
    EXPECT_TRUE(beyond->heard.empty());
}

TEST(TouchNodeTest, CancelTellsTheChildrenNothing) {
    Row row;
    RecordingChild* child = row.addChild(1);
    row.input.touchBegin(Vec2(300.0f, 200.0f));
    row.input.touchMove(Vec2(330.0f, 200.0f));
    row.input.touchCancel(Vec2(330.0f, 200.0f));
    EXPECT_EQ(child->heard, (std::vector<std::string>{"began", "moved"}));
    EXPECT_FALSE(row.node->isTap());
}

TEST(TouchNodeTest, NeverMovesItsChildren) {
    Row row;
    RecordingChild* child = row.addChild(1);
    child->setPosition(Vec2(100.0f, 50.0f));
    row.input.drag(Vec2(300.0f, 200.0f), Vec2(250.0f, 200.0f));
    EXPECT_EQ(child->getPosition(), Vec2(100.0f, 50.0f));
}
