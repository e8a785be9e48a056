/*
 * Joins the process-wide audio adapter to its two callers. Host reports arrive through the two
 * free functions and become callbacks on the adapter, while Lua scripts reach it through small
 * wrappers that check their arguments, convert them and forward the call. Registration only hands
 * over `bindSoundUtil`; the wrappers get their script names when that function runs with a Lua
 * state.
 */
#include "scenes/SoundUtil.h"

#include "engine/script/ScriptBindings.h"
#include "scenes/AndroidAudioAdapter.h"

#include <lua.hpp>

// Created by the library's static initialisation, before the engine starts; the constructor only empties the
// callback table, so it is safe this early.
IAudioAdapter* SoundUtil::instance = new AndroidAudioAdapter();

void playSoundFinish(const std::string& key) {
    SoundUtil::getInstance()->excuteCallBack(key);
}

void acceptedVoice(int code) {
    SoundUtil::getInstance()->excuteListenCallBack(code);
}

namespace {

// Lua raises errors by long jumps: every argument is checked before a std::string exists.
int scriptPlay(lua_State* state) {
    const char* path = luaL_checkstring(state, 1);
    const char* key = luaL_checkstring(state, 2);
    SoundUtil::getInstance()->play(path, key);
    return 0;
}

// A missing or non-numeric handler raises a Lua error before the adapter is reached, so the
// handler id is not handed over in that case.
int scriptPlayLua(lua_State* state) {
    const char* path = luaL_checkstring(state, 1);
    const char* key = luaL_checkstring(state, 2);
    int handler = static_cast<int>(luaL_checkinteger(state, 3));
    SoundUtil::getInstance()->playLua(path, key, handler);
    return 0;
}

int scriptStop(lua_State* state) {
    // `stop()` and `stop(nil)` both take the overload without a key, so a script variable that
    // happens to be nil does not raise an error here.
    if (lua_isnoneornil(state, 1)) {
        SoundUtil::getInstance()->stop();
    } else {
        const char* key = luaL_checkstring(state, 1);
        SoundUtil::getInstance()->stop(key);
    }
    return 0;
}

int scriptListenStart(lua_State* state) {
    int mode = static_cast<int>(luaL_checkinteger(state, 1));
    const char* text = luaL_checkstring(state, 2);
    // Lua truthiness applies: a missing argument, nil and false give false, while 0 and "" give
    // true.
    bool newMode = lua_toboolean(state, 3) != 0;
    int handler = static_cast<int>(luaL_checkinteger(state, 4));
    SoundUtil::getInstance()->soundListenStartLua(mode, text, newMode, handler);
    return 0;
}

int scriptListenStop(lua_State*) {
    SoundUtil::getInstance()->soundListenStop();
    return 0;
}

int scriptSetListenTips(lua_State* state) {
    const char* path = luaL_checkstring(state, 1);
    SoundUtil::getInstance()->setCurListenTips(path);
    return 0;
}

int scriptBabyNamePath(lua_State* state) {
    std::string path = SoundUtil::getInstance()->getbabynamepath();
    // Lua copies the bytes, so the local string may go when the function returns; the explicit
    // length keeps zero bytes inside the path.
    lua_pushlstring(state, path.data(), path.size());
    return 1;
}

void bindSoundUtil(lua_State* state) {
    // A new script function needs a wrapper above and a row here.
    const std::pair<const char*, lua_CFunction> functions[] = {
        {"SoundUtil.play", scriptPlay},
        {"SoundUtil.playLua", scriptPlayLua},
        {"SoundUtil.stop", scriptStop},
        {"SoundUtil.soundListenStartLua", scriptListenStart},
        {"SoundUtil.soundListenStop", scriptListenStop},
        {"SoundUtil.setCurListenTips", scriptSetListenTips},
        {"SoundUtil.getbabynamepath", scriptBabyNamePath},
    };
    for (const auto& [path, function] : functions) {
        engine::ScriptBindings::bindFunction(state, path, function);
    }
}

} // namespace

void registerSoundUtilScriptBindings() {
    engine::ScriptBindings::addModule(&bindSoundUtil);
}
