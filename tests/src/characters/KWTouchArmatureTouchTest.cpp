/*
 * Drives one character, shown from the PEL6ZH armature, with injected touches and stepped frames,
 * and checks what reaches native selectors, script handlers and a second listener. SetUp shows the
 * character at kPlace and registers below_ behind it, so belowBegan_ tells whether a touch was let
 * through. Native results come back in a Recorder's call list; script results go into the Lua
 * global `got`, which handlers from recorderHandler fill and got() reads back. The character lives
 * for a whole test, so the table-driven tests set up afresh what a case depends on.
 */
#include "KWTouchArmatureTestSupport.h"

#include "engine/events/EventDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/script/ScriptEngine.h"
#include "support/InputInjector.h"

namespace {

using namespace kwtouch_test;
using engine::RefPtr;
using engine::Vec2;
using Strings = std::vector<std::string>;

// The click rectangle set in SetUp is relative to this position: it spans x 462 to 562 and y 200
// to 350, so kInside lies 50 points above its lower edge.
const Vec2 kPlace(512, 200);
const Vec2 kInside(512, 250); // inside the clickable rectangle below

class KWTouchArmatureTouchTest : public KWTouchArmatureTestBase {
protected:
    void SetUp() override {
        KWTouchArmatureTestBase::SetUp();
        character_ = show("PEL6ZH", kHuxi, kPlace);
        character_->setCanClickRect(-50, 0, 100, 150);
        // Hears every touch the character lets through.
        below_ = engine::EventListenerTouchOneByOne::create();
        below_->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            ++belowBegan_;
            return false;
        };
        // A positive fixed priority puts this listener behind the character's scene graph
        // listener. Returning false from onTouchBegan lets it count a touch without claiming it.
        director_.director()->getEventDispatcher()->addEventListenerWithFixedPriority(below_.get(), 10);
    }
    void TearDown() override {
        // The callback captures this fixture, so the listener leaves the dispatcher first. The
        // character is let go before the script engine is destroyed, because it owns handler ids
        // which that engine issued.
        director_.director()->getEventDispatcher()->removeEventListener(below_.get());
        character_->removeFromParent();
        character_.reset();
        engine::ScriptEngine::destroyInstance();
        KWTouchArmatureTestBase::TearDown();
    }

    void targetAll(Recorder& recorder) {
        character_->setTargetCallback(&recorder, sel(&Recorder::began), sel(&Recorder::moved), sel(&Recorder::ended),
                                      sel(&Recorder::animEnd), sel(&Recorder::click));
    }

