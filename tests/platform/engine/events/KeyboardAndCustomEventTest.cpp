/*
 * Key and custom events pass through the same dispatcher as touches, and these tests check that
 * they share its ordering, pausing and stopPropagation() rules. Key listeners write name, action
 * and numeric code to the fixture's recorder, which a test reads back as one string. Key input is
 * queued and delivered by a frame step, while custom events run their listeners inside the
 * dispatch call.
 */
#include "EventSceneTest.h"

#include "engine/events/EventCustom.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/events/EventListenerKeyboard.h"

namespace events_test {
namespace {

using engine::EventKeyboard;
using KeyCode = engine::EventKeyboard::KeyCode;

using KeyboardAndCustomEvents = EventSceneTest;

// The recorder is captured by reference and must outlive the listener; the name is copied, so a
// temporary may be passed. Codes are logged as integers, which makes KEY_BACK appear as 6.
engine::EventListenerKeyboard* keyListener(EventRecorder& recorder, const std::string& name) {
    auto* listener = engine::EventListenerKeyboard::create();
    listener->onKeyPressed = [&recorder, name](KeyCode code, engine::Event*) {
        recorder.record(name, "pressed " + std::to_string(static_cast<int>(code)));
    };
    listener->onKeyReleased = [&recorder, name](KeyCode code, engine::Event*) {
        recorder.record(name, "released " + std::to_string(static_cast<int>(code)));
    };
    return listener;
}

TEST_F(KeyboardAndCustomEvents, KeysArePressedAndReleasedInOrder) {
    engine::Node* layer = addNode(scene(), 0, "layer");
    dispatcher()->addEventListenerWithSceneGraphPriority(keyListener(recorder(), "layer"), layer);
    dispatcher()->addEventListenerWithFixedPriority(keyListener(recorder(), "global"), 1);

    input().pressKey(KeyCode::KEY_BACK);
    input().releaseKey(KeyCode::KEY_BACK);
    EXPECT_EQ(recorder().take(), "layer pressed 6, global pressed 6, layer released 6, global released 6");

    // The pause silences the layer's listener only; the fixed one has no node and still hears the
    // release.
    layer->pause();
    // The false marks a release. Nothing is delivered until step() runs, and 'A' arrives as 65.
    dispatcher()->queueKey(static_cast<int>('A'), false); // hosts pass plain integers
    step();
    EXPECT_EQ(recorder().take(), "global released 65");
}

TEST_F(KeyboardAndCustomEvents, KeyCodesHaveStableValues) {
    // Back and escape share the value 6, so a listener cannot tell them apart; digits and letters
    // equal their character codes.
    const std::pair<KeyCode, int> cases[] = {
        {KeyCode::KEY_BACK, 6}, {KeyCode::KEY_ESCAPE, 6}, {KeyCode::KEY_0, '0'},
        {KeyCode::KEY_9, '9'},  {KeyCode::KEY_A, 'A'},    {KeyCode::KEY_Z, 'Z'},
    };
    for (const auto& [code, value] : cases) {
        EXPECT_EQ(static_cast<int>(code), value);
    }
}

TEST_F(KeyboardAndCustomEvents, ReleaseOnlyListenerAndStopPropagation) {
    auto* first = engine::EventListenerKeyboard::create();
    // With no onKeyPressed set, a press passes over this listener and reaches the second one.
    first->onKeyReleased = [this](KeyCode code, engine::Event* event) {
        recorder().record("first", "released");
        // Only the menu key stops the event. A space release goes on to the second listener at
        // priority 1, a menu release ends here.
        if (code == KeyCode::KEY_MENU) {
            event->stopPropagation();
        }
    };
    dispatcher()->addEventListenerWithFixedPriority(first, -1);
    dispatcher()->addEventListenerWithFixedPriority(keyListener(recorder(), "second"), 1);

    input().pressKey(KeyCode::KEY_SPACE);
    input().releaseKey(KeyCode::KEY_SPACE);
    EXPECT_EQ(recorder().take(), "second pressed 9, first released, second released 9");
    input().releaseKey(KeyCode::KEY_MENU);
    EXPECT_EQ(recorder().take(), "first released");
}

TEST_F(KeyboardAndCustomEvents, CustomEventsReachTheirNameWithUserData) {
    std::string seen;
    dispatcher()->addCustomEventListener("complete", [&seen](engine::EventCustom* event) {
        seen += event->getEventName() + ":" + *static_cast<std::string*>(event->getUserData()) + " ";
    });
    dispatcher()->addCustomEventListener("loopComplete", [&seen](engine::EventCustom*) { seen += "loop "; });

    // The event carries a bare pointer to this string, and the listener casts it back to the same
    // type. The string must therefore live until the dispatch call returns; after that it can be
    // reused, as happens with "run".
    std::string payload = "walk";
    dispatcher()->dispatchCustomEvent("complete", &payload);
    engine::EventCustom event("complete");
    payload = "run";
    event.setUserData(&payload);
    dispatcher()->dispatchEvent(&event);
    dispatcher()->dispatchCustomEvent("unheard");
    EXPECT_EQ(seen, "complete:walk complete:run ");

    // Removal goes by event name, so the "loopComplete" listener stays and adds the final "loop".
    dispatcher()->removeCustomEventListeners("complete");
    dispatcher()->dispatchCustomEvent("complete", &payload);
    dispatcher()->dispatchCustomEvent("loopComplete");
    EXPECT_EQ(seen, "complete:walk complete:run loop ");
}

TEST_F(KeyboardAndCustomEvents, CustomListenersFollowTheCommonOrder) {
    engine::Node* node = addNode(scene(), 0, "node");
    // All three listen for the same event, "tick"; the name passed in only labels the log entry.
    auto named = [this](const std::string& name) {
        return engine::EventListenerCustom::create(
            "tick", [this, name](engine::EventCustom*) { recorder().record(name, "tick"); });
    };
    // Registered as 3, node, -3 and called as -3, node, 3, the same order that touches follow.
    dispatcher()->addEventListenerWithFixedPriority(named("late"), 3);
    dispatcher()->addEventListenerWithSceneGraphPriority(named("node"), node);
    dispatcher()->addEventListenerWithFixedPriority(named("early"), -3);
    dispatcher()->dispatchCustomEvent("tick");
    EXPECT_EQ(recorder().take(), "early tick, node tick, late tick");

    EXPECT_EQ(dispatcher()->addCustomEventListener("", [](engine::EventCustom*) {}), nullptr);
}

} // namespace
} // namespace events_test
