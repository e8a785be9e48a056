/*
 * Runs one Lua state for the program and keeps the C++ side of two tables in its registry: handler
 * functions by integer id, and a weak cache of userdata standing for engine objects. Every call,
 * from a handler id, a source string or a file, ends in protectedCall, which restores the stack to
 * the height it had below the arguments. Objects are tied together by a numeric id: the userdata
 * holds it, objects_ maps it to the retained object and idsByObject_ maps back. Lua's finaliser
 * only queues a reference, and a per-frame scheduler hook releases it later. Shutdown must detach
 * the hook and clear state_ before closing Lua, because finalisers and destructors can call back
 * in.
 */
#include "engine/script/ScriptEngine.h"

#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/files/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "engine/script/ScriptBindings.h"
#include "engine/script/ScriptLibraries.h"

#include <cmath>
#include <utility>

namespace engine {
namespace {

std::unique_ptr<ScriptEngine>& instance() {
    static std::unique_ptr<ScriptEngine> engine;
    return engine;
}

// The whole content of a userdata: Lua sees only this number, so each use has to look the object
// up again in objects_.
struct ObjectHandle {
    uint64_t id;
};

int panic(lua_State* state) {
    const char* message = lua_tostring(state, -1);
    logError("[script] unprotected Lua error: %s", message ? message : "(no message)");
    return 0; // Lua aborts; every entry point runs protected, so this means a bug in a binding
}

// Reads a result without Lua's string coercion: 5 gives 5.0, true gives 1.0, while the string "5",
// nil and tables give 0.0.
double numberAt(lua_State* state, int index) {
    if (lua_isinteger(state, index)) {
        return static_cast<double>(lua_tointeger(state, index));
    }
    if (lua_type(state, index) == LUA_TNUMBER) {
        return lua_tonumber(state, index);
    }
    return lua_toboolean(state, index) && lua_type(state, index) == LUA_TBOOLEAN ? 1.0 : 0.0;
}

// Gives the module runner the lua_CFunction signature, so runSetup can call it under lua_pcall and
// an error in a module is logged instead of reaching panic.
int runModules(lua_State* state) {
    ScriptBindings::runModules(state);
    return 0;
}

// Runs `function` protected, logging its error; for set-up code that has no traceback worth keeping.
bool runSetup(lua_State* state, lua_CFunction function, const char* what) {
    lua_pushcfunction(state, function);
    if (lua_pcall(state, 0, 0, 0) == LUA_OK) {
        return true;
    }
    logError("[script] %s failed: %s", what, lua_tostring(state, -1) ? lua_tostring(state, -1) : "(no message)");
    lua_pop(state, 1);
    return false;
}

} // namespace

// Shared by the engine and the scheduled hook. Its pointer becomes null at shutdown, so a hook
// that outlives the engine can tell that the engine is gone.
struct ScriptEngine::HookToken {
    ScriptEngine* engine = nullptr;
};

ScriptEngine* ScriptEngine::getInstance() {
    ENGINE_ASSERT_ENGINE_THREAD();
    auto& engine = instance();
    if (!engine) {
        engine.reset(new ScriptEngine());
        // Modules may ask for the instance, so they run once it is reachable.
        runSetup(engine->state_, runModules, "binding modules");
        engine->clean();
    }
    return engine.get();
}

ScriptEngine* ScriptEngine::getExistingInstance() {
    return instance().get();
}

void ScriptEngine::destroyInstance() {
    // Objects released during shutdown may reach the engine: it stays reachable (and inert) until then.
    if (ScriptEngine* engine = instance().get()) {
        engine->shutdown();
        instance().reset();
    }
}

// Lua copies the main thread's extra space into each new coroutine, so the pointer stored by the
// constructor is found from a coroutine as well.
ScriptEngine* ScriptEngine::fromState(lua_State* state) {
    return state ? *static_cast<ScriptEngine**>(lua_getextraspace(state)) : nullptr;
}

ScriptEngine::ScriptEngine() : hookToken_(std::make_shared<HookToken>()) {
    hookToken_->engine = this;
    state_ = luaL_newstate();
    *static_cast<ScriptEngine**>(lua_getextraspace(state_)) = this;
    lua_atpanic(state_, panic);
    runSetup(state_, openScriptLibraries, "opening the Lua libraries");

    // Handlers live in a table of their own, and the registry reference to it keeps the registered
    // functions from being collected.
    lua_newtable(state_);
    handlersRef_ = luaL_ref(state_, LUA_REGISTRYINDEX);
    // Userdata by "id:type", weak so that Lua's collector still sees when scripts let an object go.
    lua_newtable(state_);
    lua_createtable(state_, 0, 1);
    lua_pushliteral(state_, "v");
    lua_setfield(state_, -2, "__mode");
    lua_setmetatable(state_, -2);
    objectCacheRef_ = luaL_ref(state_, LUA_REGISTRYINDEX);
}

ScriptEngine::~ScriptEngine() {
    shutdown();
}

// Can run twice, from destroyInstance and then from the destructor; the second pass finds a null
// state and empty containers.
void ScriptEngine::shutdown() {
    hookToken_->engine = nullptr;
    if (lua_State* closing = std::exchange(state_, nullptr)) {
        lua_close(closing); // finalisers see no state and leave the bookkeeping alone
    }
    idsByObject_.clear();
    // The containers are moved into locals before anything is released, so a destructor that calls
    // back in finds empty members instead of a map being cleared.
    std::unordered_map<uint64_t, Tracked> objects;
    objects.swap(objects_);
    std::vector<RefPtr<Ref>> releasing;
    releasing.swap(releaseSoon_);
    objects.clear(); // destructors may call back in; the engine is inert by now
    releasing.clear();
}

// --- handlers --------------------------------------------------------------------------------------------------

int ScriptEngine::registerHandler(lua_State* state, int index) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!state_ || !state || lua_type(state, index) != LUA_TFUNCTION) {
        logWarning("[script] registerHandler: the value is a %s, not a function",
                   state ? luaL_typename(state, index) : "nothing");
        return 0;
    }
    // Ids start at 1 and removal does not lower the counter, so a late call with a removed id
    // finds nothing rather than a newer function.
    int handler = ++lastHandler_;
    // The value is copied before anything else is pushed, because a relative index such as -1
    // would then name another slot. The stack goes: function, table; after the insert: table,
    // function; rawseti takes the function and the pop takes the table.
    lua_pushvalue(state, index);
    lua_rawgeti(state, LUA_REGISTRYINDEX, handlersRef_);
    lua_insert(state, -2);
    lua_rawseti(state, -2, handler);
    lua_pop(state, 1);
    return handler;
}