    // Scripts record one line per call in `got`.
    static engine::ScriptEngine* scripts() { return engine::ScriptEngine::getInstance(); }
    // Registers a Lua closure and returns its handler id, fetched through the global newHandler
    // because executeString only reports success. `got` is created only when absent, so several
    // handlers can share one log. select('#', ...) also counts trailing nils, which tells a
    // two-argument call from one with a nil third argument.
    static int recorderHandler(const std::string& kind) {
        EXPECT_TRUE(scripts()->executeString(R"(
            got = got or {}
            function recorder(kind)
                return function(...)
                    local event, who, extra = ...
                    got[#got + 1] = string.format('%s n=%d event=%d who=%s third=%s', kind, select('#', ...), event,
                        type(who), type(extra) == 'userdata' and 'touch' or tostring(extra))
                end
            end
            newHandler = cc.registerHandler(recorder(')" +
                                             kind + R"('))
        )"));
        lua_State* state = scripts()->getLuaState();
        lua_getglobal(state, "newHandler");
        const int id = static_cast<int>(lua_tointeger(state, -1));
        lua_pop(state, 1);
        return id;
    }
    // Copies each line into a std::string before popping it, since Lua owns the text. Gives an
    // empty list when no script has created `got` yet.
    static Strings got() {
        Strings lines;
        lua_State* state = scripts()->getLuaState();
        lua_getglobal(state, "got");
        if (lua_istable(state, -1)) {
            for (lua_Integer i = 1; i <= static_cast<lua_Integer>(lua_rawlen(state, -1)); ++i) {
                lua_rawgeti(state, -1, i);
                lines.emplace_back(lua_tostring(state, -1));
                lua_pop(state, 1);
            }
        }
        lua_pop(state, 1);
        return lines;
    }

    RefPtr<KWTouchArmature> character_;
    RefPtr<engine::EventListenerTouchOneByOne> below_;
    int belowBegan_ = 0;
    testing_support::InputInjector input_{director_};
};

// The offset follows a 3-4-5 direction, so its length equals distance: 20 becomes (12, 16), where
// neither axis reaches 20 by itself. The limit therefore applies to the straight-line distance,
// and 20 itself no longer clicks.
TEST_F(KWTouchArmatureTouchTest, AMoveOfNineteenPointsStillClicksAndTwentyDoesNot) {
    const std::pair<float, bool> cases[] = {{0.0f, true}, {19.0f, true}, {19.9f, true}, {20.0f, false}, {35.0f, false}};
    for (const auto& [distance, clicks] : cases) {
        SCOPED_TRACE(distance);
        RefPtr<Recorder> recorder = Recorder::make();
        targetAll(*recorder);
        input_.touchBegin(kInside);
        input_.touchMove(kInside + Vec2(distance * 0.6f, distance * 0.8f));
        input_.touchEnd(kInside + Vec2(distance * 0.6f, distance * 0.8f));
        const Strings expected =
            clicks ? Strings{"began", "moved", "ended", "click"} : Strings{"began", "moved", "ended"};
        EXPECT_EQ(recorder->calls, expected);
        EXPECT_EQ(belowBegan_, 0) << "claimed and swallowed";
    }
}

// A touch needs both a listener of some kind (a selector or a drag) and a point that counts as
// inside. The outside case lies at (592, 250), 30 points right of the rectangle; the bounding box
// case is at (512, 600).
TEST_F(KWTouchArmatureTouchTest, TouchesAreClaimedOnlyWithSomethingToTellAndInsideTheRectangle) {
    struct Case {
        const char* name;
        std::function<void(Recorder&)> setUp;
        Vec2 point;
        bool claimed;
    };
    const Case cases[] = {
        {"nothing to tell", [](Recorder&) {}, kInside, false},
        {"click selector", [this](Recorder& r) { targetAll(r); }, kInside, true},
        {"began selector only",
         [this](Recorder& r) {
             character_->setTargetCallback(&r, sel(&Recorder::began), nullptr, nullptr, nullptr, nullptr);
         },
         kInside, true},
        {"dragging", [this](Recorder&) { character_->startDrag(); }, kInside, true},
        {"outside", [this](Recorder& r) { targetAll(r); }, kPlace + Vec2(80, 50), false},
        {"touch disabled",
         [this](Recorder& r) {
             targetAll(r);
             character_->setTouchEnable(false);
         },
         kInside, false},
        {"bounding box, outside the armature",
         [this](Recorder& r) {
             targetAll(r);
             character_->setIsBoundBoxTouch(true);
         },
         kPlace + Vec2(0, 400), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Recorder> recorder = Recorder::make();
        // Undoes whatever the previous case switched on, since the character is shared; without
        // this the drag or the disabled touch would leak into the next case.
        character_->setTargetCallback(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        character_->stopDrag();
        character_->setTouchEnable(true);
        character_->setIsBoundBoxTouch(false);
        c.setUp(*recorder);
        belowBegan_ = 0;
        input_.tap(c.point);
        EXPECT_EQ(belowBegan_, c.claimed ? 0 : 1);
        // Holds for unclaimed touches too: the very first case claims nothing and still expects a
        // kept touch.
        EXPECT_EQ(character_->getTouchKeep() != nullptr, true);
    }
}

TEST_F(KWTouchArmatureTouchTest, WithoutSwallowingAClaimedTouchReachesTheListenersBelow) {
    RefPtr<Recorder> recorder = Recorder::make();
    targetAll(*recorder);
    // The character is already in the scene, so this has to change its registered listener, not
    // just a value for the next one.
    character_->setSwallowTouches(false);
    EXPECT_FALSE(character_->getTouchListener()->isSwallowTouches());
    input_.tap(kInside);
    EXPECT_EQ(belowBegan_, 1);
    EXPECT_EQ(recorder->count("click"), 1);
}

// The finger travels (40, 20) in two moves. Half of that is (20, 10), and dividing by the node's
// scale gives the expected offset: (40, 20) at scale 0.5 and (10, 5) at scale 2. The position is
// reset for each case because the drag changes it.
TEST_F(KWTouchArmatureTouchTest, DraggingFollowsHalfTheFingerInTheNodesOwnUnits) {
    struct Case {
        float scale;
        Vec2 moved;
    };
    const Case cases[] = {{1.0f, Vec2(20, 10)}, {0.5f, Vec2(40, 20)}, {2.0f, Vec2(10, 5)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        character_->setPosition(kPlace);
        character_->setScale(c.scale);
        character_->setCanClickRect(-500, -500, 1000, 1000);
        character_->startDrag();
        input_.touchBegin(kInside);
        input_.touchMove(kInside + Vec2(20, 10));
        input_.touchMove(kInside + Vec2(40, 20));
        input_.touchEnd(kInside + Vec2(40, 20));
        EXPECT_NEAR(character_->getPosition().x, kPlace.x + c.moved.x, 1e-3);
        EXPECT_NEAR(character_->getPosition().y, kPlace.y + c.moved.y, 1e-3);
    }
    character_->stopDrag();
    EXPECT_FALSE(character_->isDragging());
}

// Priority 20 comes after 10, so the lower listener is now asked first, and by claiming and
// swallowing the touch it keeps it from the character. The stored touch priority stays at the
// scene graph value; only the live listener moves.
TEST_F(KWTouchArmatureTouchTest, AHandlePriorityMovesTheLiveListenerToThatFixedPriority) {
    RefPtr<Recorder> recorder = Recorder::make();
    targetAll(*recorder);
    character_->setHandlePriority(20); // after the listener below (10)
    EXPECT_EQ(character_->getTouchPriority(), TouchArmature::SceneGraphPriority);
    below_->onTouchBegan = [this](engine::Touch*, engine::Event*) {
        ++belowBegan_;
        return true; // claims and swallows
    };
    below_->setSwallowTouches(true);
    below_->onTouchEnded = [](engine::Touch*, engine::Event*) {};
    input_.tap(kInside);
    EXPECT_EQ(belowBegan_, 1);
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(KWTouchArmatureTouchTest, ScriptTouchHandlersHearTouchesWithTheTouchAndCompletionsWithout) {
    character_->setLuaTouchCallBack(recorderHandler("touch"));
    input_.touchBegin(kInside);
    input_.touchMove(kInside + Vec2(5, 0));
    input_.touchEnd(kInside + Vec2(5, 0));
    EXPECT_EQ(belowBegan_, 0) << "the script handler claims it";
    // Playing to the end adds one completion, which passes just the event and the character: hence
    // n=2 and a nil third argument.
    character_->playByIndex(kBlink, 0);
    frames(40);
    EXPECT_EQ(got(),
              (Strings{"touch n=3 event=4 who=userdata third=touch", "touch n=3 event=5 who=userdata third=touch",
                       "touch n=3 event=6 who=userdata third=touch", "touch n=2 event=7 who=userdata third=nil"}));
}

// Event 2 is the completion, 0 the play end and 1 a loop end. The five-argument play leaves the
// script handler in place, even with null target and selectors, as the second play shows.
TEST_F(KWTouchArmatureTouchTest, ScriptCallbackHandlersHearCompletionsLoopsAndThePlayEnd) {
    character_->setLuaCallBack(recorderHandler("play"));
    character_->playByIndex(kBlink, 0, character_.get(), nullptr, nullptr);
    frames(40); // 0.5 s, then the 0.042-second step
    EXPECT_EQ(got(), (Strings{"play n=3 event=2 who=userdata third=PEL6_blink",
                              "play n=3 event=0 who=userdata third=PEL6_blink"}));

    // The recorder looks `got` up as a global on each call, so replacing the table is enough to
    // start a new log for the registered handler.
    ASSERT_TRUE(scripts()->executeString("got = {}"));
    character_->playByIndex(kTouch, 1, nullptr, nullptr, nullptr);
    frames(45); // one loop of 16/24 s
    EXPECT_EQ(got(), (Strings{"play n=3 event=1 who=userdata third=PEL6_touch",
                              "play n=3 event=2 who=userdata third=PEL6_touch"}));

    ASSERT_TRUE(scripts()->executeString("got = {}"));
    character_->playByIndex(kBlink, 0); // this form drops the script callback handler
    EXPECT_EQ(character_->getLuaCallBack(), 0);
    frames(30);
    EXPECT_TRUE(got().empty());
}

// Custom events have their own numbering: 0 here is the custom event, not a play end, and the
// third argument is the event's name.
TEST_F(KWTouchArmatureTouchTest, ScriptCustomHandlersHearCustomFrameEvents) {
    character_->setCustomEventLuaCallBack(recorderHandler("custom"));
    character_->playByIndex(kWave, 0);
    frames(30);
    EXPECT_EQ(got(), Strings{"custom n=3 event=0 who=userdata third=wave"});
}

} // namespace
