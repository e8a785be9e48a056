/*
 * Checks the tree of scene nodes: sibling order, the order of enter, exit and cleanup, changes
 * made to the tree during those walks, and drawing order. Recording nodes append each event to a
 * log owned by the test, so whole sequences can be compared. Nodes enter only when their branch
 * hangs under the harness's running scene, and a harness step fires timers and drains nodes that
 * nobody owns any more. Each log is declared before the harness because node destructors still
 * write to it while the harness is torn down.
 */
#include "RecordingNode.h"
#include "support/HeadlessDirector.h"

#include "engine/base/RefPtr.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"

#include <gtest/gtest.h>

namespace {

using engine::Node;
using engine::RefPtr;
using scene_test::RecordingNode;

// Turns nodes into names so that an order can be compared with a plain list and a failure prints
// readable text.
std::vector<std::string> namesOf(const std::vector<Node*>& nodes) {
    std::vector<std::string> names;
    for (const Node* n : nodes) {
        names.push_back(n->getName());
    }
    return names;
}

struct ChildAdd {
    std::string name;
    int z;
};
// Moves the child of that name to a new z; the name must be one of the added ones, as the lookup
// result is used unchecked.
struct Reorder {
    std::string name;
    int z;
};
// The adds run in list order, then the reorders, and expected is the child order after sorting.
struct OrderCase {
    const char* rule;
    std::vector<ChildAdd> adds;
    std::vector<Reorder> reorders;
    std::vector<std::string> expected;
};

class ChildOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ChildOrder, SortsByZThenArrival) {
    testing_support::HeadlessDirector harness;
    const OrderCase& c = GetParam();
    Node* parent = Node::create();
    harness.scene()->addChild(parent);
    for (const ChildAdd& add : c.adds) {
        parent->addChild(Node::create(), add.z, add.name);
    }
    for (const Reorder& r : c.reorders) {
        parent->reorderChild(parent->getChildByName(r.name), r.z);
    }
    // The order is read on the next line, so the sort is requested here and not left to a frame.
    parent->sortAllChildren();
    EXPECT_EQ(namesOf(parent->getChildren()), c.expected) << c.rule;
}

// A reorder counts as a new arrival, even to the same z. In the last case a moves to z 1 behind b,
// then back to z 0 behind c, so z 0 holds c, a and z 1 holds b.
INSTANTIATE_TEST_SUITE_P(
    Rules, ChildOrder,
    ::testing::Values(
        OrderCase{"equal z keeps insertion order", {{"a", 0}, {"b", 0}, {"c", 0}}, {}, {"a", "b", "c"}},
        OrderCase{"lower z first", {{"a", 2}, {"b", -1}, {"c", 0}}, {}, {"b", "c", "a"}},
        OrderCase{"ties inside each z", {{"a", 1}, {"b", 0}, {"c", 1}, {"d", 0}}, {}, {"b", "d", "a", "c"}},
        OrderCase{"reorder to the same z moves behind its equals",
                  {{"a", 0}, {"b", 0}, {"c", 0}},
                  {{"a", 0}},
                  {"b", "c", "a"}},
        OrderCase{"reorder to a new z", {{"a", 0}, {"b", 0}, {"c", 0}}, {{"c", -5}, {"a", 3}}, {"c", "b", "a"}},
        OrderCase{"reorder back to an old z arrives last",
                  {{"a", 0}, {"b", 1}, {"c", 0}},
                  {{"a", 1}, {"a", 0}},
                  {"c", "a", "b"}}));

TEST(NodeHierarchy, TagsNamesAndRefusedAdds) {
    testing_support::HeadlessDirector harness;
    Node* parent = Node::create();
    Node* child = Node::create();
    // The type of the third argument picks the overload: a number is a tag, a string is a name.
    parent->addChild(child, 0, 7);
    parent->addChild(Node::create(), 0, "named");
    EXPECT_EQ(parent->getChildByTag(7), child);
    EXPECT_EQ(parent->getChildByName("named")->getParent(), parent);
    EXPECT_EQ(parent->getChildByTag(8), nullptr);

    Node* other = Node::create();
    other->addChild(child);  // already has a parent
    other->addChild(other);  // itself
    child->addChild(parent); // its own ancestor
    // A refused add must leave both sides as they were: no child is gained and the old parent link
    // stays.
    EXPECT_EQ(other->getChildrenCount(), 0u);
    EXPECT_EQ(child->getChildrenCount(), 0u);
    EXPECT_EQ(child->getParent(), parent);

    parent->removeChildByTag(7);
    // The removed child can still be read because no step has drained the autorelease pool yet.
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 1u);
}

