/*
 * Opens the Lua standard libraries for content scripts, then narrows them, and provides the
 * message handler that adds a traceback. openScriptLibraries opens the libraries first and
 * restricts them afterwards, because the later steps edit globals and a `package` table that must
 * already exist. From then on `require` has two sources: the preload searcher and searchModule,
 * which turns a module name into a file found through FileUtils and loads it as text.
 */
#include "engine/script/ScriptLibraries.h"

#include "engine/files/FileUtils.h"

#include <string>

namespace engine {
namespace {

// Content scripts may be downloaded with their module: they get the language, not the device. Only these parts of
// `os` stay; io, debug, native module loading and bytecode are out.
constexpr const char* SafeOsFunctions[] = {"time", "clock", "date", "difftime"};

// Accepts "ui.button" but rejects an empty name, a leading dot, two dots in a row and other
// characters such as slashes, so the path built from a name cannot climb out through "..". Reading
// c[1] stays in bounds because the terminator follows the last character.
bool isModuleName(const char* name) {
    if (!*name || *name == '.') {
        return false;
    }
    for (const char* c = name; *c; ++c) {
        bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_' ||
                     *c == '-' || *c == '.';
        if (!plain || (*c == '.' && c[1] == '.')) {
            return false;
        }
    }
    return true;
}

enum class ModuleLoad { NotFound, Failed, Loaded };

// Pushes the loaded chunk and its path, or a message. Raises nothing: C++ objects live here.
ModuleLoad loadModuleFile(lua_State* state, const char* name) {
    // The dots are replaced before the extension is appended, so only the name's own dots become
    // directories: "ui.button" gives "ui/button.lua".
    std::string path(name);
    for (char& c : path) {
        if (c == '.') {
            c = '/';
        }
    }
    path += ".lua";
    FileUtils* files = FileUtils::getInstance();
    std::string fullPath = files->fullPathForFilename(path);
    if (fullPath.empty()) {
        lua_pushfstring(state, "no file '%s' in the search paths", path.c_str());
        return ModuleLoad::NotFound;
    }
    std::string code = files->getStringFromFile(fullPath);
    std::string chunkName = "@" + fullPath;
    // Mode "t" makes Lua refuse precompiled chunks. On failure Lua leaves its message on the
    // stack, which searchModule then raises. The "@" prefix makes messages show the chunk name as
    // a file name.
    if (luaL_loadbufferx(state, code.data(), code.size(), chunkName.c_str(), "t") != LUA_OK) {
        return ModuleLoad::Failed;
    }
    lua_pushstring(state, fullPath.c_str());
    return ModuleLoad::Loaded;
}

// Follows the searcher protocol of `require`: a lone string explains why nothing was found and
// joins the final error text, while a function plus an extra value means the loader is ready.
// lua_error is called here, after loadModuleFile has returned, so its strings are already
// destroyed if the error unwinds by a long jump.
int searchModule(lua_State* state) {
    const char* name = luaL_checkstring(state, 1);
    if (!isModuleName(name)) {
        lua_pushfstring(state, "'%s' is not a module name", name);
        return 1;
    }
    switch (loadModuleFile(state, name)) {
    case ModuleLoad::NotFound:
        return 1;
    case ModuleLoad::Failed:
        return lua_error(state); // a broken module file is an error, not a missing one
    case ModuleLoad::Loaded:
        break;
    }
    return 2;
}

void openLibrary(lua_State* state, const char* name, lua_CFunction open) {
    luaL_requiref(state, name, open, 1);
    lua_pop(state, 1);
}

void restrictPackage(lua_State* state) {
    lua_getglobal(state, LUA_LOADLIBNAME);
    lua_pushnil(state);
    lua_setfield(state, -2, "loadlib");
    lua_pushliteral(state, "");
    lua_setfield(state, -2, "cpath");
    lua_pushliteral(state, "");
    lua_setfield(state, -2, "path");
    lua_getfield(state, -1, "searchers");
    lua_createtable(state, 2, 0);
    // Only the first of the stock searchers is carried over; the ones that look through `path` and
    // `cpath` are left behind with the old table.
    lua_rawgeti(state, -2, 1); // the preload searcher
    lua_rawseti(state, -2, 1);
    lua_pushcfunction(state, searchModule);
    lua_rawseti(state, -2, 2);
    lua_setfield(state, -3, "searchers");
    lua_pop(state, 2);
}

// luaopen_os is called directly instead of through openLibrary, so the full table is never
// registered as a global or in the loaded table.
void openRestrictedOs(lua_State* state) {
    lua_pushcfunction(state, luaopen_os);
    lua_call(state, 0, 1);
    lua_createtable(state, 0, 4);
    for (const char* function : SafeOsFunctions) {
        lua_getfield(state, -2, function);
        lua_setfield(state, -2, function);
    }
    // One reference becomes the global and the other goes into the loaded table, so `require "os"`
    // returns the same reduced table as the global.
    lua_pushvalue(state, -1);
    lua_setglobal(state, LUA_OSLIBNAME);
    lua_getfield(state, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
    lua_insert(state, -2);
    lua_setfield(state, -2, LUA_OSLIBNAME);
    lua_pop(state, 2);
}

// The original `load` survives only as a local of this chunk. The caller's mode is dropped and "t"
// passed instead. Counting the extra arguments keeps an explicit nil environment distinct from an
// omitted one, which Lua treats differently.
constexpr const char* TextOnlyLoad = R"(
local rawload = load
load = function(chunk, name, mode, ...)
    if select('#', ...) > 0 then return rawload(chunk, name, "t", ...) end
    return rawload(chunk, name, "t")
end
)";

} // namespace

int openScriptLibraries(lua_State* state) {
    openLibrary(state, LUA_GNAME, luaopen_base);
    openLibrary(state, LUA_LOADLIBNAME, luaopen_package);
    openLibrary(state, LUA_COLIBNAME, luaopen_coroutine);
    openLibrary(state, LUA_TABLIBNAME, luaopen_table);
    openLibrary(state, LUA_STRLIBNAME, luaopen_string);
    openLibrary(state, LUA_MATHLIBNAME, luaopen_math);
    openLibrary(state, LUA_UTF8LIBNAME, luaopen_utf8);
    openRestrictedOs(state);
    restrictPackage(state);
    for (const char* unsafe : {"dofile", "loadfile"}) {
        lua_pushnil(state);
        lua_setglobal(state, unsafe);
    }
    // Has to run after the base library is open, since the chunk reads the global `load` before
    // replacing it.
    if (luaL_loadstring(state, TextOnlyLoad) != LUA_OK) {
        return lua_error(state);
    }
    lua_call(state, 0, 0);
    return 0;
}

// Strings and numbers are used as the message directly; other error objects go through
// `__tostring` and, if that gives no string, are described by type. The text stays on the stack
// while luaL_traceback reads it. Level 1 leaves this handler out of the trace.
int scriptTraceback(lua_State* state) {
    const char* message = lua_tostring(state, 1);
    if (!message) {
        if (luaL_callmeta(state, 1, "__tostring") && lua_type(state, -1) == LUA_TSTRING) {
            message = lua_tostring(state, -1);
        } else {
            message = lua_pushfstring(state, "(error object is a %s value)", luaL_typename(state, 1));
        }
    }
    luaL_traceback(state, state, message, 1);
    return 1;
}

} // namespace engine
