/*
 * Tests the shared TouchArmature behaviour through TestCharacter, which logs plays and armature
 * changes instead of animating. Most tests arrange callbacks, targets or an idle follow-up, call
 * complete() to simulate a finished or looped movement, and compare the log or the recorded calls.
 * Reference counts taken before and after show who retains a receiver, and director_.step() ends a
 * frame so that pooled objects are freed. The last group covers the static create functions; it
 * works on process-wide implementation slots, which its fixture empties before and after each
 * test.
 */
#include "characters/TouchArmature.h"

#include "TouchArmatureTestCharacter.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "resources/ArmatureDataDeal.h"
#include "support/HeadlessDirector.h"
#include "support/InputInjector.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using engine::RefPtr;
using touch_armature_test::Receiver;
using touch_armature_test::selector;
using touch_armature_test::TestCharacter;
using Strings = std::vector<std::string>;

// director_ is declared first so that it exists before the character is created and is still there
// when the character's reference is dropped.
class TouchArmatureTest : public ::testing::Test {
protected:
    testing_support::HeadlessDirector director_;
    RefPtr<TestCharacter> character_ = TestCharacter::create();
};

// --- callback registry --------------------------------------------------------------------------------------------

TEST_F(TouchArmatureTest, SameKeyKeepsOnlyTheSecondCallableAndReleasesWhatTheFirstHeld) {
    // The lambda captures `held` by value, which adds one reference for as long as the callable is
    // stored. Replacing the entry must destroy the old callable, so the count falls back to the
    // baseline. Only the address of `key` serves as the key; its value plays no part.
    RefPtr<Receiver> held = Receiver::create();
    const unsigned baseline = held->getReferenceCount();
    int key = 0;
    Strings calls;
    character_->addArmatureEventFunc(
        [held, &calls](TouchArmature*, ArmCallBackType, const std::string&) { calls.push_back("first"); }, &key);
    EXPECT_EQ(held->getReferenceCount(), baseline + 1);

    character_->addArmatureEventFunc(
        [&calls](TouchArmature*, ArmCallBackType, const std::string&) { calls.push_back("second"); }, &key);
    EXPECT_EQ(held->getReferenceCount(), baseline);
    EXPECT_EQ(character_->getArmatureEventFuncCount(), 1u);

    character_->complete(false, "walk");
    EXPECT_EQ(calls, Strings{"second"});
}

TEST_F(TouchArmatureTest, NullKeysAreIgnoredAndRemovalIsByKey) {
    auto noop = [](TouchArmature*, ArmCallBackType, const std::string&) {};
    int key = 0;
    // A null key can neither add nor remove: the count stays 0 here and stays 1 after the null
    // removal below.
    character_->addArmatureEventFunc(noop, nullptr);
    EXPECT_EQ(character_->getArmatureEventFuncCount(), 0u);
    character_->addArmatureEventFunc(noop, &key);
    character_->removeArmatureEventFuncByTarget(nullptr);
    EXPECT_EQ(character_->getArmatureEventFuncCount(), 1u);
    character_->removeArmatureEventFuncByTarget(&key);
    EXPECT_EQ(character_->getArmatureEventFuncCount(), 0u);
}

// Both keys come from one array, so their address order is defined. "b" is added first under the
// higher address and still runs second, which shows that the order follows the keys and not the
// time of adding.
TEST_F(TouchArmatureTest, EntriesRunInKeyOrderWithTheReportedCharacterTypeAndMovement) {
    struct Case {
        bool looped;
        ArmCallBackType type;
    };
    const Case cases[] = {{false, ARM_CALLBACK_PLAY_END}, {true, ARM_CALLBACK_LOOP_END}};
    RefPtr<TestCharacter> facade = TestCharacter::create();
    // Callbacks must receive this facade as their character, although complete() is called on
    // character_.
    character_->setReportedSelf(facade.get());
    char keys[2] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.looped ? "looped" : "finished");
        std::vector<std::string> calls;
        std::vector<TouchArmature*> who;
        std::vector<ArmCallBackType> types;
        auto recorder = [&](const char* name) {
            return [&, name](TouchArmature* character, ArmCallBackType type, const std::string& movement) {
                calls.push_back(std::string(name) + " " + movement);
                who.push_back(character);
                types.push_back(type);
            };
        };
        // The same two keys are used in each pass. That replaces the callables of the previous
        // pass, which refer to vectors that no longer exist, before complete() can run them.
        character_->addArmatureEventFunc(recorder("b"), &keys[1]);
        character_->addArmatureEventFunc(recorder("a"), &keys[0]);

        character_->complete(c.looped, "walk");
        EXPECT_EQ(calls, (Strings{"a walk", "b walk"}));
        EXPECT_EQ(who, (std::vector<TouchArmature*>{facade.get(), facade.get()}));
        EXPECT_EQ(types, (std::vector<ArmCallBackType>{c.type, c.type}));
    }
}