void ScriptEngine::removeScriptHandler(int handler) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!state_ || handler <= 0) {
        return;
    }
    lua_rawgeti(state_, LUA_REGISTRYINDEX, handlersRef_);
    // Storing nil deletes the entry and lets Lua collect the function; for an id that is absent it
    // changes nothing.
    lua_pushnil(state_);
    lua_rawseti(state_, -2, handler);
    lua_pop(state_, 1);
}

bool ScriptEngine::hasHandler(int handler) const {
    if (!state_ || handler <= 0) {
        return false;
    }
    lua_rawgeti(state_, LUA_REGISTRYINDEX, handlersRef_);
    bool found = lua_rawgeti(state_, -1, handler) == LUA_TFUNCTION;
    lua_pop(state_, 2);
    return found;
}

// --- the stack -------------------------------------------------------------------------------------------------

void ScriptEngine::clean() {
    if (state_) {
        lua_settop(state_, 0);
    }
}

void ScriptEngine::pushInt(lua_Integer value) {
    if (state_ && lua_checkstack(state_, 1)) {
        lua_pushinteger(state_, value);
    }
}

void ScriptEngine::pushFloat(double value) {
    if (state_ && lua_checkstack(state_, 1)) {
        lua_pushnumber(state_, value);
    }
}

void ScriptEngine::pushBoolean(bool value) {
    if (state_ && lua_checkstack(state_, 1)) {
        lua_pushboolean(state_, value);
    }
}

void ScriptEngine::pushString(const std::string& value) {
    if (state_ && lua_checkstack(state_, 1)) {
        // The length is passed explicitly, so text with embedded zero bytes arrives whole.
        lua_pushlstring(state_, value.data(), value.size());
    }
}

void ScriptEngine::pushNil() {
    if (state_ && lua_checkstack(state_, 1)) {
        lua_pushnil(state_);
    }
}

