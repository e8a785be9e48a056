/*
 * Exposes the scene layer to Lua scripts. Registration hands `bindLayer` to the script engine, and
 * `bindLayer` ties script names to plain Lua C functions. Each instance function first checks that
 * stack slot 1 holds a layer, then reads its own arguments from slot 2 on, calls the layer and
 * returns the number of results it pushed. `create` has no layer yet, so its arguments start at
 * slot 1. No state is kept here apart from the flag that stops a second registration.
 */
#include "scenes/BasicBgLayoutLayer.h"

#include "engine/script/ScriptBindings.h"

#include <lua.hpp>

#include <climits>
#include <string>

namespace {

// The same string is used to bind the class, to push new layers and to check slot 1, so the three
// must stay in step.
constexpr const char* ScriptType = "BasicBgLayoutLayer";
constexpr const char* ArmatureType = "TouchArmature";

// Lua raises errors by long jumps: every argument is checked before a std::string exists.
BasicBgLayoutLayer* checkLayer(lua_State* state) {
    return engine::ScriptBindings::checkObject<BasicBgLayoutLayer>(state, 1, ScriptType);
}

// `lua_Integer` is usually wider than `int`, so the range is checked before the cast: with a
// 32-bit `int`, 2147483648 raises an argument error instead of wrapping to a negative number.
int checkInt(lua_State* state, int index) {
    lua_Integer value = luaL_checkinteger(state, index);
    luaL_argcheck(state, value >= INT_MIN && value <= INT_MAX, index, "integer out of range");
    return static_cast<int>(value);
}

// The length is passed explicitly, so the text need not end at its first zero byte. Lua makes its
// own copy, so the script's string outlives later changes to the layer's member.
void pushText(lua_State* state, const std::string& text) {
    lua_pushlstring(state, text.data(), text.size());
}

int create(lua_State* state) {
    const char* scenePath = luaL_checkstring(state, 1);
    const char* folder = luaL_checkstring(state, 2);
    const char* speechRoot = luaL_checkstring(state, 3);
    // A missing or nil fourth argument selects `INTERFACE_TYPE_CURRENT`.
    const int type = static_cast<int>(luaL_optinteger(state, 4, INTERFACE_TYPE_CURRENT));
    luaL_argcheck(state, type >= INTERFACE_TYPE_CURRENT && type <= INTERFACE_TYPE_1280, 4, "unknown interface type");
    engine::ScriptBindings::pushObject(state, BasicBgLayoutLayer::create(scenePath, folder, speechRoot, type),
                                       ScriptType);
    return 1;
}

// The setter is a template argument rather than a captured value, so each instantiation is a plain
// function that fits Lua's C function type. The handler is checked before the setter runs, so a
// bad argument leaves the layer's previous handler in place.
template <void (BasicBgLayoutLayer::*Setter)(int)> int setHandler(lua_State* state) {
    BasicBgLayoutLayer* layer = checkLayer(state);
    const int handler = checkInt(state, 2);
    (layer->*Setter)(handler);
    return 0;
}

template <void (BasicBgLayoutLayer::*Action)()> int callAction(lua_State* state) {
    BasicBgLayoutLayer* layer = checkLayer(state);
    (layer->*Action)();
    return 0;
}

template <void (BasicBgLayoutLayer::*Setter)(const std::string&, bool)> int setNamedFlag(lua_State* state) {
    BasicBgLayoutLayer* layer = checkLayer(state);
    const char* name = luaL_checkstring(state, 2);
    // Follows Lua truth: a missing flag or nil counts as false, while 0 counts as true.
    // `setNpcVisible(name)` without a flag therefore hides the NPC.
    const bool flag = lua_toboolean(state, 3) != 0;
    (layer->*Setter)(name, flag);
    return 0;
}

template <void (BasicBgLayoutLayer::*Method)(const std::string&)> int callWithText(lua_State* state) {
    BasicBgLayoutLayer* layer = checkLayer(state);
    const char* text = luaL_checkstring(state, 2);
    (layer->*Method)(text);
    return 0;
}

template <void (BasicBgLayoutLayer::*Method)(const std::string&, const std::string&)>
int callWithTexts(lua_State* state) {
    BasicBgLayoutLayer* layer = checkLayer(state);
    const char* first = luaL_checkstring(state, 2);
    const char* second = luaL_checkstring(state, 3);
    (layer->*Method)(first, second);
    return 0;
}

int refreshActionLua(lua_State* state) {
    BasicBgLayoutLayer* layer = checkLayer(state);
    const char* path = luaL_checkstring(state, 2);
    // An omitted or nil handler is passed on as 0.
    const int handler = static_cast<int>(luaL_optinteger(state, 3, 0));
    layer->refreshActionLua(path, handler);
    return 0;
}

int getTouchArmature(lua_State* state) {
    BasicBgLayoutLayer* layer = checkLayer(state);
    const char* name = luaL_checkstring(state, 2);
    // Only a truly absent argument defaults to true. `getTouchArmature(name)` also searches the
    // special characters, but an explicit nil or false limits the search to NPCs.
    const bool alsoSpecial = lua_isnone(state, 3) || lua_toboolean(state, 3) != 0;
    engine::ScriptBindings::pushObject(state, layer->getTouchArmature(name, alsoSpecial), ArmatureType);
    return 1;
}

int getSpecial(lua_State* state) {
    BasicBgLayoutLayer* layer = checkLayer(state);
    const char* name = luaL_checkstring(state, 2);
    engine::ScriptBindings::pushObject(state, layer->getSpeicalToucharmture(name), ArmatureType);
    return 1;
}

int setSpecial(lua_State* state) {
    BasicBgLayoutLayer* layer = checkLayer(state);
    const char* name = luaL_checkstring(state, 2);
    auto* character = engine::ScriptBindings::checkObject<TouchArmature>(state, 3, ArmatureType);
    layer->setSpeicalToucharmture(name, character);
    return 0;
}

int setAllTouchEnable(lua_State* state) {
    BasicBgLayoutLayer* layer = checkLayer(state);
    // Called without an argument, this turns touches off, because an absent value reads as false.
    layer->setAllTouchEnable(lua_toboolean(state, 2) != 0);
    return 0;
}

int getNpcListCount(lua_State* state) {
    lua_pushinteger(state, checkLayer(state)->getNpcListCount());
    return 1;
}

int getbgImg(lua_State* state) {
    pushText(state, checkLayer(state)->getbgImg());
    return 1;
}

int getRefreshPath(lua_State* state) {
    pushText(state, checkLayer(state)->getRefreshPath());
    return 1;
}

void bindLayer(lua_State* state) {
    // Scripts look the functions up by these exact strings, unusual spellings included, so
    // changing one breaks its callers even though the C++ still compiles.
    engine::ScriptBindings::bindClass(
        state, ScriptType,
        {
            {"create", create},
            {"setBackGround", callWithTexts<&BasicBgLayoutLayer::setBackGround>},
            {"SetTargetAndCallLua", setHandler<&BasicBgLayoutLayer::SetTargetAndCallLua>},
            {"setOutsideControlCallBackLua", setHandler<&BasicBgLayoutLayer::setOutsideControlCallBackLua>},
            {"refreshActionLua", refreshActionLua},
            {"stopCurRefreshAction", callAction<&BasicBgLayoutLayer::stopCurRefreshAction>},
            {"clearSpeak", callAction<&BasicBgLayoutLayer::clearSpeak>},
            {"getTouchArmature", getTouchArmature},
            {"getSpeicalToucharmture", getSpecial},
            {"setSpeicalToucharmture", setSpecial},
            {"removeSpecialToucharmture", callWithText<&BasicBgLayoutLayer::removeSpecialToucharmture>},
            {"setSpecialAudio", callWithTexts<&BasicBgLayoutLayer::setSpecialAudio>},
            {"setNpcTouchEnable", setNamedFlag<&BasicBgLayoutLayer::setNpcTouchEnable>},
            {"setNpcVisible", setNamedFlag<&BasicBgLayoutLayer::setNpcVisible>},
            {"setAllTouchEnable", setAllTouchEnable},
            {"getNpcListCount", getNpcListCount},
            {"getbgImg", getbgImg},
            {"getRefreshPath", getRefreshPath},
        },
        "cc.Node");
}

} // namespace

void registerBasicBgLayoutLayerScriptBindings() {
    static bool registered = false;
    if (!registered) {
        // Set before the module is added, so even a call made from within `addModule` would not
        // add it twice.
        registered = true;
        engine::ScriptBindings::addModule(&bindLayer);
    }
}
