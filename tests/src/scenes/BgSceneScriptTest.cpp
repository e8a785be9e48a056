/*
 * Drives BasicBgLayoutLayer from Lua the way a content script would. The fixture writes a scene
 * and a refresh file and publishes the running scene as the global root; a script then creates the
 * layer, registers handlers and starts the refresh, while the test ends movements and lets time
 * pass. The script keeps its own log in Lua globals, which are read back as text at the end.
 * Besides normal runs, the tests cover handlers that raise, calls with missing or wrong arguments,
 * a refresh started from an end handler, and a sample module played to its end.
 */
#include "scenes/BasicBgLayoutLayer.h"

#include "BgSceneTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using bgscene_test::NpcCharacter;

// The layer belongs to the scene and to the script's global, not to the fixture, so tests reach it
// by name through shown().
class BgSceneScriptTest : public bgscene_test::BgSceneFixture {
protected:
    void SetUp() override {
        BgSceneFixture::SetUp();
        // The box has a tenth field of 1, which hands it to the outside handler for placing; the
        // cat is added by the layer itself.
        put("scene/scene.cfg", "null|null|null\n"
                               "PET_01|0|100,100|1|null|null|null|cat\n"
                               "PET_01|0|300,100|1|null|null|null|box|null|1\n");
        put("scene/r.cfg", "cat,1,1|pause|cat,2,2\nnull\nnull\n");
        // pushObject leaves the scene on the Lua stack, and the next line pops it into the global
        // root that the scripts use as parent.
        scripts()->pushObject(director_->scene(), "cc.Node");
        lua_setglobal(scripts()->getLuaState(), "root");
    }
    void TearDown() override {
        // The layer is the scene's child here; the fixture's own is unused.
        run("if layer then layer:removeFromParent() end");
        BgSceneFixture::TearDown();
    }
    // Finds the layer by the name "bg", so a script has to set that name. The result is null when
    // no such child exists.
    BasicBgLayoutLayer* shown() { return dynamic_cast<BasicBgLayoutLayer*>(director_->scene()->getChildByName("bg")); }
};

// A content script builds the scene, places its outside NPC and drives a refresh whose custom event lasts as long
// as the script says.
constexpr const char* kController = R"(
    log = {}
    local function note(text) log[#log + 1] = text end
    layer = BasicBgLayoutLayer.create("", "scene/", "speech/", 4)
    layer:setName("bg")
    root:addChild(layer)
    layer:setOutsideControlCallBackLua(cc.registerHandler(function(kind, npc, text)
        if kind == 0 then
            note("place " .. npc:getNpcIDString())
            layer:addChild(npc)
            return 0
        end
        note("event " .. kind .. " " .. text)
        if text == "pause" then return pauseSeconds end
    end))
    layer:SetTargetAndCallLua(cc.registerHandler(function(event, npc)
        note(event .. " " .. npc:getNpcIDString())
        if event == "touchEnd" then npc:playByIndex(4, 0) end
    end))
    layer:setBackGround("scene/scene.cfg", "scene/")
    layer:refreshActionLua("scene/r.cfg", cc.registerHandler(function()
        note("end " .. layer:getRefreshPath())
    end))
)";

