/*
 * Builds the Lua side of bound classes and functions, and turns Lua values back into live engine
 * objects. A class is a pair of tables: a metatable in the Lua registry, which carries the
 * finaliser and the marker of its userdata, and a class table at the global path, which the
 * metatable's __index points to. Binding modules fill these through bindClass and bindFunction
 * when a state is set up. Later, checkRef tests the marker of a value and then asks the
 * ScriptEngine of that state for the object.
 */
#include "engine/script/ScriptBindings.h"

#include "engine/base/Log.h"
#include "engine/script/EngineBindings.h"
#include "engine/script/ScriptEngine.h"

namespace engine {
namespace {

// Registry keys are prefixed so that type names cannot collide with Lua's own registry entries.
constexpr const char* ClassKeyPrefix = "pelorin.class:";
// Marks the metatables of engine-object userdata.
constexpr const char* HandleMarker = "__pelorinObject";

// A local static is built on first use, so addModule also works from the static initialisers of
// other files.
std::vector<ScriptBindings::Module>& modules() {
    static std::vector<ScriptBindings::Module> list;
    return list;
}

std::string classKey(const std::string& typeName) {
    return ClassKeyPrefix + typeName;
}

// Leaves the table at the dotted `path` (created as needed) on the stack; false (nothing pushed) when a part of the
// path holds something other than a table.
bool pushTableAt(lua_State* state, const std::string& path) {
    // Walks down one part at a time with a single table on the stack: for "cc.Node" from the
    // globals to cc, then to Node. Raw gets and sets keep metamethods of those tables from
    // running.
    lua_pushglobaltable(state);
    size_t start = 0;
    while (start <= path.size()) {
        size_t dot = path.find('.', start);
        std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        lua_pushlstring(state, part.data(), part.size());
        int type = lua_rawget(state, -2);
        if (type == LUA_TNIL) {
            lua_pop(state, 1);
            lua_newtable(state);
            lua_pushlstring(state, part.data(), part.size());
            lua_pushvalue(state, -2);
            lua_rawset(state, -4);
        } else if (type != LUA_TTABLE) {
            lua_pop(state, 2);
            logWarning("[script] cannot bind %s: %s is not a table", path.c_str(), part.c_str());
            return false;
        }
        lua_remove(state, -2);
        if (dot == std::string::npos) {
            break;
        }
        start = dot + 1;
    }
    return true;
}

int objectToString(lua_State* state) {
    ScriptEngine* engine = ScriptEngine::fromState(state);
    // toObject gives null for a released object, so tostring yields "cc.Node (released)" instead
    // of raising an error.
    Ref* object = engine ? engine->toObject(state, 1) : nullptr;
    lua_getmetatable(state, 1);
    lua_getfield(state, -1, "__name");
    const char* type = lua_tostring(state, -1);
    if (object) {
        lua_pushfstring(state, "%s: %p", type ? type : "object", static_cast<void*>(object));
    } else {
        lua_pushfstring(state, "%s (released)", type ? type : "object");
    }
    return 1;
}

// Two handles are equal when they name the same live object (it may have been pushed under two type names).
int objectsEqual(lua_State* state) {
    ScriptEngine* engine = ScriptEngine::fromState(state);
    Ref* left = engine ? engine->toObject(state, 1) : nullptr;
    // A released handle resolves to null and so equals no other handle. Lua compares a userdata
    // with itself without calling this.
    lua_pushboolean(state, left && left == engine->toObject(state, 2));
    return 1;
}

// Creates the metatable and class table of `typeName` when missing; leaves the metatable on the stack.
void pushOrCreateClass(lua_State* state, const std::string& typeName) {
    std::string key = classKey(typeName);
    // Binding a known class again gets the same tables, so objects pushed earlier see the added
    // functions.
    if (lua_getfield(state, LUA_REGISTRYINDEX, key.c_str()) == LUA_TTABLE) {
        return;
    }
    lua_pop(state, 1);
    lua_createtable(state, 0, 8);
    lua_pushlstring(state, typeName.data(), typeName.size());
    lua_setfield(state, -2, "__name");
    lua_pushboolean(state, 1);
    lua_setfield(state, -2, HandleMarker);
    // Lua marks a userdata for finalisation only if __gc is present when the metatable is
    // attached, so it is set before any object can get this metatable.
    lua_pushcfunction(state, scriptObjectFinalizer);
    lua_setfield(state, -2, "__gc");
    lua_pushcfunction(state, objectToString);
    lua_setfield(state, -2, "__tostring");
    lua_pushcfunction(state, objectsEqual);
    lua_setfield(state, -2, "__eq");
    if (pushTableAt(state, typeName)) {
        lua_setfield(state, -2, "__index"); // the class table: methods and static functions
    } else {
        // Another value blocks the path: objects still find their methods in this table, but no
        // global leads to it.
        lua_newtable(state);
        lua_setfield(state, -2, "__index");
    }
    lua_pushvalue(state, -1);
    lua_setfield(state, LUA_REGISTRYINDEX, key.c_str());
}

} // namespace

void ScriptBindings::addModule(Module module) {
    modules().push_back(module);
    if (ScriptEngine* engine = ScriptEngine::getExistingInstance(); engine && engine->getLuaState()) {
        module(engine->getLuaState());
    }
}

void ScriptBindings::runModules(lua_State* state) {
    // The engine module goes first, so added modules can extend or replace what it bound.
    bindEngineModule(state);
    for (Module module : modules()) {
        module(state);
    }
}

void ScriptBindings::bindClass(lua_State* state, const std::string& typeName, const std::vector<ScriptMethod>& methods,
                               const std::string& parentType) {
    pushOrCreateClass(state, typeName);
    lua_getfield(state, -1, "__index");
    for (const ScriptMethod& method : methods) {
        lua_pushcfunction(state, method.function);
        lua_setfield(state, -2, method.name);
    }
    if (!parentType.empty()) {
        // Inheritance hangs on the class table: a function missing there is looked up in the
        // parent's table, then through that table's own metatable. A parent that is not bound yet
        // starts here as an empty class.
        lua_createtable(state, 0, 1);
        pushOrCreateClass(state, parentType);
        lua_getfield(state, -1, "__index");
        lua_setfield(state, -3, "__index");
        lua_pop(state, 1);
        lua_setmetatable(state, -2);
    }
    lua_pop(state, 2);
}

void ScriptBindings::bindFunction(lua_State* state, const std::string& path, lua_CFunction function) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos) {
        lua_pushcfunction(state, function);
        lua_setglobal(state, path.c_str());
        return;
    }
    if (!pushTableAt(state, path.substr(0, dot))) {
        return;
    }
    lua_pushcfunction(state, function);
    // For "cc.log" the dot is at 2, so the table is cc and the name starts at offset 3, "log".
    lua_setfield(state, -2, path.c_str() + dot + 1);
    lua_pop(state, 1);
}

