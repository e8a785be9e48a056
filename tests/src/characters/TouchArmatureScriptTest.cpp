/*
 * Checks the link between TouchArmature and Lua in both directions: which event numbers and
 * arguments handlers receive, who owns a handler id, and what scripts can read and change. The
 * fixture publishes a TestCharacter as the global `arm` and loads a recorder, whose lines in `got`
 * are read back by got(). C++ then triggers completions or touches and compares the recorded
 * lines, or the character's own log when a script starts the play. The script engine is destroyed
 * after each test, so globals and handlers do not carry over.
 */
#include "characters/TouchArmature.h"

#include "TouchArmatureTestCharacter.h"
#include "engine/base/RefPtr.h"
#include "engine/script/ScriptEngine.h"
#include "support/HeadlessDirector.h"
#include "support/InputInjector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::RefPtr;
using touch_armature_test::Receiver;
using touch_armature_test::selector;
using touch_armature_test::TestCharacter;
using Strings = std::vector<std::string>;

// Scripts reach the character as the global `arm`; the recorder keeps one line per call in `got`.
constexpr const char* kRecorder = R"(
    got = {}
    function recorder(kind)
        return function(...)
            local count = select('#', ...)
            local event, who, extra = ...
            if type(extra) == 'userdata' then extra = 'touch' .. extra:getId() end
            got[#got + 1] = string.format('%s n=%d event=%d who=%s third=%s', kind, count, event,
                who:getNpcIDString(), tostring(extra))
        end
    end
)";

class TouchArmatureScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The bindings are registered once per process although each test gets a new script
        // engine, so the tests count on the registration applying to engines created later.
        static bool bound = false;
        if (!bound) {
            registerTouchArmatureScriptBindings();
            bound = true;
        }
        character_->npcIDString = "mascot";
        // pushObject leaves the object on the Lua stack and lua_setglobal pops it, so the stack is
        // balanced again.
        scripts()->pushObject(character_.get(), "TouchArmature");
        lua_setglobal(scripts()->getLuaState(), "arm");
        ASSERT_TRUE(run(kRecorder));
    }
    void TearDown() override { engine::ScriptEngine::destroyInstance(); }

    static engine::ScriptEngine* scripts() { return engine::ScriptEngine::getInstance(); }
    static bool run(const std::string& code) { return scripts()->executeString(code); }
    // Registers a new do-nothing function on each call, so that callers get ids they can tell
    // apart. The id travels through a Lua global because run only reports success.
    static int newHandler() {
        lua_State* state = scripts()->getLuaState();
        EXPECT_TRUE(run("newHandler = cc.registerHandler(function() end)"));
        lua_getglobal(state, "newHandler");
        int id = static_cast<int>(lua_tointeger(state, -1));
        lua_pop(state, 1);
        return id;
    }
    // Joins the lines in Lua and splits them again here, so an entry must not contain a newline.
    // For "a\nbc" the first cut is [0, 1), start moves to 2, the missing newline sets end to 4,
    // and start becomes 5, which ends the loop. An empty table gives no lines.
    static Strings got() {
        lua_State* state = scripts()->getLuaState();
        EXPECT_TRUE(run("gotText = table.concat(got, '\\n')"));
        lua_getglobal(state, "gotText");
        std::string text = lua_tostring(state, -1) ? lua_tostring(state, -1) : "";
        lua_pop(state, 1);
        Strings lines;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            end = end == std::string::npos ? text.size() : end;
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    testing_support::HeadlessDirector director_;
    RefPtr<TestCharacter> character_ = TestCharacter::create();
};