TEST_F(BgSceneScriptTest, AContentScriptDrivesARefreshWithAScriptedDelay) {
    // The handler reads this global when the event arrives, so it must be set before the cat's
    // first play ends.
    ASSERT_TRUE(run("pauseSeconds = 2.5"));
    ASSERT_TRUE(run(kController));
    BasicBgLayoutLayer* layer = shown();
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->getNpcListCount(), 2);
    // The box counts as one of the two characters, but it has a parent only because the handler
    // added it on kind 0.
    EXPECT_EQ(layer->getTouchArmature("box", false)->getParent(), layer);
    NpcCharacter* cat = static_cast<NpcCharacter*>(layer->getTouchArmature("cat", false));
    EXPECT_EQ(cat->lastPlay(), "play 1 0 +end");
    // Ending the play starts the cat's loop and the "pause" event together. The checks at 2.4 s
    // and 2.6 s enclose the 2.5 s delay.
    cat->endMovement();
    // The custom event: the script's 2.5 s, then the last play.
    wait(2.4f);
    EXPECT_EQ(cat->lastPlay(), "play 1 1");
    wait(0.2f);
    EXPECT_EQ(cat->lastPlay(), "play 2 0 +end");
    cat->endMovement();
    EXPECT_EQ(layer->getRefreshPath(), "");
    EXPECT_EQ(layer->getRefreshScriptHandler(), 0);
    // The touch reaches the script as "touchEnd", and the script answers by playing animation 4.
    // That play comes from outside the refresh, so it carries no "+end".
    cat->touch(2);
    EXPECT_EQ(cat->lastPlay(), "play 4 0");
    ASSERT_TRUE(run("text = table.concat(log, ',')"));
    // Nothing follows "end ", which shows that the refresh path is already cleared when the end
    // handler runs.
    EXPECT_EQ(global("text"), "place box,event 2 pause,end ,touchEnd cat");
}

