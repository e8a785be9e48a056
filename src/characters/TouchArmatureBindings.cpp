/*
 * Makes TouchArmature callable from Lua by giving the script engine a module function that binds a
 * table of plain C functions as one class. A script call lands in one of these functions, which
 * checks the character at stack position 1, reads the arguments after it, calls the member and
 * returns how many results it pushed. Templates taking a member pointer serve members of the same
 * shape; the rest have their own functions.
 */
#include "characters/TouchArmature.h"

#include "engine/script/ScriptBindings.h"

#include <lua.hpp>

#include <climits>
#include <string>

namespace {

// Names the class both when it is bound and when checkArmature tests the self argument, so the two
// uses must stay the same.
constexpr const char* ScriptType = "TouchArmature";

// Lua raises errors by long jumps: every argument is checked before a std::string exists.
TouchArmature* checkArmature(lua_State* state) {
    return engine::ScriptBindings::checkObject<TouchArmature>(state, 1, ScriptType);
}

int checkInt(lua_State* state, int index) {
    // lua_Integer is normally 64 bits wide, so the range is tested before narrowing: 4294967297
    // would otherwise arrive as 1 in a 32-bit int.
    lua_Integer value = luaL_checkinteger(state, index);
    luaL_argcheck(state, value >= INT_MIN && value <= INT_MAX, index, "integer out of range");
    return static_cast<int>(value);
}

template <void (TouchArmature::*Setter)(int)> int setHandler(lua_State* state) {
    TouchArmature* armature = checkArmature(state);
    int handler = checkInt(state, 2);
    (armature->*Setter)(handler);
    return 0;
}

template <void (TouchArmature::*Action)()> int callAction(lua_State* state) {
    TouchArmature* armature = checkArmature(state);
    (armature->*Action)();
    return 0;
}

template <std::string (TouchArmature::*Getter)()> int getText(lua_State* state) {
    // The self check finishes before the getter builds the string, so its long jump has no string
    // to leave undestroyed.
    std::string text = (checkArmature(state)->*Getter)();
    lua_pushlstring(state, text.data(), text.size());
    return 1;
}

template <int (TouchArmature::*Getter)()> int getInt(lua_State* state) {
    lua_pushinteger(state, (checkArmature(state)->*Getter)());
    return 1;
}

template <bool (TouchArmature::*Getter)()> int getBool(lua_State* state) {
    lua_pushboolean(state, (checkArmature(state)->*Getter)());
    return 1;
}

int playByIndex(lua_State* state) {
    TouchArmature* armature = checkArmature(state);
    int index = checkInt(state, 2);
    int loop = checkInt(state, 3);
    armature->playByIndex(index, loop);
    return 0;
}

int playByMovName(lua_State* state) {
    TouchArmature* armature = checkArmature(state);
    // The pointer refers to the string on the Lua stack, so it stays valid during this call, and a
    // failing loop check below has nothing to destroy.
    const char* movement = luaL_checkstring(state, 2);
    int loop = checkInt(state, 3);
    armature->playByMovName(movement, loop);
    return 0;
}

int setXianZhiActionNextPlay(lua_State* state) {
    TouchArmature* armature = checkArmature(state);
    int index = checkInt(state, 2);
    // A missing or nil argument becomes "", which stands for the current armature; the std::string
    // is built only in the call, after the checks.
    const char* name = luaL_optstring(state, 3, "");
    armature->setXianZhiActionNextPlay(index, name);
    return 0;
}

int stopAnimation(lua_State* state) {
    TouchArmature* armature = checkArmature(state);
    // Lua counts only nil, false and a missing argument as false, so stopAnimation(0) passes true.
    armature->stopAnimation(lua_toboolean(state, 2) != 0);
    return 0;
}

int setTouchEnable(lua_State* state) {
    TouchArmature* armature = checkArmature(state);
    armature->setTouchEnable(lua_toboolean(state, 2) != 0);
    return 0;
}

void bindTouchArmature(lua_State* state) {
    // Pointers to virtual members still dispatch on the actual object, so one table serves both
    // the skeletal character and the facade.
    engine::ScriptBindings::bindClass(
        state, ScriptType,
        {
            {"setLuaCallBack", setHandler<&TouchArmature::setLuaCallBack>},
            {"removeLuaCallBack", callAction<&TouchArmature::removeLuaCallBack>},
            {"setCustomEventLuaCallBack", setHandler<&TouchArmature::setCustomEventLuaCallBack>},
            {"removeCustomEventLuaCallBack", callAction<&TouchArmature::removeCustomEventLuaCallBack>},
            {"setLuaTouchCallBack", setHandler<&TouchArmature::setLuaTouchCallBack>},
            {"removeLuaTouchCallBack", callAction<&TouchArmature::removeLuaTouchCallBack>},
            {"playByIndex", playByIndex},
            {"playByMovName", playByMovName},
            {"setXianZhiActionNextPlay", setXianZhiActionNextPlay},
            {"cancelShowXianZhiActionNextPlay", callAction<&TouchArmature::cancelShowXianZhiActionNextPlay>},
            {"stopAnimation", stopAnimation},
            {"isAnimatePlaying", getBool<&TouchArmature::isAnimatePlaying>},
            {"setTouchEnable", setTouchEnable},
            {"getTouchEnable", getBool<&TouchArmature::getTouchEnable>},
            {"getNpcIDString", getText<&TouchArmature::getNpcIDString>},
            {"getNameNow", getText<&TouchArmature::getNameNow>},
            {"getNowIndexInt", getInt<&TouchArmature::getNowIndexInt>},
            {"getMovementTypeInt", getInt<&TouchArmature::getMovementTypeInt>},
            {"getCurrentMovementID", getText<&TouchArmature::getCurrentMovementID>},
        },
        "cc.Node");
}

} // namespace

void registerTouchArmatureScriptBindings() {
    engine::ScriptBindings::addModule(&bindTouchArmature);
}