// The first three calls go straight to the callback and custom handlers; complete() reaches the
// touch handler and then the callback handler. The expected list is in call order across the three
// handlers, because they write to one table.
TEST_F(TouchArmatureScriptTest, HandlersReceiveTheEventNumbersAndTheirArguments) {
    ASSERT_TRUE(run(R"(
        arm:setLuaCallBack(cc.registerHandler(recorder('callback')))
        arm:setCustomEventLuaCallBack(cc.registerHandler(recorder('custom')))
        arm:setLuaTouchCallBack(cc.registerHandler(recorder('touch')))
    )"));
    RefPtr<TestCharacter> facade = TestCharacter::create();
    facade->npcIDString = "facade";

    character_->startLuaCallBack(TouchArmature::LuaEventPlayEnd, character_.get(), "walk");
    character_->startLuaCallBack(TouchArmature::LuaEventLoopEnd, character_.get(), "walk");
    character_->startCustomLuaCallBack(TouchArmature::LuaEventCustom, character_.get(), "wave");
    character_->complete(false, "jump"); // a completion: touch event 7, then callback event 2
    // While a reported self is set, scripts get that object as `who`: the next two lines name the
    // facade instead of the mascot. Null switches back to the character itself.
    character_->setReportedSelf(facade.get());
    character_->complete(true, "loop");
    character_->setReportedSelf(nullptr);

    character_->setPosition(100, 100);
    character_->setCanClickRect(0, 0, 100, 100);
    director_.scene()->addChild(character_.get());
    testing_support::InputInjector input(director_);
    // The rectangle covers (100, 100) to (200, 200), so this point is inside. The touch id 3 shows
    // up as touch3 in the last line.
    input.tap({150, 150}, 3);

    EXPECT_EQ(got(), (Strings{
                         "callback n=3 event=0 who=mascot third=walk",
                         "callback n=3 event=1 who=mascot third=walk",
                         "custom n=3 event=0 who=mascot third=wave",
                         "touch n=2 event=7 who=mascot third=nil",
                         "callback n=3 event=2 who=mascot third=jump",
                         "touch n=2 event=7 who=facade third=nil",
                         "callback n=3 event=2 who=facade third=loop",
                         "touch n=3 event=4 who=mascot third=touch3",
                     }));
}

// With no handler set, the entry points have to return quietly instead of calling into Lua with an
// id that was never registered.
TEST_F(TouchArmatureScriptTest, WithoutHandlersNothingIsCalled) {
    character_->startLuaCallBack(TouchArmature::LuaEventPlayEnd, character_.get(), "walk");
    character_->startCustomLuaCallBack(TouchArmature::LuaEventCustom, character_.get(), "wave");
    character_->complete(false, "walk");
    EXPECT_EQ(got(), Strings{});
}

// Runs the same checks on the three handler slots through member pointers. Setting a handler
// passes ownership of its id to the character: replacing, removing or destroying must unregister
// it, and an empty slot reads as 0.
TEST_F(TouchArmatureScriptTest, TheCharacterOwnsItsHandlers) {
    using Setter = void (TouchArmature::*)(int);
    using Remover = void (TouchArmature::*)();
    using Getter = int (TouchArmature::*)() const;
    struct Case {
        const char* name;
        Setter set;
        Remover remove;
        Getter get;
    };
    const Case cases[] = {
        {"callback", &TouchArmature::setLuaCallBack, &TouchArmature::removeLuaCallBack, &TouchArmature::getLuaCallBack},
        {"custom", &TouchArmature::setCustomEventLuaCallBack, &TouchArmature::removeCustomEventLuaCallBack,
         &TouchArmature::getCustomEventLuaCallBack},
        {"touch", &TouchArmature::setLuaTouchCallBack, &TouchArmature::removeLuaTouchCallBack,
         &TouchArmature::getLuaTouchCallBack},
    };
    TouchArmature* character = character_.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int first = newHandler();
        int second = newHandler();
        (character->*c.set)(first);
        (character->*c.set)(first); // the same id again stays registered
        EXPECT_TRUE(scripts()->hasHandler(first));
        (character->*c.set)(second);
        // Replacing unregisters the old id. Setting the same id twice, as above, must not do so,
        // or the slot would hold an id that no longer exists.
        EXPECT_FALSE(scripts()->hasHandler(first));
        EXPECT_TRUE(scripts()->hasHandler(second));
        EXPECT_EQ((character->*c.get)(), second);
        (character->*c.remove)();
        EXPECT_FALSE(scripts()->hasHandler(second));
        EXPECT_EQ((character->*c.get)(), 0);
    }

    // One handler for each slot, so that destruction is checked for the three of them at once. The
    // inner scope drops the local reference, but the pool may keep the character until the next
    // step.
    int handlers[3] = {newHandler(), newHandler(), newHandler()};
    {
        RefPtr<TestCharacter> other = TestCharacter::create();
        for (size_t i = 0; i < 3; ++i) {
            (other.get()->*cases[i].set)(handlers[i]);
        }
    }
    director_.step(); // drains the pool: the character is destroyed
    for (int handler : handlers) {
        EXPECT_FALSE(scripts()->hasHandler(handler));
    }
}