// Pushes exactly one value when it gets past the first check. Pushing the same object again under
// the same type name gives the same userdata while the cache still holds it, so scripts can
// compare objects with ==.
void ScriptEngine::pushObject(lua_State* state, Ref* object, const char* typeName) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!state_ || !state || !lua_checkstack(state, 5)) {
        return;
    }
    if (!object) {
        lua_pushnil(state);
        return;
    }
    if (!typeName || !*typeName) {
        logWarning("[script] pushObject without a type name; pushed as cc.Ref");
        typeName = "cc.Ref";
    }
    // The raw pointer can serve as a key because objects_ retains the object for as long as the
    // entry exists; the 0 is a placeholder, replaced at once for a new object.
    auto [entry, added] = idsByObject_.try_emplace(object, 0);
    if (added) {
        entry->second = ++lastObjectId_;
        objects_[entry->second].object = object;
    }
    const uint64_t id = entry->second;
    ensureCollectHook();

    lua_rawgeti(state, LUA_REGISTRYINDEX, objectCacheRef_);
    // Object 7 pushed as cc.Node has the key "7:cc.Node". Pushed as cc.Ref it gets a second
    // userdata with the same id, since a userdata has one metatable and so one class.
    lua_pushfstring(state, "%I:%s", static_cast<LUAI_UACINT>(id), typeName);
    lua_pushvalue(state, -1);
    if (lua_rawget(state, -3) == LUA_TUSERDATA) { // cache key userdata
        // The cached userdata takes the cache table's slot and the key is popped, leaving just the
        // userdata.
        lua_replace(state, -3);
        lua_pop(state, 1);
        return;
    }
    lua_pop(state, 1);
    auto* handle = static_cast<ObjectHandle*>(lua_newuserdatauv(state, sizeof(ObjectHandle), 0));
    handle->id = id;
    ScriptBindings::pushClassMetatable(state, typeName);
    lua_setmetatable(state, -2);
    // Counts userdata, not pushes: one object can have several, through different type names or
    // because Lua clears the weak entry before the old userdata's finaliser has run. The finaliser
    // takes one off.
    ++objects_[id].userdataCount;
    lua_pushvalue(state, -1); // cache key userdata userdata
    lua_insert(state, -4);    // userdata cache key userdata
    lua_rawset(state, -3);
    lua_pop(state, 1);
}

// --- calls -----------------------------------------------------------------------------------------------------

bool ScriptEngine::protectedCall(int numArgs, int base, const char* what, double* result, bool* isNumber) {
    lua_pushcfunction(state_, scriptTraceback);
    lua_insert(state_, base + 1);
    int status = lua_pcall(state_, numArgs, 1, base + 1);
    bool ok = status == LUA_OK;
    if (ok) {
        *result = numberAt(state_, -1);
        if (isNumber) {
            *isNumber = lua_type(state_, -1) == LUA_TNUMBER;
        }
    } else {
        // The message is logged before the stack is reset, since Lua guarantees the text only
        // while its string is on the stack.
        const char* message = lua_tostring(state_, -1);
        logError("[script] error in %s: %s", what, message ? message : "(no message)");
    }
    lua_settop(state_, base);
    return ok;
}

double ScriptEngine::executeFunctionReturningNumber(int handler, int numArgs) {
    double result = 0;
    return runHandler(handler, numArgs, &result, nullptr) ? result : 0;
}

bool ScriptEngine::executeFunctionForNumber(int handler, int numArgs, double& result) {
    double value = 0;
    bool isNumber = false;
    // A handler returning true succeeds with value 1 but is not a number, so this reports false
    // and leaves the caller's result as it was.
    if (!runHandler(handler, numArgs, &value, &isNumber) || !isNumber) {
        return false;
    }
    result = value;
    return true;
}

bool ScriptEngine::runHandler(int handler, int numArgs, double* result, bool* isNumber) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!state_) {
        return false;
    }
    int top = lua_gettop(state_);
    if (numArgs < 0 || numArgs > top) {
        logError("[script] handler %d called with %d arguments but %d values on the stack", handler, numArgs, top);
        return false;
    }
    int base = top - numArgs;
    // Room for the handler table, the function and later the traceback handler.
    lua_checkstack(state_, 3);
    lua_rawgeti(state_, LUA_REGISTRYINDEX, handlersRef_);
    lua_rawgeti(state_, -1, handler);
    lua_remove(state_, -2);
    if (lua_type(state_, -1) != LUA_TFUNCTION) {
        logWarning("[script] no script handler %d (removed or never registered)", handler);
        // The arguments are dropped here too, so a caller that pushed them need not clean up after
        // an unknown id.
        lua_settop(state_, base);
        return false;
    }
    // Lua wants the function below its arguments: with base 2 and two arguments at 3 and 4, it
    // moves from 5 to 3.
    lua_insert(state_, base + 1);
    std::string what = "script handler " + std::to_string(handler);
    return protectedCall(numArgs, base, what.c_str(), result, isNumber);
}

int ScriptEngine::executeFunctionByHandler(int handler, int numArgs) {
    double result = executeFunctionReturningNumber(handler, numArgs);
    if (std::isnan(result)) {
        return 0;
    }
    // The range is checked before the cast, because converting an out-of-range double to int is
    // undefined; NaN would fail both comparisons, hence the test above. 2.9 gives 2, -2.9 gives -2
    // and 3e9 gives INT_MAX.
    return result >= INT_MAX ? INT_MAX : result <= INT_MIN ? INT_MIN : static_cast<int>(result);
}