TEST_F(BgSceneScriptTest, RaisingScriptsAreLoggedAndTheSceneGoesOn) {
    ASSERT_TRUE(run("pauseSeconds = 1"));
    ASSERT_TRUE(run(kController));
    BasicBgLayoutLayer* layer = shown();
    ASSERT_NE(layer, nullptr);
    // Every handler now raises.
    ASSERT_TRUE(run(R"(
        local function fail(...) error("content fault") end
        layer:setOutsideControlCallBackLua(cc.registerHandler(fail))
        layer:SetTargetAndCallLua(cc.registerHandler(fail))
        layer:refreshActionLua("scene/r.cfg", cc.registerHandler(fail))
    )"));
    // The script above started r.cfg a second time, replacing the run begun by the controller, so
    // the cat is waiting on its first play again.
    auto* cat = static_cast<NpcCharacter*>(layer->getTouchArmature("cat", false));
    cat->touch(0);
    cat->endMovement();
    // The raising controller gives no delay: the next step comes on the next frames.
    frames(2);
    EXPECT_EQ(cat->lastPlay(), "play 2 0 +end");
    cat->endMovement();
    EXPECT_EQ(layer->getRefreshPath(), "");
    // The touch, the custom event and the end of the refresh each call a raising handler, which
    // gives at least three errors.
    EXPECT_GE(log_.count(engine::LogLevel::Error, "content fault"), 3u) << log_.text();
    // Bad calls from a script raise clean errors and change nothing.
    EXPECT_FALSE(run("layer:refreshActionLua()"));
    EXPECT_FALSE(run("BasicBgLayoutLayer.create('scene/scene.cfg', 'scene/', 'speech/', 99)"));
    // Here the receiver is a plain node instead of the layer type, and the binding has to refuse
    // it before using it.
    EXPECT_FALSE(run("BasicBgLayoutLayer.refreshActionLua(root, 'scene/r.cfg', 0)"));
    EXPECT_EQ(layer->getRefreshPath(), "");
}

// The calls that take names check them all before the layer changes.
TEST_F(BgSceneScriptTest, ASpecialCharacterIsStoredAndRemovedByName) {
    ASSERT_TRUE(run("pauseSeconds = 1"));
    ASSERT_TRUE(run(kController));
    BasicBgLayoutLayer* layer = shown();
    ASSERT_NE(layer, nullptr);
    TouchArmature* cat = layer->getTouchArmature("cat", false);
    // The special name is an extra way to reach the cat, which stays in the character list under
    // its own key.
    ASSERT_TRUE(run("layer:setSpeicalToucharmture('hero', layer:getTouchArmature('cat'))"));
    EXPECT_EQ(layer->getSpeicalToucharmture("hero"), cat);
    EXPECT_FALSE(run("layer:removeSpecialToucharmture()"));
    EXPECT_FALSE(run("layer:setSpecialAudio('hero')"));
    // The folder argument is missing. Since arguments are checked first, the count of two below
    // proves that the old scene was not torn down.
    EXPECT_FALSE(run("layer:setBackGround('scene/scene.cfg')"));
    EXPECT_EQ(layer->getSpeicalToucharmture("hero"), cat);
    EXPECT_EQ(layer->getNpcListCount(), 2);
    ASSERT_TRUE(run("layer:removeSpecialToucharmture('hero')"));
    EXPECT_EQ(layer->getSpeicalToucharmture("hero"), nullptr);
}

TEST_F(BgSceneScriptTest, AnEndHandlerMayStartTheNextRefresh) {
    put("scene/a.cfg", "cat,3,3\nnull\nnull\n");
    put("scene/b.cfg", "cat,4,4\nnull\nnull\n");
    // The scene file is given to create directly, so no setBackGround call is needed before the
    // refresh.
    ASSERT_TRUE(run(R"(
        ended = ""
        layer = BasicBgLayoutLayer.create("scene/scene.cfg", "scene/", "speech/", 4)
        layer:setName("bg")
        root:addChild(layer)
        layer:refreshActionLua("scene/a.cfg", cc.registerHandler(function()
            ended = ended .. "a"
            layer:refreshActionLua("scene/b.cfg", cc.registerHandler(function() ended = ended .. "b" end))
        end))
    )"));
    BasicBgLayoutLayer* layer = shown();
    auto* cat = static_cast<NpcCharacter*>(layer->getTouchArmature("cat", false));
    cat->endMovement();
    EXPECT_EQ(global("ended"), "a");
    // The handler left here belongs to b.cfg. Letting go of a.cfg's handler after its call must
    // not reset the one registered during that call.
    EXPECT_NE(layer->getRefreshScriptHandler(), 0);
    cat->endMovement();
    EXPECT_EQ(global("ended"), "ab");
    EXPECT_EQ(layer->getRefreshScriptHandler(), 0);
}

TEST_F(BgSceneScriptTest, TheSampleModulePlaysToTheEnd) {
    // Switches to the sample assets. The character maker and the root global are then set again,
    // because the module must find both before it loads.
    startProcess(loadingtest::kAssets);
    TouchArmature::installImplementation(TouchArmatureEngine::Skeletal, &bgscene_test::makeNpc);
    scripts()->pushObject(director_->scene(), "cc.Node");
    lua_setglobal(scripts()->getLuaState(), "root");
    ASSERT_TRUE(scripts()->executeScriptFile("modules/bgdemo/bgdemo.lua"));
    ASSERT_TRUE(run("layer = bgdemo.start(root)"));
    auto* layer = dynamic_cast<BasicBgLayoutLayer*>(director_->scene()->getChildByName("bgdemo"));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getNpcListCount(), 4);
    EXPECT_EQ(layer->getTouchArmature("rabbit", false)->getParent(), layer);
    // The test characters end no movement by themselves: twice a second whatever waits for one gets it.
    for (int frame = 0; frame < 60 * 60 && global("done") != "true"; ++frame) {
        frames(1);
        if (frame % 30 == 29) {
            // Looping over a copy matters because finishPlay can run script code that makes new
            // characters and so changes the underlying list.
            const std::vector<NpcCharacter*> characters = NpcCharacter::made();
            for (NpcCharacter* character : characters) {
                if (character->hasPlayCallbacks()) {
                    character->finishPlay();
                }
            }
        }
        // The loop condition compares text, so the module's boolean is turned into a string global
        // after each frame.
        run("done = tostring(bgdemo.done)");
    }
    EXPECT_TRUE(run("done = tostring(bgdemo.done) events = table.concat(bgdemo.events, ',')"));
    EXPECT_EQ(global("done"), "true") << log_.text() << " index " << layer->getActionIndex() << " "
                                      << layer->getRefreshPath();
    EXPECT_EQ(global("events"), "2:sparkle,2:party");
    // The module began with four characters, so its refreshes have added one on balance.
    EXPECT_EQ(layer->getNpcListCount(), 5);
    EXPECT_EQ(log_.count(engine::LogLevel::Error, "[script]"), 0u) << log_.text();
}

} // namespace
