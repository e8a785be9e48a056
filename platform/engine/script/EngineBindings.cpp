/*
 * Exposes nodes, touches, logging and script handlers to Lua as C functions. Apart from create, a
 * class function fetches its native object from argument 1, reads its other arguments, calls the
 * object and returns the number of results it pushed. Handler and liveness calls go through the
 * engine found from the Lua state. bindEngineModule installs everything into a state under the
 * script names.
 */
#include "engine/script/EngineBindings.h"

#include "engine/base/Log.h"
#include "engine/events/Touch.h"
#include "engine/scene/Node.h"
#include "engine/script/ScriptBindings.h"
#include "engine/script/ScriptEngine.h"

namespace engine {
namespace {

constexpr const char* NodeType = "cc.Node";
constexpr const char* TouchType = "cc.Touch";

int logLine(lua_State* state) {
    // Read before the buffer starts, since a buffer may put values of its own on the stack.
    int count = lua_gettop(state);
    luaL_Buffer line;
    luaL_buffinit(state, &line);
    for (int i = 1; i <= count; ++i) {
        if (i > 1) {
            luaL_addchar(&line, '\t');
        }
        // Pushes the text form, honouring __tostring, and luaL_addvalue pops it; print(1, nil)
        // logs 1, a tab and nil.
        luaL_tolstring(state, i, nullptr);
        luaL_addvalue(&line);
    }
    luaL_pushresult(&line);
    logInfo("[script] %s", lua_tostring(state, -1));
    return 0;
}

int registerHandler(lua_State* state) {
    luaL_checktype(state, 1, LUA_TFUNCTION);
    ScriptEngine* engine = ScriptEngine::fromState(state);
    // Gives 0 when the state has no engine; removeHandler ignores 0, so a script may pass it back
    // unchecked.
    lua_pushinteger(state, engine ? engine->registerHandler(state, 1) : 0);
    return 1;
}

int removeHandler(lua_State* state) {
    lua_Integer handler = luaL_checkinteger(state, 1);
    // The range test comes before the narrowing cast: 4294967297 could otherwise wrap to handler
    // 1.
    if (ScriptEngine* engine = ScriptEngine::fromState(state); engine && handler > 0 && handler <= INT_MAX) {
        engine->removeScriptHandler(static_cast<int>(handler));
    }
    return 0;
}

int isAlive(lua_State* state) {
    ScriptEngine* engine = ScriptEngine::fromState(state);
    lua_pushboolean(state, engine && engine->toObject(state, 1));
    return 1;
}

// Leaves one new table on the stack; each lua_setfield pops the number just pushed, which puts the
// table back on top.
void pushPoint(lua_State* state, const Vec2& point) {
    lua_createtable(state, 0, 2);
    lua_pushnumber(state, point.x);
    lua_setfield(state, -2, "x");
    lua_pushnumber(state, point.y);
    lua_setfield(state, -2, "y");
}

// Callers use the result without a null test, so they rely on checkObject not returning null.
Node* checkNode(lua_State* state, int index = 1) {
    return ScriptBindings::checkObject<Node>(state, index, NodeType);
}

int nodeCreate(lua_State* state) {
    ScriptBindings::pushObject(state, Node::create(), NodeType);
    return 1;
}

int nodeGetPosition(lua_State* state) {
    const Vec2& position = checkNode(state)->getPosition();
    lua_pushnumber(state, position.x);
    lua_pushnumber(state, position.y);
    return 2;
}

int nodeSetPosition(lua_State* state) {
    Node* node = checkNode(state);
    // luaL_checknumber leaves by a Lua error on a bad argument, so both are read before the node
    // is touched and a bad y changes nothing.
    auto x = static_cast<float>(luaL_checknumber(state, 2));
    auto y = static_cast<float>(luaL_checknumber(state, 3));
    node->setPosition(x, y);
    return 0;
}

int nodeIsVisible(lua_State* state) {
    lua_pushboolean(state, checkNode(state)->isVisible());
    return 1;
}

int nodeSetVisible(lua_State* state) {
    Node* node = checkNode(state);
    // Lua truth applies: a missing argument or nil hides the node, while 0 shows it.
    node->setVisible(lua_toboolean(state, 2) != 0);
    return 0;
}

int nodeGetTag(lua_State* state) {
    lua_pushinteger(state, checkNode(state)->getTag());
    return 1;
}

int nodeSetTag(lua_State* state) {
    Node* node = checkNode(state);
    auto tag = static_cast<int>(luaL_checkinteger(state, 2));
    node->setTag(tag);
    return 0;
}

int nodeGetName(lua_State* state) {
    const std::string& name = checkNode(state)->getName();
    // Passing the length keeps zero bytes inside the name, as nodeSetName does on the way in.
    lua_pushlstring(state, name.data(), name.size());
    return 1;
}

int nodeSetName(lua_State* state) {
    Node* node = checkNode(state);
    size_t length = 0;
    // Checked before the std::string is built, as a Lua error raised by longjmp would skip its
    // destructor. A number is accepted and becomes its text.
    const char* name = luaL_checklstring(state, 2, &length);
    node->setName(std::string(name, length));
    return 0;
}

int nodeAddChild(lua_State* state) {
    Node* node = checkNode(state);
    Node* child = checkNode(state, 2);
    // Raises the script error before addChild is reached, so the tree is left as it was.
    if (child == node || child->getParent()) {
        return luaL_error(state, "addChild: the child is this node or already has a parent");
    }
    node->addChild(child);
    return 0;
}

int nodeRemoveFromParent(lua_State* state) {
    checkNode(state)->removeFromParent();
    return 0;
}

int nodeGetChildrenCount(lua_State* state) {
    lua_pushinteger(state, static_cast<lua_Integer>(checkNode(state)->getChildrenCount()));
    return 1;
}

Touch* checkTouch(lua_State* state) {
    return ScriptBindings::checkObject<Touch>(state, 1, TouchType);
}

int touchGetId(lua_State* state) {
    lua_pushinteger(state, checkTouch(state)->getId());
    return 1;
}

int touchGetLocation(lua_State* state) {
    // Touch points come back as one table with x and y, unlike getPosition, which returns two
    // numbers.
    pushPoint(state, checkTouch(state)->getLocation());
    return 1;
}

int touchGetPreviousLocation(lua_State* state) {
    pushPoint(state, checkTouch(state)->getPreviousLocation());
    return 1;
}

} // namespace

void bindEngineModule(lua_State* state) {
    // Both names share one function, so a script's print ends up in the engine log.
    ScriptBindings::bindFunction(state, "print", logLine);
    ScriptBindings::bindFunction(state, "cc.log", logLine);
    ScriptBindings::bindFunction(state, "cc.registerHandler", registerHandler);
    ScriptBindings::bindFunction(state, "cc.removeHandler", removeHandler);
    ScriptBindings::bindFunction(state, "cc.isAlive", isAlive);
    ScriptBindings::bindClass(state, NodeType,
                              {
                                  {"create", nodeCreate},
                                  {"getPosition", nodeGetPosition},
                                  {"setPosition", nodeSetPosition},
                                  {"isVisible", nodeIsVisible},
                                  {"setVisible", nodeSetVisible},
                                  {"getTag", nodeGetTag},
                                  {"setTag", nodeSetTag},
                                  {"getName", nodeGetName},
                                  {"setName", nodeSetName},
                                  {"addChild", nodeAddChild},
                                  {"removeFromParent", nodeRemoveFromParent},
                                  {"getChildrenCount", nodeGetChildrenCount},
                              });
    ScriptBindings::bindClass(state, TouchType,
                              {
                                  {"getId", touchGetId},
                                  {"getLocation", touchGetLocation},
                                  {"getPreviousLocation", touchGetPreviousLocation},
                              });
}

} // namespace engine