bool ScriptEngine::executeString(const std::string& code, const std::string& chunkName) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!state_) {
        return false;
    }
    int base = lua_gettop(state_);
    lua_checkstack(state_, 3);
    // Lua shows a chunk name after "=" as it stands and one after "@" as a file name; without
    // either it would quote the name as source text. "string" becomes "=string", so errors read
    // "string:1: ...".
    std::string name = chunkName.empty() || chunkName[0] == '@' ? chunkName : "=" + chunkName;
    // Mode "t" accepts source text only and refuses precompiled chunks. The loaded function lands
    // at base + 1, where protectedCall expects it.
    if (luaL_loadbufferx(state_, code.data(), code.size(), name.c_str(), "t") != LUA_OK) {
        const char* message = lua_tostring(state_, -1);
        logError("[script] cannot load %s: %s", chunkName.c_str(), message ? message : "(no message)");
        lua_settop(state_, base);
        return false;
    }
    double ignored = 0;
    return protectedCall(0, base, chunkName.c_str(), &ignored);
}

bool ScriptEngine::executeScriptFile(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    std::string fullPath = files->fullPathForFilename(path);
    if (fullPath.empty()) {
        logError("[script] cannot find script %s", path.c_str());
        return false;
    }
    return executeString(files->getStringFromFile(fullPath), "@" + fullPath);
}

// --- engine objects --------------------------------------------------------------------------------------------

Ref* ScriptEngine::toObject(lua_State* state, int index) const {
    if (!state_ || !ScriptBindings::isObjectHandle(state, index)) {
        return nullptr;
    }
    auto found = objects_.find(static_cast<const ObjectHandle*>(lua_touserdata(state, index))->id);
    return found == objects_.end() ? nullptr : found->second.object.get();
}

void ScriptEngine::forgetUserdata(uint64_t id) {
    auto found = objects_.find(id);
    // The entry may already be gone, because collectReleasedObjects can drop an object while Lua
    // still holds its userdata.
    if (found == objects_.end() || --found->second.userdataCount > 0) {
        return;
    }
    // The reverse entry goes first, because the pointer is needed as its key and the next step
    // moves it out.
    idsByObject_.erase(found->second.object.get());
    // Not released here: a destructor must not run inside Lua's collector.
    releaseSoon_.push_back(std::move(found->second.object));
    objects_.erase(found);
}

void ScriptEngine::collectReleasedObjects() {
    ENGINE_ASSERT_ENGINE_THREAD();
    std::vector<RefPtr<Ref>> dying;
    dying.swap(releaseSoon_);
    for (auto entry = objects_.begin(); entry != objects_.end();) {
        // The remaining reference is the one in objects_. Userdata may still exist in Lua; their
        // ids no longer resolve once the entry is erased.
        if (entry->second.object->getReferenceCount() == 1) { // only the script's reference is left
            idsByObject_.erase(entry->second.object.get());
            dying.push_back(std::move(entry->second.object));
            entry = objects_.erase(entry);
        } else {
            ++entry;
        }
    }
    dying.clear(); // destructors may call back into the engine: the tables are consistent by now
}

// Checked on every push, so the hook is first scheduled when an object reaches Lua and is put back
// by a later push if it was removed.
void ScriptEngine::ensureCollectHook() {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (scheduler->isUpdateScheduled(hookToken_.get())) {
        return;
    }
    // Keyed by the token, which the hook keeps alive: the key cannot be reused while the hook exists.
    std::shared_ptr<HookToken> token = hookToken_;
    scheduler->scheduleUpdate(token.get(), Scheduler::PrioritySystem, false, [token](float) {
        if (token->engine) {
            token->engine->collectReleasedObjects();
        } else {
            // After shutdown the hook removes itself on its next run, which also gives up its hold
            // on the token.
            Director::getInstance()->getScheduler()->unscheduleUpdate(token.get());
        }
    });
}

int scriptObjectFinalizer(lua_State* state) {
    ScriptEngine* engine = ScriptEngine::fromState(state);
    // During lua_close state_ is already null, so userdata finalised then skip the bookkeeping
    // that shutdown clears itself.
    if (engine && engine->state_ && ScriptBindings::isObjectHandle(state, 1)) {
        engine->forgetUserdata(static_cast<const ObjectHandle*>(lua_touserdata(state, 1))->id);
    }
    return 0;
}

} // namespace engine
