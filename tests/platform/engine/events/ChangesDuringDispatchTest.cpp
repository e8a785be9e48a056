/*
 * Checks what a dispatch does when its own callbacks add or remove listeners, remove nodes,
 * disable the dispatcher or release it. Callbacks make the change, the recorder notes each call,
 * and take() returns the notes so far and empties them, so each comparison covers both order and
 * absence of calls. A tap is a touch that begins and ends, and the end reaches only listeners
 * whose began callback returned true. Lower fixed priorities are called first.
 */
#include "EventSceneTest.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventListenerCustom.h"

namespace events_test {
namespace {

using engine::EventListenerTouchOneByOne;
using engine::Vec2;

using ChangesDuringDispatch = EventSceneTest;

TEST_F(ChangesDuringDispatch, RemovedListenerIsNeverCalledAgain) {
    auto* victim = recorder().touchListener("victim");
    auto* remover = recorder().touchListener("remover");
    remover->onTouchBegan = [this, victim](engine::Touch*, engine::Event*) {
        recorder().record("remover", "began");
        dispatcher()->removeEventListener(victim);
        return true;
    };
    // Priority -1 puts the remover ahead of the victim, so the removal happens while the victim is
    // still waiting for its turn.
    dispatcher()->addEventListenerWithFixedPriority(remover, -1);
    dispatcher()->addEventListenerWithFixedPriority(victim, 1);
    // Keeps the victim alive past its removal, so that its state can be read after the tap. This
    // is the one reference counted at the end.
    engine::RefPtr<EventListenerTouchOneByOne> watch(victim);

    input().tap(Vec2(1, 1));
    EXPECT_EQ(recorder().take(), "remover began, remover ended #0");
    EXPECT_FALSE(victim->isRegistered());
    EXPECT_EQ(victim->getReferenceCount(), 1u); // the dispatcher let go after the dispatch
}

TEST_F(ChangesDuringDispatch, ListenerRemovingItselfFinishesItsCallbackSafely) {
    auto* self = EventListenerTouchOneByOne::create();
    self->onTouchBegan = [this, self](engine::Touch*, engine::Event*) {
        dispatcher()->removeEventListener(self);
        // The lambda goes on using its captured this after this line, so the function being run
        // has to outlive the member it came from.
        self->onTouchBegan = nullptr; // replacing the running callback must be harmless too
        recorder().record("self", "still alive");
        return true;
    };
    dispatcher()->addEventListenerWithFixedPriority(self, 1);
    dispatcher()->addEventListenerWithFixedPriority(recorder().touchListener("next"), 2);
    input().tap(Vec2(1, 1));
    // The listener claimed the touch by returning true, yet gets no ended call because it's no
    // longer registered.
    EXPECT_EQ(recorder().take(), "self still alive, next began #0, next ended #0");
}

TEST_F(ChangesDuringDispatch, AddedListenerWaitsForTheNextDispatch) {
    bool added = false;
    auto* adder = recorder().touchListener("adder", false);
    adder->onTouchBegan = [this, &added](engine::Touch*, engine::Event*) {
        recorder().record("adder", "began");
        // The adder is called again by the later tap, and without this flag it would add a second
        // newcomer.
        if (!added) {
            added = true;
            dispatcher()->addEventListenerWithFixedPriority(recorder().touchListener("newcomer"), 5);
        }
        return false;
    };
    dispatcher()->addEventListenerWithFixedPriority(adder, 1);
    input().touchBegin(Vec2(1, 1));
    EXPECT_EQ(recorder().take(), "adder began");
    input().touchEnd(Vec2(1, 1)); // the newcomer did not claim touch 0
    EXPECT_EQ(recorder().take(), "");
    // A new touch with id 1 starts a new dispatch, which is the first one the newcomer takes part
    // in.
    input().tap(Vec2(1, 1), 1);
    EXPECT_EQ(recorder().take(), "adder began, newcomer began #1, newcomer ended #1");
}

TEST_F(ChangesDuringDispatch, ReAddedListenerIsNotCalledTwiceInOneDispatch) {
    auto* later = recorder().touchListener("later", false);
    auto* juggler = EventListenerTouchOneByOne::create();
    juggler->onTouchBegan = [this, later](engine::Touch*, engine::Event*) {
        // At this point later hasn't had its turn. Coming back at priority 3 makes it a new
        // listener, which waits for the next dispatch even though its place in the order is still
        // ahead.
        dispatcher()->removeEventListener(later);
        dispatcher()->addEventListenerWithFixedPriority(later, 3);
        return false;
    };
    dispatcher()->addEventListenerWithFixedPriority(juggler, 1);
    dispatcher()->addEventListenerWithFixedPriority(later, 2);
    input().touchBegin(Vec2(1, 1));
    EXPECT_EQ(recorder().take(), "");
    // Registration takes effect at once; only the calls are held back.
    EXPECT_TRUE(later->isRegistered());
}

TEST_F(ChangesDuringDispatch, RemovingEverythingOrDisablingStopsTheDispatch) {
    struct Case {
        const char* name;
        std::function<void(engine::EventDispatcher*)> change;
    };
    const Case cases[] = {
        {"remove all", [](engine::EventDispatcher* d) { d->removeAllEventListeners(); }},
        {"remove the type",
         [](engine::EventDispatcher* d) {
             d->removeEventListenersForType(engine::EventListener::Type::TouchOneByOne);
         }},
        {"disable the dispatcher", [](engine::EventDispatcher* d) { d->setEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a known state, because the case before may have left listeners
        // behind or the dispatcher disabled.
        dispatcher()->setEnabled(true);
        dispatcher()->removeAllEventListeners();
        auto* first = recorder().touchListener("first", false);
        first->onTouchBegan = [this, &c](engine::Touch*, engine::Event*) {
            recorder().record("first", "began");
            c.change(dispatcher());
            return false;
        };
        dispatcher()->addEventListenerWithFixedPriority(first, 1);
        dispatcher()->addEventListenerWithFixedPriority(recorder().touchListener("second"), 2);
        input().tap(Vec2(1, 1));
        // The second listener is already in line when the change happens, so its absence shows
        // that the running dispatch stops and not just later ones.
        EXPECT_EQ(recorder().take(), "first began");
    }
    dispatcher()->setEnabled(true);
}

TEST_F(ChangesDuringDispatch, NodeRemovedByItsOwnCallback) {
    engine::Node* button = addNode(scene(), 0, "button");
    auto* listener = recorder().touchListener("button");
    listener->onTouchEnded = [this, button](engine::Touch* t, engine::Event* event) {
        // The target is read before the removal, while the node is certain to exist.
        EXPECT_EQ(event->getCurrentTarget(), button);
        recorder().record("button", "ended", t);
        button->removeFromParentAndCleanup(true); // the scene held the only reference
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(listener, button);
    // Listeners bound to a node come before those with a positive fixed priority, so this one runs
    // after the button and shows that the dispatch goes on once the node is gone.
    dispatcher()->addEventListenerWithFixedPriority(recorder().touchListener("after"), 1);
    input().tap(Vec2(1, 1));
    EXPECT_EQ(recorder().take(), "button began #0, after began #0, button ended #0, after ended #0");
    // The second tap shows that the button's listener left together with its node.
    input().tap(Vec2(1, 1));
    EXPECT_EQ(recorder().take(), "after began #0, after ended #0");
}

TEST_F(ChangesDuringDispatch, NestedCustomDispatchFromATouchCallback) {
    auto* toucher = recorder().touchListener("toucher");
    auto* bystander = recorder().touchListener("bystander");
    toucher->onTouchBegan = [this](engine::Touch*, engine::Event*) {
        int payload = 42;
        // The nested dispatch finishes before this call returns, so a pointer to a local variable
        // is valid for the listener, and "poke 42" is recorded ahead of "toucher began".
        dispatcher()->dispatchCustomEvent("poke", &payload);
        recorder().record("toucher", "began");
        return true;
    };
    dispatcher()->addCustomEventListener("poke", [this, bystander](engine::EventCustom* event) {
        recorder().record("poke", std::to_string(*static_cast<int*>(event->getUserData())));
        // Removal inside the inner dispatch has to count for the outer one too, where the
        // bystander is still waiting for the touch.
        dispatcher()->removeEventListener(bystander);
    });
    dispatcher()->addEventListenerWithFixedPriority(toucher, 1);
    dispatcher()->addEventListenerWithFixedPriority(bystander, 2);
    input().tap(Vec2(1, 1));
    EXPECT_EQ(recorder().take(), "poke 42, toucher began, toucher ended #0");
}

TEST_F(ChangesDuringDispatch, ListenerOutlivingItsDispatcherIsUnregistered) {
    engine::RefPtr<engine::EventListenerCustom> kept;
    {
        engine::RefPtr<engine::EventDispatcher> own(engine::EventDispatcher::create());
        kept = own->addCustomEventListener("x", [](engine::EventCustom*) {});
        ASSERT_TRUE(kept);
        EXPECT_TRUE(kept->isRegistered());
        // Draining the pool drops any reference it still has to the dispatcher. The handle then
        // has the last one, and the dispatcher dies at the end of the block while kept still holds
        // the listener.
        engine::PoolManager::getInstance().getCurrentPool()->clear();
    }
    EXPECT_FALSE(kept->isRegistered());
}

TEST_F(ChangesDuringDispatch, DispatcherReleasedByACallbackFinishesTheDispatch) {
    auto* own = new engine::EventDispatcher(); // the only reference, as an armature would hold it
    int calls = 0;
    own->addCustomEventListener("done", [&own, &calls](engine::EventCustom*) {
        ++calls;
        // The pointer is cleared before the release, so nothing is left that refers to the
        // dispatcher once its count reaches zero.
        std::exchange(own, nullptr)->release();
    });
    own->addCustomEventListener("done", [&calls](engine::EventCustom*) { ++calls; });
    own->dispatchCustomEvent("done");
    EXPECT_EQ(own, nullptr);
    // The first callback gives up the last outside reference, yet the second is still called, so
    // the dispatcher has to stay alive until its dispatch is over.
    EXPECT_EQ(calls, 2);
}

} // namespace
} // namespace events_test