// At the start the keys 0, 1 and 2 are registered. The first callback removes 1, gives 2 a new
// callable and adds 3. The expected calls need the list of keys to be fixed at the start, and each
// callable to be looked up when its turn comes: 1 is skipped, 2 runs its replacement, and 3 waits
// although it sorts last.
TEST_F(TouchArmatureTest, EntriesChangedDuringACompletionAreHonouredAtTheirTurn) {
    char keys[4] = {};
    Strings calls;
    auto record = [&calls](const char* name) {
        return [&calls, name](TouchArmature*, ArmCallBackType, const std::string&) { calls.push_back(name); };
    };
    character_->addArmatureEventFunc(
        [&](TouchArmature*, ArmCallBackType, const std::string&) {
            calls.push_back("first");
            character_->removeArmatureEventFuncByTarget(&keys[1]);
            character_->addArmatureEventFunc(record("replaced"), &keys[2]);
            character_->addArmatureEventFunc(record("added"), &keys[3]); // next completion only
        },
        &keys[0]);
    character_->addArmatureEventFunc(record("removed"), &keys[1]);
    character_->addArmatureEventFunc(record("old"), &keys[2]);

    character_->complete(false, "walk");
    EXPECT_EQ(calls, (Strings{"first", "replaced"}));
}

TEST_F(TouchArmatureTest, ACallbackMayRemoveTheCharacterFromTheScene) {
    director_.scene()->addChild(character_.get());
    // A raw pointer on purpose: a RefPtr here would keep the character alive and hide a completion
    // that does not protect it.
    TestCharacter* character = character_.get();
    character_.reset(); // the scene is the only owner now
    int key = 0;
    character->addArmatureEventFunc(
        [](TouchArmature* self, ArmCallBackType, const std::string&) { self->removeFromParent(); }, &key);
    // The follow-up forces the completion to use the character after the callback has taken it out
    // of the scene. Leaving the scene also empties the registry while one of its callables is
    // still running, so the completion cannot rely on that entry afterwards.
    character->setXianZhiActionNextPlay(3, "");

    character->complete(false, "walk");
    // Alive until the frame ends; the follow-up still ran on it.
    EXPECT_EQ(character->log.back(), "play 3 1");
    EXPECT_EQ(character->getParent(), nullptr);
    director_.step(); // frees it (ASan reports any later use)
}

TEST_F(TouchArmatureTest, LeavingTheSceneReleasesTargetsListenerAndRegistry) {
    RefPtr<Receiver> target = Receiver::create();
    RefPtr<Receiver> player = Receiver::create();
    const unsigned targetBaseline = target->getReferenceCount();
    const unsigned playerBaseline = player->getReferenceCount();
    character_->setTargetCallback(target.get(), nullptr, nullptr, nullptr, selector(&Receiver::onAnimEnd), nullptr);
    character_->playByIndex(1, 0, player.get(), selector(&Receiver::onPlayEnd), nullptr);
    int key = 0;
    character_->addArmatureEventFunc([target](TouchArmature*, ArmCallBackType, const std::string&) {}, &key);
    // The target is retained twice, once as the event target and once by the lambda's capture; the
    // player is retained once as the play target.
    EXPECT_EQ(target->getReferenceCount(), targetBaseline + 2);
    EXPECT_EQ(player->getReferenceCount(), playerBaseline + 1);

    director_.scene()->addChild(character_.get());
    ASSERT_NE(character_->getTouchListener(), nullptr);
    // Leaving the scene must let go of both targets, the callables and the listener. A receiver
    // that itself holds the character would otherwise form a cycle that never frees either.
    character_->removeFromParent();

    EXPECT_EQ(target->getReferenceCount(), targetBaseline);
    EXPECT_EQ(player->getReferenceCount(), playerBaseline);
    EXPECT_EQ(character_->getArmatureEventFuncCount(), 0u);
    EXPECT_EQ(character_->getTouchListener(), nullptr);
}

