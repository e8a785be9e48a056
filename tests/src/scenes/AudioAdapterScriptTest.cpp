/*
 * Runs Lua code against the sound functions and checks who gets called, with what, and for how
 * long a handler lives. Scripts register handlers and pass their ids to playLua or
 * soundListenStartLua. Sound ends arrive when stepping the director moves the host model on, or
 * through a direct playSoundFinish() call, and listening results through acceptedVoice(). Results
 * are gathered in Lua tables and tested by Lua assertions, while hasHandler() shows whether the
 * adapter has released a handler.
 */
#include "scenes/AndroidAudioAdapter.h"
#include "scenes/SoundUtil.h"

#include "engine/script/ScriptEngine.h"
#include "host/RecordingHost.h"
#include "sim/host/SoundHostModel.h"
#include "support/HeadlessDirector.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kWav = std::string(PELORIN_SOURCE_DIR) + "/tests/data/audio/tone_500ms_16k_mono.wav"; // 0.5 s

// A script drives the adapter through its script forms; sound ends come from the host model as frames step.
class AudioAdapterScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The bindings are registered once per process, although TearDown destroys the script
        // engine after each test. The global "wav" belongs to the Lua state and is set anew each
        // time.
        static bool bound = false;
        if (!bound) {
            registerSoundUtilScriptBindings();
            bound = true;
        }
        lua_State* state = scripts()->getLuaState();
        lua_pushstring(state, kWav.c_str());
        lua_setglobal(state, "wav");
    }

    // Stopping sounds and listening removes their script handlers, so it has to happen while the
    // script engine still exists.
    void TearDown() override {
        SoundUtil::getInstance()->stop();
        SoundUtil::getInstance()->soundListenStop();
        engine::ScriptEngine::destroyInstance();
    }

    bool run(const std::string& code) { return scripts()->executeString(code); }
    // A false condition makes Lua's assert raise an error, which executeString() reports as false.
    bool check(const std::string& condition) { return scripts()->executeString("assert(" + condition + ")"); }
    // Reads the handler id a script stored in a global. A global that is unset gives 0, and the
    // pop leaves the Lua stack as it was.
    int handler(const char* global) {
        lua_State* state = scripts()->getLuaState();
        lua_getglobal(state, global);
        int id = static_cast<int>(lua_tointeger(state, -1));
        lua_pop(state, 1);
        return id;
    }
    static engine::ScriptEngine* scripts() { return engine::ScriptEngine::getInstance(); }

    bool warned(const std::string& part) const { return log_.contains(part, engine::LogLevel::Warning); }

    testing_support::LogCapture log_; // first, so it outlives everything that may log
    testing_support::HeadlessDirector director_;
    host::RecordingHost host_;
    host::ScopedBridge bridge_{host_};
    sim::SoundHostModel model_{host_};
};

TEST_F(AudioAdapterScriptTest, ScriptHandlersHearSoundEndsUntilTheKeyStops) {
    ASSERT_TRUE(run(R"(
        ends = {}
        onEnd = cc.registerHandler(function(key) ends[#ends + 1] = key end)
        failing = cc.registerHandler(function(key) error("cannot handle " .. key) end)
        SoundUtil.playLua(wav, "bad", failing)
        SoundUtil.playLua(wav, "good", onEnd)
    )"));
    // The tone lasts 0.5 s: at 0.45 s nothing has ended, and at 0.55 s both sounds have.
    director_.advance(0.45f);
    EXPECT_TRUE(check("#ends == 0"));
    director_.advance(0.1f);
    EXPECT_TRUE(check("#ends == 1 and ends[1] == 'good'"));
    EXPECT_TRUE(warned("cannot handle bad")); // logged, and the good handler still ran

    playSoundFinish("good"); // a repeated report calls the handler again
    EXPECT_TRUE(check("#ends == 2 and ends[2] == 'good'"));

    int onEnd = handler("onEnd");
    ASSERT_NE(onEnd, 0);
    EXPECT_TRUE(scripts()->hasHandler(onEnd));
    ASSERT_TRUE(run("SoundUtil.stop('good') SoundUtil.stop('bad')"));
    EXPECT_FALSE(scripts()->hasHandler(onEnd)); // the adapter owned it and removed it with the key
    EXPECT_FALSE(scripts()->hasHandler(handler("failing")));
    playSoundFinish("good");
    EXPECT_TRUE(check("#ends == 2"));
}

TEST_F(AudioAdapterScriptTest, ScriptListenersReceiveCodesByTheirMode) {
    ASSERT_TRUE(run(R"(
        codes = {}
        oldMode = cc.registerHandler(function(code) codes[#codes + 1] = code end)
        SoundUtil.setCurListenTips("tips/read_after_me.mp3")
        SoundUtil.soundListenStartLua(2, "apple", false, oldMode)
    )"));
    // The tip was set with its folder, but the host receives the bare file name.
    EXPECT_EQ(host_.callsTo("startCheckVoice").at(0).args, (std::vector<host::Value>{2, "apple", "read_after_me.mp3"}));
    // With the third argument false, code 3 is held back and code 1 gets through. With true, as
    // below, 3 is delivered too, and the handler turns it into 30.
    acceptedVoice(3);
    acceptedVoice(1);
    EXPECT_TRUE(check("#codes == 1 and codes[1] == 1 and math.type(codes[1]) == 'integer'"));

    ASSERT_TRUE(run(R"(
        newMode = cc.registerHandler(function(code) codes[#codes + 1] = code * 10 end)
        SoundUtil.soundListenStartLua(2, "apple", true, newMode)
    )"));
    EXPECT_FALSE(scripts()->hasHandler(handler("oldMode"))); // replaced
    acceptedVoice(3);
    EXPECT_TRUE(check("#codes == 2 and codes[2] == 30"));

    ASSERT_TRUE(run("SoundUtil.soundListenStop()"));
    EXPECT_FALSE(scripts()->hasHandler(handler("newMode")));
    acceptedVoice(1);
    EXPECT_TRUE(check("#codes == 2"));
}

TEST_F(AudioAdapterScriptTest, BadScriptCallsRaiseCleanErrors) {
    EXPECT_FALSE(run("SoundUtil.playLua(wav, 'k', 'not a handler')"));
    EXPECT_FALSE(run("SoundUtil.soundListenStartLua()"));
    // The arguments are rejected before the host is called or a play position is taken, so a
    // failed call leaves nothing to undo.
    EXPECT_TRUE(host_.callsTo("playSound").empty());
    EXPECT_TRUE(host_.callsTo("startCheckVoice").empty());
    EXPECT_EQ(static_cast<AndroidAudioAdapter*>(SoundUtil::getInstance())->getFreePos(), 0);
}

} // namespace