// A script handler and the per-play target exclude each other. Setting the handler must clear the
// selector and also release the retained player, which is why its count has to return to the
// baseline.
TEST_F(TouchArmatureScriptTest, SettingTheCallbackHandlerDropsThePerPlayCallbacks) {
    RefPtr<Receiver> player = Receiver::create();
    const unsigned baseline = player->getReferenceCount();
    character_->playByIndex(1, 0, player.get(), selector(&Receiver::onPlayEnd), nullptr);
    ASSERT_TRUE(run("arm:setLuaCallBack(cc.registerHandler(recorder('callback')))"));
    EXPECT_EQ(character_->playTarget.get(), nullptr);
    EXPECT_EQ(character_->playEndSel, nullptr);
    EXPECT_EQ(player->getReferenceCount(), baseline);
}

// The handler text becomes the body of a Lua function, so it can use event, who and movement. Log
// entries read "play index loop": "play 3 1" is the idle movement 3 played looped, and "play 5 0"
// is the script's own play.
TEST_F(TouchArmatureScriptTest, APlayStartedByAScriptInsideACompletionSuppressesTheIdleFollowUp) {
    struct Case {
        const char* name;
        const char* handler;
        Strings expected;
    };
    const Case cases[] = {
        {"the script plays", "if event == 2 then who:playByIndex(5, 0) end", {"play 5 0"}},
        {"the script only listens", "", {"play 3 1"}},
        // The implementation's own callbacks run before the base's completion reads the idle movement.
        {"the script chooses the idle movement", "who:setXianZhiActionNextPlay(6)", {"play 6 1"}},
        {"the script cancels it", "if event == 2 then who:cancelShowXianZhiActionNextPlay() end", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run(std::string("arm:setLuaCallBack(cc.registerHandler(function(event, who, movement) ") +
                        c.handler + " end))"));
        // Armed again for each case because a completion uses the setting up; clearing the log
        // leaves only what this completion causes.
        character_->setXianZhiActionNextPlay(3, "");
        character_->log.clear();
        character_->complete(false, "walk");
        EXPECT_EQ(character_->log, c.expected);
    }
}

// A failing Lua assert makes run return false, so the reads are checked inside the script. The two
// changes made there, touch enabling and the play by name, are then checked from C++.
TEST_F(TouchArmatureScriptTest, ScriptsReadTheCharacter) {
    character_->changeArmature("PELN_huxi", 0);
    character_->playByIndex(2, 1);
    ASSERT_TRUE(run(R"(
        assert(arm:getNpcIDString() == 'mascot')
        assert(arm:getNameNow() == 'PELN_huxi')
        assert(arm:getNowIndexInt() == 2)
        assert(arm:getTouchEnable() == true)
        arm:setTouchEnable(false)
        arm:playByMovName('wave', 0)
        assert(arm:getCurrentMovementID() == 'wave')
    )"));
    EXPECT_FALSE(character_->getTouchEnable());
    EXPECT_EQ(character_->log.back(), "play wave 0");
}

} // namespace
