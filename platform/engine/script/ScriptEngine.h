#pragma once

#include <lua.hpp>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/base/RefPtr.h"

namespace engine {

class Ref;

/// An engine object with its script type name ("cc.Node", "cc.Touch", "TouchArmature"), as an argument of
/// `ScriptEngine::callHandler`.
struct ScriptObject {
    Ref* object = nullptr;
    const char* typeName = "";
};

/// The embedded Lua 5.4 state that content scripts run in.
///
/// Script handlers: integer ids (0 = none) for Lua functions kept in the Lua registry. Scripts register one with
/// `cc.registerHandler(fn)`, C++ with `registerHandler`; `removeScriptHandler` forgets it.
///
/// Calls: push arguments, then `executeFunctionByHandler(id, count)`; the arguments and the results are gone from
/// the stack afterwards, whatever happens. A Lua error (in a handler, a string, a file) is logged with its
/// traceback under "[script]" and the call returns 0 (or false); it never ends the app.
///
/// Engine objects in Lua: a pushed object becomes a userdata holding a handle, never a raw pointer. The engine
/// retains each object Lua can reach, so a handle can never point to freed memory. It drops that reference when Lua
/// no longer holds the object (the userdata's finaliser), or at the start of the next frame once the script's
/// reference is the only one left (nobody native keeps the object, so Lua must not either: this breaks cycles
/// through handlers that capture their own object). From then on the handle is released: `cc.isAlive(obj)` is
/// false and calling a method on it raises a clean Lua error ("cc.Node object was released").
///
/// Scripts run in a sandbox: no io, no os beyond time and date, no debug library, no native modules, no bytecode;
/// `require` loads ".lua" files through FileUtils.
///
/// Engine thread only. Destroy it before the director when both go (releasing objects may reach the director).
class ScriptEngine {
public:
    /// Created on first use (with every binding module of ScriptBindings).
    static ScriptEngine* getInstance();
    /// Closes the Lua state and releases every object scripts held. Never from inside a script call.
    static void destroyInstance();
    /// The engine if it exists; never creates one.
    static ScriptEngine* getExistingInstance();

    ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    lua_State* getLuaState() const { return state_; }

    // --- handlers ----------------------------------------------------------------------------------------------
    /// Stores the function at stack `index` (left in place) and returns its new id; 0 (logged) for a non-function.
    int registerHandler(int index = -1) { return registerHandler(state_, index); }
    /// The same on `state` (a binding's state, possibly a coroutine of this engine's state).
    int registerHandler(lua_State* state, int index);
    /// Forgets the handler; unknown ids and 0 are ignored.
    void removeScriptHandler(int handler);
    bool hasHandler(int handler) const;

    // --- the stack ---------------------------------------------------------------------------------------------
    /// Empties the stack of the current call level.
    void clean();
    void pushInt(lua_Integer value);
    void pushFloat(double value);
    void pushBoolean(bool value);
    void pushString(const std::string& value);
    void pushNil();
    /// Pushes `object` as `typeName` (a class of ScriptBindings, made on the fly when unknown; "cc.Ref" when
    /// empty); nil for a null object. The engine retains the object while scripts can reach it (see above).
    void pushObject(Ref* object, const char* typeName) { pushObject(state_, object, typeName); }
    void pushObject(lua_State* state, Ref* object, const char* typeName);

    // --- calls -------------------------------------------------------------------------------------------------
    /// Calls handler `handler` with the top `numArgs` values as arguments; returns its first result as a number
    /// (integers and numbers as they are, true 1, anything else 0), and 0 on error or for an unknown id (logged).
    double executeFunctionReturningNumber(int handler, int numArgs);
    /// The same, truncated to int (clamped to the int range).
    int executeFunctionByHandler(int handler, int numArgs);
    /// As executeFunctionReturningNumber, for callers that must tell "no number" from 0: true when the call ran
    /// and its first result is a Lua number (stored in `result`); false otherwise, `result` unchanged.
    bool executeFunctionForNumber(int handler, int numArgs, double& result);
    /// Pushes `args` in order (integers, numbers, booleans, texts, ScriptObject) and calls the handler.
    template <typename... Args> double callHandler(int handler, const Args&... args) {
        (pushArgument(args), ...);
        return executeFunctionReturningNumber(handler, static_cast<int>(sizeof...(Args)));
    }

    /// Runs Lua source; false (logged) on a syntax or run-time error.
    bool executeString(const std::string& code, const std::string& chunkName = "string");
    /// Runs a Lua file found through FileUtils; false (logged) when missing or failing.
    bool executeScriptFile(const std::string& path);

    // --- engine objects ----------------------------------------------------------------------------------------
    /// The live object behind the value at `index`, or null (not an engine object, or released).
    Ref* toObject(int index) const { return toObject(state_, index); }
    Ref* toObject(lua_State* state, int index) const;
    /// The engine that owns `state` (any of its coroutines), or null.
    static ScriptEngine* fromState(lua_State* state);
    /// Drops the script's reference to objects only scripts still hold, and to objects Lua collected.
    /// Runs by itself at the start of every frame; call it to do so now.
    void collectReleasedObjects();
    /// Objects scripts can still reach.
    size_t getTrackedObjectCount() const { return objects_.size(); }

private:
    struct Tracked {
        RefPtr<Ref> object;
        unsigned userdataCount = 0; // userdata values Lua still holds for it
    };
    struct HookToken;

    ScriptEngine();
    void shutdown();
    void ensureCollectHook();
    bool protectedCall(int numArgs, int base, const char* what, double* result, bool* isNumber = nullptr);
    /// Calls the handler with the top `numArgs` values; false (logged) on error or for an unknown id.
    bool runHandler(int handler, int numArgs, double* result, bool* isNumber);
    void forgetUserdata(uint64_t id);

    template <typename T> void pushArgument(const T& value) {
        if constexpr (std::is_same_v<T, bool>) {
            pushBoolean(value);
        } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
            pushInt(static_cast<lua_Integer>(value));
        } else if constexpr (std::is_floating_point_v<T>) {
            pushFloat(value);
        } else if constexpr (std::is_same_v<T, ScriptObject>) {
            pushObject(value.object, value.typeName);
        } else {
            pushString(std::string(value));
        }
    }

    friend int scriptObjectFinalizer(lua_State* state);

    lua_State* state_ = nullptr;
    int handlersRef_ = LUA_NOREF;
    int objectCacheRef_ = LUA_NOREF;
    int lastHandler_ = 0;
    uint64_t lastObjectId_ = 0;
    std::unordered_map<uint64_t, Tracked> objects_;
    std::unordered_map<Ref*, uint64_t> idsByObject_;
    std::vector<RefPtr<Ref>> releaseSoon_; // dropped by Lua's collector; released outside of it
    std::shared_ptr<HookToken> hookToken_;
};

/// The Lua finaliser of every engine-object userdata.
int scriptObjectFinalizer(lua_State* state);

} // namespace engine
