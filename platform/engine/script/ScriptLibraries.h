#pragma once

#include <lua.hpp>

namespace engine {

/// Internal to the script engine: opens the sandboxed standard libraries (see ScriptEngine). A lua_CFunction, run
/// under lua_pcall.
int openScriptLibraries(lua_State* state);

/// Internal to the script engine: the message handler of every protected call, adding a traceback.
int scriptTraceback(lua_State* state);

} // namespace engine