TEST(NodeLifecycle, EnterParentFirstExitChildrenFirst) {
    std::vector<std::string> log;
    testing_support::HeadlessDirector harness;
    RecordingNode* parent = RecordingNode::create("p", &log);
    RecordingNode* child = RecordingNode::create("c", &log);
    parent->addChild(child);
    EXPECT_TRUE(log.empty()) << "nothing enters outside a running scene";

    harness.scene()->addChild(parent);
    // Two full passes, each parent first: the whole branch enters before the first node is told
    // that the transition finished.
    EXPECT_EQ(log, (std::vector<std::string>{"enter:p", "enter:c", "finish:p", "finish:c"}));
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(child->isRunning());
    // The first entry comes from the child's enter note, taken before the child runs its own base
    // onEnter().
    EXPECT_TRUE(child->parentRunning.front()) << "the parent is running when its child enters";

    log.clear();
    // Emptied so that the front entry below belongs to the exit.
    child->parentRunning.clear();
    // Passing false leaves out cleanup, so the log below has exit lines only.
    parent->removeFromParentAndCleanup(false);
    EXPECT_EQ(log, (std::vector<std::string>{"exit:c", "exit:p"}));
    EXPECT_TRUE(child->parentRunning.front()) << "children exit while the parent still runs";
    EXPECT_FALSE(parent->isRunning());
    EXPECT_FALSE(child->isRunning());
}

TEST(NodeLifecycle, RemovalWithAndWithoutCleanup) {
    testing_support::HeadlessDirector harness;
    // The RefPtr keeps the node alive while it has no parent and steps drain the pool.
    RefPtr<Node> node = Node::create();
    int ticks = 0;
    // Scheduled before the node is in a scene; the first tick comes with the first step after it
    // has entered.
    node->schedule([&ticks](float) { ++ticks; }, "tick");
    harness.scene()->addChild(node.get());
    harness.step();
    EXPECT_EQ(ticks, 1);

    node->removeFromParentAndCleanup(false);
    harness.step();
    EXPECT_EQ(ticks, 1) << "an exited node is paused";
    harness.scene()->addChild(node.get());
    harness.step();
    EXPECT_EQ(ticks, 2) << "without cleanup its timers resume on re-entry";

    node->removeFromParent(); // with cleanup
    // Cleanup removed the timer for good, so entering again does not bring it back and the count
    // stays at 2.
    harness.scene()->addChild(node.get());
    harness.step();
    EXPECT_EQ(ticks, 2);
    EXPECT_FALSE(node->isScheduled("tick"));
}

TEST(NodeLifecycle, SiblingsChangedDuringOnEnterAreSafe) {
    std::vector<std::string> log;
    testing_support::HeadlessDirector harness;
    Node* parent = Node::create();
    RecordingNode* a = RecordingNode::create("a", &log);
    RecordingNode* b = RecordingNode::create("b", &log);
    RecordingNode* c = RecordingNode::create("c", &log);
    parent->addChild(a);
    parent->addChild(b);
    // Runs inside a's onEnter, while the parent is still walking its children, so both changes hit
    // a list in use.
    a->onEnterHook = [parent, b, c] {
        parent->removeChild(b); // not entered yet: dies with the autorelease pool, never enters
        parent->addChild(c);    // enters once, right here
    };
    harness.scene()->addChild(parent);
    // b is cleaned up without ever entering or exiting, and c enters once although the walk goes
    // on after the hook.
    EXPECT_EQ(log, (std::vector<std::string>{"enter:a", "cleanup:b", "enter:c", "finish:a", "finish:c"}));
    EXPECT_EQ(namesOf(parent->getChildren()), (std::vector<std::string>{"a", "c"}));
    harness.step();
    // The step drains the pool, which held the last reference to b.
    EXPECT_EQ(log.back(), "dtor:b");
}