void ScriptBindings::pushClassMetatable(lua_State* state, const char* typeName) {
    pushOrCreateClass(state, typeName);
}

void ScriptBindings::pushObject(lua_State* state, Ref* object, const char* typeName) {
    if (ScriptEngine* engine = ScriptEngine::fromState(state)) {
        engine->pushObject(state, object, typeName);
    } else {
        lua_pushnil(state);
    }
}

bool ScriptBindings::isObjectHandle(lua_State* state, int index) {
    if (lua_type(state, index) != LUA_TUSERDATA || !lua_getmetatable(state, index)) {
        return false;
    }
    // The marker is read raw, so an __index on the metatable cannot answer for it.
    lua_pushstring(state, HandleMarker);
    bool marked = lua_rawget(state, -2) == LUA_TBOOLEAN;
    lua_pop(state, 2);
    return marked;
}

Ref* ScriptBindings::checkRef(lua_State* state, int index, const char* expected) {
    // A value of the wrong kind and a handle whose object is gone give different errors. Both
    // leave by a long jump, so keep C++ objects with destructors out of this function.
    if (!isObjectHandle(state, index)) {
        raiseTypeError(state, index, expected);
    }
    ScriptEngine* engine = ScriptEngine::fromState(state);
    Ref* object = engine ? engine->toObject(state, index) : nullptr;
    if (!object) {
        luaL_error(state, "%s object was released", expected);
    }
    return object;
}

void ScriptBindings::raiseTypeError(lua_State* state, int index, const char* expected) {
    luaL_typeerror(state, index, expected);
    abort(); // not reached: luaL_typeerror raises
}

} // namespace engine
