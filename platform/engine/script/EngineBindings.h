#pragma once

#include <lua.hpp>

namespace engine {

/// The engine's own script bindings, the pattern other binding modules follow:
///  - `print(...)` and `cc.log(...)` write one "[script]" log line (values joined by tabs);
///  - `cc.registerHandler(fn)` returns a handler id, `cc.removeHandler(id)` forgets it;
///  - `cc.isAlive(obj)` is false for a released engine object (and for anything that is not one);
///  - class "cc.Node": `cc.Node.create()`, getPosition / setPosition (x, y points), isVisible / setVisible,
///    getTag / setTag, getName / setName, addChild(child), removeFromParent, getChildrenCount;
///  - class "cc.Touch": getId, getLocation and getPreviousLocation (tables {x =, y =} in design points).
void bindEngineModule(lua_State* state);

} // namespace engine
