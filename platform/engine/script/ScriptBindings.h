#pragma once

#include <lua.hpp>

#include <string>
#include <vector>

namespace engine {

class Ref;

/// One function of a bound class: `obj:name(...)` for methods, `cc.Node.name(...)` for static functions.
struct ScriptMethod {
    const char* name;
    lua_CFunction function;
};

/// Binds engine classes and functions into the script engine under their script type names.
///
/// A class "a.B" is a Lua table reachable as the global path `a.B`, holding its functions; objects pushed with that
/// type name find their methods in it, then in the parent class's table. Binding the same name again adds or
/// replaces functions. A binding module is a function that binds a group of classes; every module runs on each new
/// script engine, so bindings survive `ScriptEngine::destroyInstance`.
///
/// Writing a binding function (lua_CFunction): Lua reports errors by long jumps, so raise them (`checkObject`,
/// luaL_check*, luaL_error) before creating any C++ object with a destructor, then do the work, then push results.
///
/// Engine thread only.
class ScriptBindings {
public:
    using Module = void (*)(lua_State* state);

    /// Runs `module` on every script engine created from now on, and on the current one if it exists.
    static void addModule(Module module);
    /// Runs the built-in engine module (log, handlers, cc.Node, cc.Touch) and every added module on `state`.
    static void runModules(lua_State* state);

    /// Creates or extends the class `typeName` ("cc.Node") with `methods`; `parentType` (bound first) gives
    /// inherited methods.
    static void bindClass(lua_State* state, const std::string& typeName, const std::vector<ScriptMethod>& methods,
                          const std::string& parentType = "");
    /// Sets a function at a global dotted path ("cc.log"), creating the tables on the way.
    static void bindFunction(lua_State* state, const std::string& path, lua_CFunction function);
    /// Pushes the metatable of `typeName`'s objects, creating an empty class when it is unknown.
    static void pushClassMetatable(lua_State* state, const char* typeName);

    /// Pushes `object` as `typeName` on `state` (nil for null). See ScriptEngine::pushObject.
    static void pushObject(lua_State* state, Ref* object, const char* typeName);
    /// The live engine object at `index`; raises a Lua error when the value is not one or was released.
    static Ref* checkRef(lua_State* state, int index, const char* expected);
    /// The live object at `index` as a T; raises a Lua error naming `expected` when it is anything else.
    template <typename T> static T* checkObject(lua_State* state, int index, const char* expected) {
        T* object = dynamic_cast<T*>(checkRef(state, index, expected));
        if (!object) {
            raiseTypeError(state, index, expected);
        }
        return object;
    }
    /// True for a userdata made by pushObject (live or released).
    static bool isObjectHandle(lua_State* state, int index);

private:
    [[noreturn]] static void raiseTypeError(lua_State* state, int index, const char* expected);
};

} // namespace engine
