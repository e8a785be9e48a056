/*
 * Delivery order is checked as text: a test registers listeners that refuse every touch, injects
 * one tap through beganOrder() and compares the listener names in the order they logged the call.
 * Because each listener refuses, the tap passes along the whole chain and each name turns up once.
 * The fixture's recorder and dispatcher are shared by all steps of a test, so a later tap sees the
 * registrations, pauses and priority changes made before it. The last test sends no input and
 * looks at registration state and log output instead.
 */
#include "EventSceneTest.h"

#include <functional>

namespace events_test {
namespace {

using engine::Node;
using engine::Vec2;

// The helpers are public because the table callbacks call them through an EventOrder&, which a
// test body, living in a derived class, could not do with protected members.
class EventOrder : public EventSceneTest {
public:
    /// A non-claiming listener named after `node`.
    void listenOn(Node* node) {
        dispatcher()->addEventListenerWithSceneGraphPriority(recorder().touchListener(node->getName(), false), node);
    }
    // The priority becomes part of the name, so listenAt(-5) is logged as "fixed-5".
    void listenAt(int priority) {
        dispatcher()->addEventListenerWithFixedPriority(
            recorder().touchListener("fixed" + std::to_string(priority), false), priority);
    }
    // Taking the log also clears it, so repeated calls in one test report only their own tap. The
    // listeners must refuse the touch: one that claimed it would log the end as well and appear
    // twice.
    std::string beganOrder() {
        input().tap(Vec2(1, 1));
        std::string order = recorder().take();
        // Only the order matters here: "a began #0, b began #0" -> "a b".
        std::string names;
        // In "a began #0, b began #0" the first pass cuts "a" at the space at 1, finds the comma
        // at 10 and continues at 12; the second finds no comma and jumps to the size, 22. Adding 2
        // to npos would wrap to 1 and the loop would never finish. A name must hold no space, or
        // only its first word is kept.
        for (size_t start = 0; start < order.size();) {
            size_t space = order.find(' ', start);
            names += (names.empty() ? "" : " ") + order.substr(start, space - start);
            size_t next = order.find(", ", space);
            start = next == std::string::npos ? order.size() : next + 2;
        }
        return names;
    }
};

struct OrderCase {
    const char* name;
    // Receives the fixture as an argument and registers the listeners on the scene that
    // resetScene() has just made.
    std::function<void(EventOrder&)> build;
    const char* expected;
};

TEST_F(EventOrder, FixedNegativeThenFrontMostNodeThenFixedPositive) {
    const OrderCase cases[] = {
        {"fixed priorities around the scene graph, lower first",
         [](EventOrder& t) {
             // Registered as 7, -1, node, -5, 1, so insertion order alone cannot give the expected
             // result.
             t.listenAt(7);
             t.listenAt(-1);
             t.listenOn(t.addNode(t.scene(), 0, "node"));
             t.listenAt(-5);
             t.listenAt(1);
         },
         "fixed-5 fixed-1 node fixed1 fixed7"},
        {"higher local z is in front",
         [](EventOrder& t) {
             t.listenOn(t.addNode(t.scene(), 0, "z0"));
             t.listenOn(t.addNode(t.scene(), 2, "z2"));
             t.listenOn(t.addNode(t.scene(), 1, "z1"));
         },
         "z2 z1 z0"},
        {"equal z: the later child is in front",
         [](EventOrder& t) {
             t.listenOn(t.addNode(t.scene(), 0, "first"));
             t.listenOn(t.addNode(t.scene(), 0, "second"));
         },
         "second first"},
        {"children are in front of their parent unless their z is negative",
         [](EventOrder& t) {
             Node* parent = t.addNode(t.scene(), 0, "parent");
             // The child at -1 is registered before its parent, yet it is called after it.
             t.listenOn(t.addNode(parent, -1, "under"));
             t.listenOn(parent);
             t.listenOn(t.addNode(parent, 0, "over"));
         },
         "over parent under"},
        {"a later sibling's subtree is in front of an earlier sibling's",
         [](EventOrder& t) {
             Node* a = t.addNode(t.scene(), 0, "a");
             Node* b = t.addNode(t.scene(), 0, "b");
             // Local z only ranks siblings. b comes after a at equal z, so its whole subtree is in
             // front and bUnder at -5 still beats aChild at 9.
             t.listenOn(t.addNode(b, -5, "bUnder"));
             t.listenOn(t.addNode(a, 9, "aChild"));
         },
         "bUnder aChild"},
        {"reordering moves a node",
         [](EventOrder& t) {
             Node* low = t.addNode(t.scene(), 0, "low");
             t.listenOn(low);
             t.listenOn(t.addNode(t.scene(), 1, "high"));
             // Happens after both registrations: low rises from 0 to 2 and passes high at 1, so
             // the order has to follow the tree as it is at the tap.
             t.scene()->reorderChild(low, 2);
         },
         "low high"},
        {"global z beats the tree",
         [](EventOrder& t) {
             // Global z is compared first: deep at 1 leads and sunk at -1 comes last, although
             // their local z values, -1 under -3 and 9, would put them the other way round.
             Node* deep = t.addNode(t.addNode(t.scene(), -3, "parent"), -1, "deep");
             deep->setGlobalZOrder(1.0f);
             t.listenOn(t.addNode(t.scene(), 5, "top"));
             t.listenOn(deep);
             Node* sunk = t.addNode(t.scene(), 9, "sunk");
             sunk->setGlobalZOrder(-1.0f);
             t.listenOn(sunk);
         },
         "deep top sunk"},
        {"listeners of one node keep their order of registration",
         [](EventOrder& t) {
             Node* node = t.addNode(t.scene(), 0, "node");
             t.listenOn(node);
             // Registered without listenOn(), which would give both listeners the node's name and
             // make them impossible to tell apart.
             t.dispatcher()->addEventListenerWithSceneGraphPriority(t.recorder().touchListener("again", false), node);
         },
         "node again"},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Must precede build(): listeners left from the previous case would answer the tap too,
        // and the callbacks add their nodes to the current scene.
        resetScene();
        c.build(*this);
        EXPECT_EQ(beganOrder(), c.expected);
    }
}

TEST_F(EventOrder, LiveFixedPriorityMovesTheListener) {
    auto* mover = recorder().touchListener("mover", false);
    dispatcher()->addEventListenerWithFixedPriority(mover, 5);
    listenOn(addNode(scene(), 0, "node"));
    listenAt(-2);
    EXPECT_EQ(beganOrder(), "fixed-2 node mover");

    // Takes effect on a listener that is already registered: from 5, behind the node, to -3, ahead
    // of the one at -2.
    dispatcher()->setPriority(mover, -3);
    EXPECT_EQ(mover->getFixedPriority(), -3);
    EXPECT_EQ(beganOrder(), "mover fixed-2 node");

    dispatcher()->setPriority(mover, 0); // reserved: refused
    EXPECT_EQ(mover->getFixedPriority(), -3);
    EXPECT_EQ(beganOrder(), "mover fixed-2 node");
}

TEST_F(EventOrder, SceneGraphListenerKeepsItsNodeOrder) {
    Node* node = addNode(scene(), 0, "node");
    auto* listener = recorder().touchListener("node", false);
    dispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
    listenAt(-1);
    // A listener bound to a node ignores a fixed priority. Had -9 been applied, it would be called
    // before the one at -1.
    dispatcher()->setPriority(listener, -9);
    EXPECT_EQ(listener->getFixedPriority(), 0);
    EXPECT_EQ(beganOrder(), "fixed-1 node");
}

TEST_F(EventOrder, PausedAndNotRunningNodesAreSkipped) {
    Node* parent = addNode(scene(), 0, "parent");
    Node* child = addNode(parent, 0, "child");
    Node* other = addNode(scene(), -1, "other");
    listenOn(parent);
    listenOn(child);
    listenOn(other);
    EXPECT_EQ(beganOrder(), "child parent other");

    parent->pause(); // the node only, not its children
    EXPECT_EQ(beganOrder(), "child other");
    parent->resume();
    // The true extends the pause to the child's listeners, so only other is left; resuming needs
    // the same flag to bring both back.
    dispatcher()->pauseEventListenersForTarget(parent, true);
    EXPECT_EQ(beganOrder(), "other");
    dispatcher()->resumeEventListenersForTarget(parent, true);
    EXPECT_EQ(beganOrder(), "child parent other");

    // The parent owns its nodes, so this reference keeps other alive while it is out of the tree.
    engine::RefPtr<Node> kept(other);
    other->removeFromParentAndCleanup(false); // keeps its listener, but is no longer running
    EXPECT_EQ(beganOrder(), "child parent");
    // Adding the node back is enough for its listener to be called again; nothing is registered a
    // second time.
    scene()->addChild(other, -1);
    EXPECT_EQ(beganOrder(), "child parent other");

    engine::RefPtr<Node> offstage(Node::create()); // never added to the running scene
    offstage->setName("offstage");
    listenOn(offstage.get());
    EXPECT_EQ(beganOrder(), "child parent other");
    // offstage is not part of the scene, so its listener is removed by hand while the node still
    // exists.
    dispatcher()->removeEventListenersForTarget(offstage.get());
}

TEST_F(EventOrder, CleanupRemovesTheListenersOfASubtree) {
    Node* parent = addNode(scene(), 0, "parent");
    Node* child = addNode(parent, 0, "child");
    auto* childListener = recorder().touchListener("child", false);
    dispatcher()->addEventListenerWithSceneGraphPriority(childListener, child);
    listenOn(parent);
    // With true the listeners of parent and child are unregistered, unlike the removal with false,
    // after which a node's listener works again once the node is back.
    parent->removeFromParentAndCleanup(true);
    EXPECT_FALSE(childListener->isRegistered());
    EXPECT_EQ(beganOrder(), "");
}

struct RefusalCase {
    const char* name;
    // Returns the listener it tried to register, so the test can ask whether the dispatcher took
    // it.
    std::function<engine::EventListener*(EventOrder&)> add;
};

TEST_F(EventOrder, InvalidRegistrationsAreRefusedWithALogLine) {
    const RefusalCase cases[] = {
        {"fixed priority 0",
         [](EventOrder& t) {
             auto* l = t.recorder().touchListener("x");
             t.dispatcher()->addEventListenerWithFixedPriority(l, 0);
             return l;
         }},
        {"scene graph without a node",
         [](EventOrder& t) {
             auto* l = t.recorder().touchListener("x");
             t.dispatcher()->addEventListenerWithSceneGraphPriority(l, nullptr);
             return l;
         }},
        {"touch listener without onTouchBegan",
         [](EventOrder& t) {
             auto* l = engine::EventListenerTouchOneByOne::create();
             t.dispatcher()->addEventListenerWithFixedPriority(l, 1);
             return l;
         }},
        {"keyboard listener without callbacks",
         [](EventOrder& t) {
             auto* l = engine::EventListenerKeyboard::create();
             t.dispatcher()->addEventListenerWithFixedPriority(l, 1);
             return l;
         }},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so a line logged by an earlier refusal cannot satisfy the
        // check.
        LogCapture log;
        engine::EventListener* listener = c.add(*this);
        EXPECT_FALSE(listener->isRegistered());
        EXPECT_TRUE(log.contains("[events]"));
    }

    auto* once = recorder().touchListener("once");
    dispatcher()->addEventListenerWithFixedPriority(once, 1);
    // Starts after the first, valid registration. The second call must leave the listener at
    // priority 1, not move it to 2.
    LogCapture log;
    dispatcher()->addEventListenerWithFixedPriority(once, 2);
    EXPECT_TRUE(log.contains("already registered"));
    EXPECT_EQ(once->getFixedPriority(), 1);
}

} // namespace
} // namespace events_test