TEST(NodeLifecycle, ChangesDeepInsideANestedWalkLeaveTheOuterWalksRight) {
    // The walks of the levels share one stack of children: a grandchild's hook that grows it must not disturb the
    // walk of the level above.
    std::vector<std::string> log;
    testing_support::HeadlessDirector harness;
    Node* root = Node::create();
    RecordingNode* a = RecordingNode::create("a", &log);
    RecordingNode* b = RecordingNode::create("b", &log);
    RecordingNode* c = RecordingNode::create("c", &log);
    RecordingNode* a1 = RecordingNode::create("a1", &log);
    RecordingNode* a2 = RecordingNode::create("a2", &log);
    // Left without a parent until the hook adds it; the autorelease pool keeps it alive until
    // then.
    RecordingNode* late = RecordingNode::create("late", &log);
    root->addChild(a);
    root->addChild(b);
    root->addChild(c);
    a->addChild(a1);
    a->addChild(a2);
    a1->onEnterHook = [root, a, b, a2, late] {
        root->removeChild(b); // an uncle, not entered yet: the outer walk skips it
        a->removeChild(a2);   // a sibling, not entered yet: this walk skips it
        for (int i = 0; i < 40; ++i) {
            late->addChild(Node::create()); // children enough to grow the shared stack when late enters
        }
        root->addChild(late); // enters here, with its forty children
    };
    harness.scene()->addChild(root);
    // late enters inside the hook, before the outer walk gets to c, but it stands behind c in the
    // child list, so the finish pass reaches c first. b and a2 only get their cleanup.
    EXPECT_EQ(log, (std::vector<std::string>{"enter:a", "enter:a1", "cleanup:b", "cleanup:a2", "enter:late", "enter:c",
                                             "finish:a", "finish:a1", "finish:c", "finish:late"}));
    EXPECT_EQ(namesOf(root->getChildren()), (std::vector<std::string>{"a", "c", "late"}));
    // The last of the forty children is running, so the walk over late's children went to its end.
    EXPECT_TRUE(late->getChildren().back()->isRunning());
    harness.step();
}

TEST(NodeLifecycle, RemovingAllChildrenFromOneChildsOnExitIsSafe) {
    std::vector<std::string> log;
    testing_support::HeadlessDirector harness;
    Node* parent = Node::create();
    harness.scene()->addChild(parent);
    struct ExitRemovesSiblings : Node {
        void onExit() override {
            // The base call comes first, so this node has finished its own exit before it empties
            // the parent. That removal includes the node itself, and nothing after it touches the
            // node.
            Node::onExit();
            getParent()->removeAllChildren();
        }
    };
    auto* remover = new ExitRemovesSiblings();
    parent->addChild(remover);
    // Gives up the reference from new, leaving the parent as the owner of the node that removes
    // itself during its exit.
    remover->release();
    parent->addChild(RecordingNode::create("x", &log));
    log.clear();
    parent->removeFromParent();
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    // Both the parent's exit and removeAllChildren() can reach x, yet it must exit once and be
    // cleaned up once.
    EXPECT_EQ(log, (std::vector<std::string>{"exit:x", "cleanup:x"}));
}

TEST(NodeDrawing, VisitsNegativeZThenSelfThenTheRestAndSkipsInvisible) {
    std::vector<std::string> log;
    testing_support::HeadlessDirector harness;
    RecordingNode* root = RecordingNode::create("root", &log);
    // The children are added out of z order, so the expected sequence depends on sorting and not
    // on insertion.
    root->addChild(RecordingNode::create("z1", &log), 1);
    root->addChild(RecordingNode::create("z-1", &log), -1);
    root->addChild(RecordingNode::create("z0", &log), 0);
    root->addChild(RecordingNode::create("z-2", &log), -2);
    RecordingNode* hidden = RecordingNode::create("hidden", &log);
    hidden->addChild(RecordingNode::create("under-hidden", &log));
    hidden->setVisible(false);
    root->addChild(hidden, -1);

    RefPtr<engine::Renderer> renderer(new engine::Renderer());
    renderer->release();
    root->visit(renderer.get(), engine::Mat4::IDENTITY, 0);
    // The hidden node also takes its visible child out of the drawing. The root is in no scene, so
    // draw lines are the only entries in the log.
    EXPECT_EQ(log, (std::vector<std::string>{"draw:z-2", "draw:z-1", "draw:root", "draw:z0", "draw:z1"}));

    log.clear();
    // The recording draw() ignores its renderer and would log even with null, so an empty log
    // shows that it was not called.
    root->visit(nullptr, engine::Mat4::IDENTITY, 0);
    EXPECT_TRUE(log.empty()) << "a headless walk draws nothing";
}

} // namespace
