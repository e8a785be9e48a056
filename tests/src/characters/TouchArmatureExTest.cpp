/*
 * Checks a facade character that holds one inner character, legacy or skeletal, and passes calls
 * to it. The interface type and the armature name given to TouchArmature::create decide whether a
 * facade is made, and changeArmature then swaps the inner character while the facade stays in the
 * scene. The tests follow callbacks, script handlers, the clickable rectangle and touch settings
 * through the facade to the inner character, some of them across such a swap. The installed
 * implementation and the interface type are process-wide, so the fixture sets both before each
 * test.
 */
#include "TouchArmatureOldTestSupport.h"

#include "armature/ArmatureDataManager.h"
#include "characters/KWTouchArmature.h"
#include "characters/TouchArmatureEx.h"
#include "engine/script/ScriptEngine.h"
#include "resources/ArmatureDataDeal.h"
#include "support/InputInjector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace legacy_test;
using Strings = std::vector<std::string>;

class TouchArmatureExTest : public LegacyCharacterTestBase {
protected:
    // The interface type is set again for every test, so the switch to INTERFACE_TYPE_1280 in one
    // of them does not carry over to the next.
    void SetUp() override {
        LegacyCharacterTestBase::SetUp();
        TouchArmatureEx::install();
        ArmatureDataDeal::setInterfaceType(INTERFACE_TYPE_320);
    }
    void TearDown() override {
        // Passing nullptr withdraws the facade implementation, so later tests of the executable do
        // not get facades from TouchArmature::create.
        TouchArmature::installImplementation(TouchArmatureEngine::Facade, nullptr);
        LegacyCharacterTestBase::TearDown();
    }

    engine::RefPtr<TouchArmatureEx> facade(const std::string& name, int index = 0) {
        // create() returns the base type; the cast yields null if a class other than the facade
        // was built, which the next check reports.
        engine::RefPtr<TouchArmatureEx> made(dynamic_cast<TouchArmatureEx*>(TouchArmature::create(name, 3, index)));
        EXPECT_TRUE(made);
        made->setPosition(400, 200);
        director_.scene()->addChild(made.get());
        return made;
    }
    // The framework builds a new fixture per test, so the recorded calls start empty; this
    // reference keeps the recorder alive while characters call it.
    engine::RefPtr<Recorder> recorder_ = Recorder::make();
};

