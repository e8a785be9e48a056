/*
 * Gives Lua scripts the resource manager's file listing as a plain table: registration adds one
 * module to the script bindings, the module binds the function to a Lua state, and the function
 * copies the array's strings into a new sequence.
 */
#include "resources/ArmatureDataDeal.h"

#include "engine/base/RefArray.h"
#include "engine/base/RefString.h"
#include "engine/script/ScriptBindings.h"

#include <lua.hpp>

namespace {

// Scripts get a plain sequence of strings: the engine array holds string objects that scripts have no type for.
int scriptPelArmatureFileList(lua_State* state) {
    const char* folder = luaL_checkstring(state, 1);
    engine::RefArray* files = ArmatureDataDeal::sharedDataDeal()->getPelArmatureFileListLua(folder);
    lua_createtable(state, static_cast<int>(files->count()), 0);
    lua_Integer index = 0;
    for (engine::Ref* object : *files) {
        const std::string& path = static_cast<engine::RefString*>(object)->getString();
        lua_pushlstring(state, path.data(), path.size());
        // The table sits just below the pushed string, hence -2; the first path lands at index 1,
        // where Lua sequences start.
        lua_rawseti(state, -2, ++index);
    }
    return 1;
}

void bindArmatureDataDeal(lua_State* state) {
    engine::ScriptBindings::bindFunction(state, "ArmatureDataDeal.getPelArmatureFileListLua",
                                         scriptPelArmatureFileList);
}

} // namespace

void registerArmatureDataDealScriptBindings() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        engine::ScriptBindings::addModule(&bindArmatureDataDeal);
    }
}
