// Every node asks the dispatcher for its listeners when it enters or leaves the stage and when it goes away; nodes
// without listeners (nearly all of them) must cost no allocation there, and a node's own listeners still follow it.

#include "EventSceneTest.h"
#include "support/HeapAllocationCounter.h"

namespace events_test {
namespace {

class NodeTeardownTest : public EventSceneTest {};

engine::EventListenerTouchOneByOne* touchListener() {
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    return listener;
}

TEST_F(NodeTeardownTest, NodesWithoutListenersCostTheDispatcherNothing) {
    resetScene();
    engine::Node* listening = addNode(scene(), 0, "listening");
    dispatcher()->addEventListenerWithSceneGraphPriority(touchListener(), listening);
    dispatcher()->addEventListenerWithFixedPriority(touchListener(), 1);
    engine::RefPtr<engine::Node> quiet(addNode(scene(), 1, "quiet"));

    testing_support::HeapAllocationWindow window;
    dispatcher()->pauseEventListenersForTarget(quiet.get());
    dispatcher()->resumeEventListenersForTarget(quiet.get());
    dispatcher()->removeEventListenersForTarget(quiet.get());
    EXPECT_EQ(window.count(), 0);
}

TEST_F(NodeTeardownTest, ANodesOwnListenersFollowItAndNoOtherNodes) {
    resetScene();
    engine::Node* parent = addNode(scene(), 0, "parent");
    engine::Node* child = addNode(parent, 0, "child");
    auto* parentListener = touchListener();
    auto* childListener = touchListener();
    dispatcher()->addEventListenerWithSceneGraphPriority(parentListener, parent);
    dispatcher()->addEventListenerWithSceneGraphPriority(childListener, child);
    engine::RefPtr<engine::EventListener> keepChildListener(childListener);

    dispatcher()->pauseEventListenersForTarget(parent);
    EXPECT_TRUE(parentListener->isPaused());
    EXPECT_FALSE(childListener->isPaused());
    dispatcher()->resumeEventListenersForTarget(parent);
    EXPECT_FALSE(parentListener->isPaused());

    dispatcher()->removeEventListenersForTarget(child);
    EXPECT_TRUE(parentListener->isRegistered());
    EXPECT_FALSE(childListener->isRegistered());
}

} // namespace
} // namespace events_test