TEST_F(TouchArmatureExTest, CreateOnAnOldInterfaceChoosesTheEngineThatKnowsTheArmature) {
    struct Case {
        std::string name;
        bool skeletal;
        int movements;
    };
    // A movement count of 0 means "not compared": only the cat's four movements are checked below.
    const Case cases[] = {{kCat, false, 4}, {"PEL6ZH", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = facade(c.name);
        ASSERT_NE(made->getCurArmature(), nullptr);
        EXPECT_EQ(made->getSkeletalArmature() != nullptr, c.skeletal);
        EXPECT_EQ(made->getLegacyArmature() != nullptr, !c.skeletal);
        EXPECT_EQ(made->isNewArmatureEngine(), c.skeletal);
        EXPECT_EQ(made->getChildrenCount(), 1u);
        EXPECT_EQ(made->getNameNow(), c.name);
        EXPECT_EQ(made->getNpcIDString(), c.name);
        EXPECT_EQ(made->getCurArmature()->getTagValue(), 3);
        EXPECT_EQ(made->getArmature(), made->getCurArmature()->getArmature());
        // The inner character must name the facade as the sender of its callbacks, because callers
        // know only the facade.
        EXPECT_EQ(made->getCurArmature()->getReportedSelf(), made.get());
        if (c.movements > 0) {
            EXPECT_EQ(made->getMovementCount(), c.movements);
        }
        made->removeFromParent();
    }
}

// Start-up fixes the new interface, so an armature that only the legacy module knows still needs the facade there.
TEST_F(TouchArmatureExTest, CreateOnTheNewInterfaceGivesTheFacadeOnlyToArmaturesOnlyTheLegacyModuleKnows) {
    ArmatureDataDeal::setInterfaceType(INTERFACE_TYPE_1280);
    struct Case {
        std::string name;
        bool facade;
    };
    // The skeletal engine keeps what it knows, and a name neither engine knows, as before.
    const Case cases[] = {{kCat, true}, {"PEL6ZH", false}, {"no_such_armature", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The explicit "npc" identity must survive whichever class is built; even the unknown name
        // yields an object rather than null.
        engine::RefPtr<TouchArmature> made(TouchArmature::create(c.name, 3, "npc", 0));
        ASSERT_TRUE(made);
        auto* facade = dynamic_cast<TouchArmatureEx*>(made.get());
        EXPECT_EQ(facade != nullptr, c.facade);
        EXPECT_EQ(dynamic_cast<KWTouchArmature*>(made.get()) != nullptr, !c.facade);
        EXPECT_EQ(made->getNpcIDString(), "npc");
        if (facade) {
            ASSERT_NE(facade->getLegacyArmature(), nullptr);
            EXPECT_FALSE(made->isNewArmatureEngine());
            EXPECT_EQ(made->getMovementCount(), 4);
        }
    }
    // Once the legacy module lets go of the data, the name is the skeletal engine's again.
    armature::ArmatureDataManager::getInstance()->removeArmatureFileInfo(kCatFile);
    engine::RefPtr<TouchArmature> later(TouchArmature::create(kCat, 3));
    EXPECT_NE(dynamic_cast<KWTouchArmature*>(later.get()), nullptr);
}

TEST_F(TouchArmatureExTest, CallbacksOnTheFacadeStillFireAfterASwitchFromLegacyToSkeletal) {
    auto made = facade(kCat);
    ASSERT_NE(made->getLegacyArmature(), nullptr);
    std::vector<std::string> heard;
    int key = 0;
    // Prefixing each entry with "facade" or "other" lets the later checks tell which object a
    // callback reported, so a leaked inner character would show up.
    made->addArmatureEventFunc(
        [&](TouchArmature* who, ArmCallBackType type, const std::string& movement) {
            heard.push_back((who == made.get() ? "facade " : "other ") + std::to_string(type) + " " + movement);
        },
        &key);
    // The target is set once, before the engine switch; the final count of 2 is one completion of
    // blink on the legacy engine and one of touch on the skeletal one.
    made->setTargetCallback(recorder_.get(), nullptr, nullptr, nullptr, sel(&Recorder::animEnd), nullptr);
    made->setCustomEvenFunc([&](TouchArmature* who, const std::string& text) {
        heard.push_back((who == made.get() ? "facade custom " : "other custom ") + text);
    });
    made->playByIndex(kBlink, 0);
    frames(24);
    EXPECT_EQ(heard, (Strings{"facade 1 blink"}));

    ASSERT_TRUE(made->changeArmature("PEL6ZH", kwtouch_test::kTouch));
    ASSERT_NE(made->getSkeletalArmature(), nullptr);
    EXPECT_EQ(made->getLegacyArmature(), nullptr);
    EXPECT_EQ(made->getChildrenCount(), 1u);
    EXPECT_TRUE(made->isNewArmatureEngine());
    made->playByIndex(kwtouch_test::kTouch, 0);
    frames(45);
    // The touch movement's "E+touched" frame event and its completion both report the facade.
    EXPECT_NE(std::find(heard.begin(), heard.end(), "facade custom touched"), heard.end());
    EXPECT_EQ(heard.back(), "facade 1 PEL6_touch");
    // Entries start with 'f' for the facade and 'o' for another sender, so a count of 0 means no
    // callback reported the inner character.
    EXPECT_EQ(std::count_if(heard.begin(), heard.end(), [](const std::string& h) { return h[0] != 'f'; }), 0);
    EXPECT_EQ(recorder_->count("animEnd"), 2);

    // And back to the legacy engine.
    ASSERT_TRUE(made->changeArmature(kCat.c_str(), kJump));
    ASSERT_NE(made->getLegacyArmature(), nullptr);
    made->playByIndex(kJump, 0);
    frames(36);
    EXPECT_EQ(heard.back(), "facade 1 jump");
    // The address of key only identifies the registration. After the removal the finished blink
    // adds no entry, so the last one is still the jump.
    made->removeArmatureEventFuncByTarget(&key);
    made->playByIndex(kBlink, 0);
    frames(24);
    EXPECT_EQ(heard.back(), "facade 1 jump");
}

TEST_F(TouchArmatureExTest, ScriptHandlersOfTheFacadeServeTheCharacterInside) {
    auto made = facade(kCat);
    engine::ScriptEngine* scripts = engine::ScriptEngine::getInstance();
    ASSERT_TRUE(
        scripts->executeString("got = {}; handler = cc.registerHandler(function(event) got[#got + 1] = event end)"));
    lua_State* state = scripts->getLuaState();
    // The script leaves the handler id in a global; it is pushed, read and popped so that the Lua
    // stack ends as it began.
    lua_getglobal(state, "handler");
    const int handler = static_cast<int>(lua_tointeger(state, -1));
    lua_pop(state, 1);
    made->setLuaCallBack(handler);
    EXPECT_EQ(made->getCurArmature()->getLuaCallBack(), handler);
    // The handler was given while the legacy character was inside, so the events counted below
    // show that it was carried over to the skeletal one.
    ASSERT_TRUE(made->changeArmature("PEL6ZH", kwtouch_test::kBlink));
    made->playByIndex(kwtouch_test::kBlink, 0, recorder_.get(), sel(&Recorder::playEnd), nullptr);
    frames(40);
    ASSERT_TRUE(scripts->executeString("gotCount = #got"));
    lua_getglobal(state, "gotCount");
    EXPECT_GE(lua_tointeger(state, -1), 2); // event 2 at completion, event 0 after it
    lua_pop(state, 1);
    // The character holds the handler id, so it leaves the scene and is released before the script
    // engine is destroyed.
    made->removeFromParent();
    made.reset();
    engine::ScriptEngine::destroyInstance();
}

TEST_F(TouchArmatureExTest, ANameNeitherEngineKnowsLeavesNoInnerCharacter) {
    auto made = facade(kCat);
    made->setCanClickRect(0, 0, 50, 50);
    // A failed change still removes the cat: the facade stays usable but empty, and its queries
    // return neutral values instead of reaching for an inner character.
    EXPECT_FALSE(made->changeArmature("nobody", 0));
    EXPECT_EQ(made->getCurArmature(), nullptr);
    EXPECT_EQ(made->getChildrenCount(), 0u);
    EXPECT_EQ(made->getMovementCount(), 0);
    EXPECT_EQ(made->getCurrentMovementID(), "");
    EXPECT_FLOAT_EQ(made->getAnimationSpeed(), 1.0f);
    EXPECT_EQ(made->getArmature(), nullptr);
    EXPECT_TRUE(made->isNewArmatureEngine());
    EXPECT_FALSE(made->isAnimatePlaying());
    made->playByIndex(1, 0); // nothing to forward to
    // The clickable rectangle came over from the character that left; touches test it in the facade's space.
    EXPECT_FLOAT_EQ(made->getCanClickRect().size.width, 50.0f);
    engine::RefPtr<engine::Touch> inside(new engine::Touch());
    inside->release();
    // With the facade at (400, 200), this point is (10, 10) in its space, inside the 50 by 50
    // rectangle; (460, 260) further down becomes (60, 60) and falls outside.
    inside->setTouchInfo(0, engine::Vec2(410, 210));
    EXPECT_TRUE(made->containsTouchLocation(inside.get()));
    inside->setTouchInfo(0, engine::Vec2(460, 260));
    EXPECT_FALSE(made->containsTouchLocation(inside.get()));
}

TEST_F(TouchArmatureExTest, TheFacadeSwallowingAndPriorityReachTheInnerListener) {
    engine::RefPtr<TouchArmatureEx> made(TouchArmatureEx::create(kCat, 0));
    // Both settings are made before the facade joins the scene, so they have to be stored and
    // still apply to the listener examined afterwards.
    made->setSwallowTouches(false);
    made->setTouchPriority(-5);
    director_.scene()->addChild(made.get());
    engine::EventListenerTouchOneByOne* listener = made->getCurArmature()->getTouchListener();
    ASSERT_NE(listener, nullptr);
    EXPECT_FALSE(listener->isSwallowTouches());
    EXPECT_EQ(listener->getFixedPriority(), -5);
    EXPECT_FALSE(made->getSwallowTouches());
}

} // namespace