// --- idle follow-up -----------------------------------------------------------------------------------------------

TEST_F(TouchArmatureTest, IdleFollowUpAfterAFinishedPlay) {
    // Names what the registered callback does while the completion is running: nothing, start a
    // play of its own, or set another follow-up.
    enum class During { Nothing, Play, SetNext };
    struct Case {
        const char* name;
        int nextIndex;
        std::string nextArmature;
        bool looped;
        During during;
        Strings expected;
    };
    // The follow-up plays the stored index looped, so index 3 gives "play 3 1", and a non-empty
    // armature name adds a change before it. In the last case the callback sets 8 and "other", but
    // 3 still plays, because the values are read before the registered callbacks run.
    const Case cases[] = {
        {"loops the idle movement", 3, "", false, During::Nothing, {"play 3 1"}},
        {"changes the armature first", 3, "idle", false, During::Nothing, {"change idle 3", "play 3 1"}},
        {"-1 disables it", -1, "", false, During::Nothing, {}},
        {"none after a loop", 3, "", true, During::Nothing, {}},
        {"a play inside the completion suppresses it", 3, "", false, During::Play, {"play 5 0"}},
        {"values from before the callbacks count", 3, "", false, During::SetNext, {"play 3 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<TestCharacter> character = TestCharacter::create();
        // Starts from a known armature, so that a follow-up on "idle" is a real change. The entry
        // this writes is cleared below, before the completion.
        character->changeArmature("main", 0);
        int key = 0;
        character->addArmatureEventFunc(
            [&c](TouchArmature* self, ArmCallBackType, const std::string&) {
                if (c.during == During::Play) {
                    self->playByIndex(5, 0);
                } else if (c.during == During::SetNext) {
                    self->setXianZhiActionNextPlay(8, "other");
                }
            },
            &key);
        character->setXianZhiActionNextPlay(c.nextIndex, c.nextArmature);
        character->log.clear();

        character->complete(c.looped, "walk");
        EXPECT_EQ(character->log, c.expected);
    }
}

// The first completion uses the setting up. If it stayed armed, the end of the idle movement would
// start it once more and the log would hold two entries.
TEST_F(TouchArmatureTest, IdleFollowUpRunsOncePerSetting) {
    character_->setXianZhiActionNextPlay(2, "");
    character_->complete(false, "walk");
    character_->complete(false, "idle");
    EXPECT_EQ(character_->log, Strings{"play 2 1"});
}

// Cancelling sets the suppression flag and drops the stored movement, so the completion adds
// neither "change idle 2" nor "play 2 1".
TEST_F(TouchArmatureTest, CancellingSuppressesTheFollowUpAndClearsIt) {
    character_->setXianZhiActionNextPlay(2, "idle");
    character_->cancelShowXianZhiActionNextPlay();
    EXPECT_TRUE(character_->idleSuppressed);
    character_->complete(false, "walk");
    EXPECT_TRUE(character_->log.empty());
}

// --- state copying ------------------------------------------------------------------------------------------------

TEST_F(TouchArmatureTest, CopyTakesStateTargetsAndSelectorsAndCallbacksOnlyWhenAsked) {
    // Runs the same copy twice. State, targets and selectors must arrive both times, while the
    // tag, the touch priority, the registered callables and the custom event function arrive only
    // with callbacks.
    for (bool withCallbacks : {false, true}) {
        SCOPED_TRACE(withCallbacks ? "with callbacks" : "without callbacks");
        RefPtr<Receiver> oldTarget = Receiver::create();
        RefPtr<Receiver> target = Receiver::create();
        RefPtr<Receiver> player = Receiver::create();
        RefPtr<TestCharacter> copy = TestCharacter::create();
        RefPtr<TestCharacter> other = TestCharacter::create();
        copy->setTargetCallback(oldTarget.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
        // The copy already holds one reference, so one is subtracted: the check further down
        // expects that taking over the new target releases the old one.
        const unsigned oldBaseline = oldTarget->getReferenceCount() - 1;

        other->npcIDString = "npc";
        other->armatureName = "arm";
        other->nameNow = "shown";
        other->nowIndexInt = 4;
        other->setTargetCallback(target.get(), selector(&Receiver::onBegan), nullptr, nullptr,
                                 selector(&Receiver::onAnimEnd), nullptr);
        other->movementTypeInt = 2;
        other->canClickRect = engine::Rect(1, 2, 3, 4);
        other->isBoundBoxTouch = true;
        other->touchEnable = false;
        other->swallowTouches = false;
        // Fills the per-play part of the state: loop mode 7, the retained player and its selector.
        other->playByIndex(4, 7, player.get(), selector(&Receiver::onPlayEnd), nullptr);
        other->tagValue = 9;
        other->touchPriority = -3;
        int key = 0;
        other->addArmatureEventFunc([](TouchArmature*, ArmCallBackType, const std::string&) {}, &key);
        other->customEvenFunc = [](TouchArmature*, const std::string&) {};

        copy->copyFromOtherTouchArm(other.get(), withCallbacks);

        EXPECT_EQ(copy->npcIDString, "npc");
        EXPECT_EQ(copy->armatureName, "arm");
        EXPECT_EQ(copy->nameNow, "shown");
        EXPECT_EQ(copy->nowIndexInt, 4);
        EXPECT_EQ(copy->movementTypeInt, 2);
        EXPECT_EQ(copy->canClickRect, engine::Rect(1, 2, 3, 4));
        EXPECT_TRUE(copy->isBoundBoxTouch);
        EXPECT_FALSE(copy->touchEnable);
        EXPECT_FALSE(copy->swallowTouches);
        EXPECT_EQ(copy->loopMode, 7);
        EXPECT_EQ(copy->playTarget.get(), player.get());
        EXPECT_EQ(copy->playEndSel, selector(&Receiver::onPlayEnd));
        EXPECT_EQ(copy->touchBeganSel, selector(&Receiver::onBegan));
        EXPECT_EQ(oldTarget->getReferenceCount(), oldBaseline);
        // Without callbacks these four keep the defaults of a new character: tag 0, scene graph
        // priority, no entries and no custom function.
        EXPECT_EQ(copy->tagValue, withCallbacks ? 9 : 0);
        EXPECT_EQ(copy->touchPriority, withCallbacks ? -3 : TouchArmature::SceneGraphPriority);
        EXPECT_EQ(copy->getArmatureEventFuncCount(), withCallbacks ? 1u : 0u);
        EXPECT_EQ(static_cast<bool>(copy->customEvenFunc), withCallbacks);

        // The copied (target, selector) pair reaches the original receiver, with the copy as sender.
        copy->complete(false, "walk");
        EXPECT_EQ(target->calls, Strings{"animEnd"});
        EXPECT_EQ(target->senders, std::vector<engine::Ref*>{copy.get()});

        // Both hold the targets now; dropping the other leaves the copy's references.
        director_.step(); // the pool lets go of what it held
        const unsigned held = target->getReferenceCount();
        other.reset();
        EXPECT_EQ(target->getReferenceCount(), held - 1);
        EXPECT_EQ(copy->eventTarget.get(), target.get());
    }
}

// Copying from itself must not release the target before taking it again, and a null source must
// leave the character as it is. An unchanged pointer and count cover both.
TEST_F(TouchArmatureTest, CopyFromItselfOrNothingChangesNothing) {
    RefPtr<Receiver> target = Receiver::create();
    character_->setTargetCallback(target.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
    const unsigned held = target->getReferenceCount();
    character_->copyFromOtherTouchArm(character_.get(), true);
    character_->copyFromOtherTouchArm(nullptr, true);
    EXPECT_EQ(character_->eventTarget.get(), target.get());
    EXPECT_EQ(target->getReferenceCount(), held);
}

// --- touch listener -----------------------------------------------------------------------------------------------

TEST_F(TouchArmatureTest, ListenerIsAddedOnEnterAndRemovedOnExit) {
    // The touch area spans (100, 100) to (200, 200), so the tap at (150, 150) counts and the one
    // at (500, 500) does not. The listener exists only while the character is in the scene; after
    // the removal the same tap no longer counts, and after adding it again it does.
    testing_support::InputInjector input(director_);
    character_->setPosition(100, 100);
    character_->setCanClickRect(0, 0, 100, 100);
    EXPECT_EQ(character_->getTouchListener(), nullptr);

    director_.scene()->addChild(character_.get());
    // This extra reference keeps the listener object alive after the character has dropped it, so
    // that isRegistered() can still be asked.
    RefPtr<engine::EventListenerTouchOneByOne> listener = character_->getTouchListener();
    ASSERT_TRUE(listener);
    EXPECT_TRUE(listener->isRegistered());
    input.tap({150, 150});
    input.tap({500, 500});
    EXPECT_EQ(character_->touchesBegan, 1);
    EXPECT_NE(character_->getTouchKeep(), nullptr);

    character_->removeFromParent();
    EXPECT_FALSE(listener->isRegistered());
    input.tap({150, 150});
    EXPECT_EQ(character_->touchesBegan, 1);

    director_.scene()->addChild(character_.get());
    input.tap({150, 150});
    EXPECT_EQ(character_->touchesBegan, 2);
}

// The scene graph setting gives fixed priority 0 and ties the listener to the character's node. A
// setting such as -5 or 3 is used directly as the fixed priority, with no node attached.
TEST_F(TouchArmatureTest, ListenerTakesThePriorityAndSwallowingOfTheCharacter) {
    struct Case {
        int touchPriority;
        bool swallow;
        int fixedPriority;
        bool sceneGraph;
    };
    const Case cases[] = {
        {TouchArmature::SceneGraphPriority, true, 0, true},
        {-5, false, -5, false},
        {3, true, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.touchPriority);
        RefPtr<TestCharacter> character = TestCharacter::create();
        // Priority and swallowing are set before the character is added, because the listener is
        // created from them on entering the scene.
        character->setTouchPriority(c.touchPriority);
        character->setSwallowTouches(c.swallow);
        director_.scene()->addChild(character.get());
        engine::EventListenerTouchOneByOne* listener = character->getTouchListener();
        ASSERT_NE(listener, nullptr);
        EXPECT_EQ(listener->getFixedPriority(), c.fixedPriority);
        EXPECT_EQ(listener->getSceneGraphNode(), c.sceneGraph ? character.get() : nullptr);
        EXPECT_EQ(listener->isSwallowTouches(), c.swallow);
        // Taken before the removal, since the character gives up its listener on leaving and the
        // raw pointer could then dangle.
        RefPtr<engine::EventListenerTouchOneByOne> kept = listener;
        character->removeFromParent();
        EXPECT_FALSE(kept->isRegistered());
    }
}

// --- factories ----------------------------------------------------------------------------------------------------

class TouchArmatureCreateTest : public TouchArmatureTest {
protected:
    // The skeletal character installs itself at load; these cases start from no implementation at all.
    void SetUp() override {
        TouchArmature::installImplementation(TouchArmatureEngine::Skeletal, nullptr);
        TouchArmature::installImplementation(TouchArmatureEngine::Facade, nullptr);
    }
    void TearDown() override {
        // The slots are shared by the whole process, so they are emptied again here; otherwise
        // TestCharacter::make would stay installed for tests that run later.
        TouchArmature::installImplementation(TouchArmatureEngine::Skeletal, nullptr);
        TouchArmature::installImplementation(TouchArmatureEngine::Facade, nullptr);
    }
    Strings warnings() const { return log_.lines(engine::LogLevel::Warning); }
    testing_support::LogCapture log_;
};

// Interface type 4 asks for the skeletal implementation and 0 for the facade. With both slots
// empty, create has to return null and log a single warning that names the subsystem, the
// requested armature and the implementation that is not installed.
TEST_F(TouchArmatureCreateTest, WithoutAnImplementationCreateReturnsNullWithOneLogLine) {
    struct Case {
        int interfaceType;
        const char* implementation;
    };
    for (const Case& c : {Case{4, "KWTouchArmature"}, Case{0, "TouchArmatureEx"}}) {
        SCOPED_TRACE(c.implementation);
        ArmatureDataDeal::setInterfaceType(c.interfaceType);
        // Each case counts its own warnings, so the line from the previous one must go first.
        log_.clear();
        EXPECT_EQ(TouchArmature::create("PELN_huxi", 1), nullptr);
        const Strings warned = warnings();
        ASSERT_EQ(warned.size(), 1u);
        EXPECT_NE(warned[0].find("[characters]"), std::string::npos) << warned[0];
        EXPECT_NE(warned[0].find("PELN_huxi"), std::string::npos) << warned[0];
        EXPECT_NE(warned[0].find(c.implementation), std::string::npos) << warned[0];
    }
}

// Only the facade is installed. Type 4 must still give null rather than fall back to it, and type
// 0 then finds it.
TEST_F(TouchArmatureCreateTest, TheInterfaceTypeChoosesTheImplementation) {
    TouchArmature::installImplementation(TouchArmatureEngine::Facade, &TestCharacter::make);
    ArmatureDataDeal::setInterfaceType(4);
    EXPECT_EQ(TouchArmature::create("arm", 0), nullptr);
    ArmatureDataDeal::setInterfaceType(0);
    EXPECT_NE(TouchArmature::create("arm", 0), nullptr);
}

// TestCharacter logs the armature change, which shows the index or movement each overload passes
// on. Without an index it is 0, so create("arm", 7) gives "change arm 0". Without an npcId, or
// with an empty one, the armature name becomes the identity: "arm" instead of "npc1".
TEST_F(TouchArmatureCreateTest, EveryOverloadShowsTheArmatureAndSetsTheIdentity) {
    TouchArmature::installImplementation(TouchArmatureEngine::Skeletal, &TestCharacter::make);
    ArmatureDataDeal::setInterfaceType(4);
    struct Case {
        const char* name;
        std::function<TouchArmature*()> create;
        const char* npcId;
        const char* shown;
    };
    const Case cases[] = {
        {"name, tag", [] { return TouchArmature::create("arm", 7); }, "arm", "change arm 0"},
        {"name, tag, index", [] { return TouchArmature::create("arm", 7, 2); }, "arm", "change arm 2"},
        {"name, movement, tag", [] { return TouchArmature::create("arm", "walk", 7); }, "arm", "change arm walk"},
        {"name, tag, npcId", [] { return TouchArmature::create("arm", 7, std::string("npc1")); }, "npc1",
         "change arm 0"},
        {"name, tag, empty npcId", [] { return TouchArmature::create("arm", 7, std::string()); }, "arm",
         "change arm 0"},
        {"name, tag, npcId, index", [] { return TouchArmature::create("arm", 7, "npc1", 4); }, "npc1", "change arm 4"},
        {"name, tag, empty npcId, index", [] { return TouchArmature::create("arm", 7, "", 4); }, "arm", "change arm 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cast gives null both when create failed and when another type came back, so the
        // assertion below covers the two at once.
        auto* character = dynamic_cast<TestCharacter*>(c.create());
        ASSERT_NE(character, nullptr);
        EXPECT_EQ(character->getNpcIDString(), c.npcId);
        EXPECT_EQ(character->getArmatureName(), "arm");
        EXPECT_EQ(character->getNameNow(), "arm");
        EXPECT_EQ(character->getTagValue(), 7);
        EXPECT_EQ(character->log, Strings{c.shown});
        EXPECT_EQ(character->getReferenceCount(), 1u); // autoreleased: the pool holds the only reference
    }
    EXPECT_TRUE(warnings().empty());
}

} // namespace
