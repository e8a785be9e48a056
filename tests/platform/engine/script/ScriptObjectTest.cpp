/*
 * Checks how native objects behave once Lua holds them: calling their methods, inheriting bound
 * classes, identity, lifetime and error reporting. A test usually registers a Lua function with
 * cc.registerHandler, keeps the returned number in a Lua global, reads it back with globalInt and
 * calls it with callHandler, passing objects as a pointer plus a class name. Results come back as
 * the handler's number, through eval on Lua globals, from the native node or from the captured
 * log. The lifetime tests depend on the order of director steps, because the autorelease pool and
 * the script engine give up their references at different moments.
 */
#include "ScriptFixture.h"

#include "engine/base/RefPtr.h"
#include "engine/events/Touch.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/script/ScriptBindings.h"

namespace {

using engine::ScriptObject;
using script_test::ScriptFixture;

using ScriptObjectTest = ScriptFixture;

/// A node that reports its destruction.
class ProbeNode : public engine::Node {
public:
    // The creating reference is left to the autorelease pool, so the node dies after a drain
    // unless a RefPtr, a parent or the script has taken a reference of its own.
    static ProbeNode* create(bool* destroyed) {
        auto* node = new ProbeNode(destroyed);
        node->init();
        node->autorelease();
        return node;
    }
    // Writes through the caller's pointer, so the bool has to be declared where it outlives the
    // node.
    ~ProbeNode() override { *destroyed_ = true; }

private:
    explicit ProbeNode(bool* destroyed) : destroyed_(destroyed) {}
    bool* destroyed_;
};

TEST_F(ScriptObjectTest, NodeMethodsReadAndWriteTheNativeNode) {
    engine::RefPtr<engine::Node> node(engine::Node::create());
    run("keep = cc.registerHandler(function(n) "
        "  n:setPosition(12.5, -3); n:setVisible(false); n:setTag(77); n:setName('hero') "
        "  local x, y = n:getPosition() "
        "  return x + y + n:getTag() + (n:isVisible() and 1000 or 0) end)");
    // The position and tag give 12.5 - 3 + 77 = 86.5. Had setVisible(false) not taken effect, the
    // handler would have added another 1000.
    EXPECT_DOUBLE_EQ(lua_->callHandler(globalInt("keep"), ScriptObject{node.get(), "cc.Node"}), 12.5 - 3 + 77);
    EXPECT_EQ(node->getPosition(), engine::Vec2(12.5f, -3.0f));
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getTag(), 77);
    EXPECT_EQ(node->getName(), "hero");
}

TEST_F(ScriptObjectTest, ClassesInheritAndExtendThroughBindClass) {
    // The pattern later modules follow: a class of their own on top of cc.Node.
    engine::ScriptBindings::bindClass(state(), "TouchArmature",
                                      {{"playByIndex",
                                        [](lua_State* s) {
                                            // With the colon call arm:playByIndex(4), the object
                                            // is argument 1 and the 4 is argument 2.
                                            engine::Node* node = engine::ScriptBindings::checkObject<engine::Node>(
                                                s, 1, "TouchArmature");
                                            node->setTag(static_cast<int>(luaL_checkinteger(s, 2)));
                                            // A Lua C function returns how many results it leaves
                                            // on the stack, here none.
                                            return 0;
                                        }}},
                                      "cc.Node");
    engine::RefPtr<engine::Node> node(engine::Node::create());
    run("h = cc.registerHandler(function(arm) arm:playByIndex(4); arm:setName('mascot'); return arm:getTag() end)");
    // The native object is a plain Node. The class name passed with the pointer gives the script
    // playByIndex, while setName and getTag come from the cc.Node base.
    EXPECT_EQ(lua_->callHandler(globalInt("h"), ScriptObject{node.get(), "TouchArmature"}), 4);
    EXPECT_EQ(node->getName(), "mascot");
    EXPECT_EQ(eval("type(TouchArmature.playByIndex)"), "function");
    EXPECT_EQ(eval("type(cc.Node.create)"), "function");
}

TEST_F(ScriptObjectTest, TheSameObjectIsTheSameValueInLua) {
    engine::RefPtr<engine::Node> node(engine::Node::create());
    run("h = cc.registerHandler(function(a, b, c) same = rawequal(a, b); equal = (a == c) end)");
    // The third argument is the same pointer under another class name. Only == is expected of it,
    // not raw identity, and the tracked count below stays at 1 because it counts native objects
    // rather than names.
    lua_->callHandler(globalInt("h"), ScriptObject{node.get(), "cc.Node"}, ScriptObject{node.get(), "cc.Node"},
                      ScriptObject{node.get(), "TouchArmature"});
    EXPECT_EQ(eval("same"), "true");
    EXPECT_EQ(eval("equal"), "true");
    EXPECT_EQ(lua_->getTrackedObjectCount(), 1u);
}

TEST_F(ScriptObjectTest, AnObjectNobodyNativeHoldsIsReleasedAndErrorsCleanly) {
    bool destroyed = false;
    // The three handlers share the Lua global kept, which is what holds the node between the
    // calls.
    run("keep = cc.registerHandler(function(n) kept = n end)\n"
        "use = cc.registerHandler(function() return kept:getTag() end)\n"
        "alive = cc.registerHandler(function() return cc.isAlive(kept) end)");
    lua_->callHandler(globalInt("keep"), ScriptObject{ProbeNode::create(&destroyed), "cc.Node"});
    // A boolean result arrives as a number: true is 1 and false is 0.
    EXPECT_EQ(lua_->callHandler(globalInt("alive")), 1);

    director_.step(); // drains the autorelease pool: only the script holds the node now
    EXPECT_FALSE(destroyed);
    director_.step(); // the engine notices and lets go
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(lua_->getTrackedObjectCount(), 0u);

    EXPECT_EQ(lua_->callHandler(globalInt("alive")), 0);
    // A handler that raises an error also yields 0, so the log lines below are what prove that
    // getTag failed instead of returning a tag of 0.
    EXPECT_EQ(lua_->callHandler(globalInt("use")), 0);
    EXPECT_TRUE(logged("cc.Node object was released"));
    EXPECT_TRUE(logged("stack traceback:"));
    // The Lua value outlives the native node and still knows its class name.
    EXPECT_EQ(eval("tostring(kept)"), "cc.Node (released)");
}

TEST_F(ScriptObjectTest, AnObjectInTheSceneStaysAliveUntilItLeaves) {
    bool destroyed = false;
    ProbeNode* node = ProbeNode::create(&destroyed);
    // The parent's reference carries the node past the pool drains during the advance below.
    director_.scene()->addChild(node);
    // After the removal getChildrenCount gives 0, so the handler returns 0 + 1 = 1. An error would
    // give 0, which makes the 1 proof that the node was still usable.
    run("keep = cc.registerHandler(function(n) kept = n end)\n"
        "leave = cc.registerHandler(function() kept:removeFromParent(); return kept:getChildrenCount() + 1 end)");
    lua_->callHandler(globalInt("keep"), ScriptObject{node, "cc.Node"});
    director_.advance(1.0f);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(eval("cc.isAlive(kept)"), "true");

    // The node leaves its parent inside the script; it stays usable until the call is over.
    EXPECT_EQ(lua_->callHandler(globalInt("leave")), 1);
    EXPECT_FALSE(destroyed);
    // One step is enough here, since the pool had already let go of the node during the advance.
    director_.step();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(eval("cc.isAlive(kept)"), "false");
}

TEST_F(ScriptObjectTest, AHandlerCapturingItsOwnObjectDoesNotKeepItAlive) {
    bool destroyed = false;
    {
        engine::RefPtr<ProbeNode> owner(ProbeNode::create(&destroyed));
        // The inner function captures n and stays registered with the engine, so Lua can still
        // reach the node after the owner is gone. The engine must let go of it all the same.
        run("make = cc.registerHandler(function(n) "
            "  captured = cc.registerHandler(function() return n:getTag() end) end)");
        lua_->callHandler(globalInt("make"), ScriptObject{owner.get(), "cc.Node"});
        owner->setTag(9);
        EXPECT_EQ(lua_->callHandler(globalInt("captured")), 9);
    }
    // The pool still holds its reference when the block ends. The first step drains it, and the
    // second lets the engine find that only the script is left.
    director_.step();
    director_.step();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(lua_->callHandler(globalInt("captured")), 0);
}

TEST_F(ScriptObjectTest, LuaLettingGoDropsItsReference) {
    engine::RefPtr<engine::Node> node(engine::Node::create());
    director_.step(); // drain the pool so that the count below is the test's own
    const unsigned before = node->getReferenceCount();
    run("h = cc.registerHandler(function(n) local copy = n end)");
    lua_->callHandler(globalInt("h"), ScriptObject{node.get(), "cc.Node"});
    // The local copy ended with the call, but its Lua value has not been collected yet and still
    // accounts for one reference.
    EXPECT_EQ(node->getReferenceCount(), before + 1);

    // Lua frees an object that has a finalizer only in a cycle after the one that finalized it,
    // hence two full collections.
    run("collectgarbage(); collectgarbage()");
    lua_->collectReleasedObjects();
    EXPECT_EQ(node->getReferenceCount(), before);
    EXPECT_EQ(lua_->getTrackedObjectCount(), 0u);
}

TEST_F(ScriptObjectTest, WrongArgumentsRaiseCleanErrors) {
    engine::Touch* touch = engine::Touch::create();
    engine::RefPtr<engine::Node> node(engine::Node::create());
    run("asNode = cc.registerHandler(function(t) return t:getTag() end)\n"
        "badTouch = cc.registerHandler(function(n) return cc.Touch.getId(n) end)\n"
        "badNumber = cc.registerHandler(function(n) n:setPosition('left', 2) end)\n"
        "notObject = cc.registerHandler(function() return cc.Node.getTag({}) end)\n"
        "selfChild = cc.registerHandler(function(n) n:addChild(n) end)");
    EXPECT_EQ(lua_->callHandler(globalInt("asNode"), ScriptObject{touch, "cc.Touch"}), 0);
    // The dot call hands the node over as self, so the method of cc.Touch itself has to notice the
    // wrong class.
    EXPECT_EQ(lua_->callHandler(globalInt("badTouch"), ScriptObject{node.get(), "cc.Node"}), 0);
    EXPECT_TRUE(logged("cc.Touch expected, got cc.Node"));
    EXPECT_EQ(lua_->callHandler(globalInt("badNumber"), ScriptObject{node.get(), "cc.Node"}), 0);
    EXPECT_EQ(lua_->callHandler(globalInt("notObject")), 0);
    EXPECT_TRUE(logged("cc.Node expected, got table"));
    EXPECT_EQ(lua_->callHandler(globalInt("selfChild"), ScriptObject{node.get(), "cc.Node"}), 0);
    // The refused selfChild call must leave the node unchanged, not merely report an error.
    EXPECT_EQ(node->getChildrenCount(), 0u);
    // Failed calls must not leave values behind on the Lua stack.
    EXPECT_EQ(lua_gettop(state()), 0);
}

TEST_F(ScriptObjectTest, NullObjectsArriveAsNil) {
    run("h = cc.registerHandler(function(a, b) return (a == nil and b == 3) and 1 or 0 end)");
    // The nil keeps its place in the argument list, so 3 still arrives as b.
    EXPECT_EQ(lua_->callHandler(globalInt("h"), ScriptObject{nullptr, "TouchArmature"}, 3), 1);
}

TEST_F(ScriptObjectTest, ScriptsCreateNodesThatLiveAsLongAsTheScene) {
    run("made = cc.Node.create(); made:setTag(3)");
    EXPECT_EQ(lua_->toObject(-1), nullptr); // nothing on the stack
    lua_getglobal(state(), "made");
    // toObject returns a more general type, so the cast also checks that a node came back. The Lua
    // global made keeps the pointer valid.
    auto* made = dynamic_cast<engine::Node*>(lua_->toObject(-1));
    lua_->clean();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getTag(), 3);

    engine::Scene* scene = director_.scene();
    lua_->pushObject(scene, "cc.Node");
    lua_setglobal(state(), "scene");
    run("scene:addChild(made)");
    director_.advance(0.5f);
    // The Lua "and" yields the tag only when the node is alive and "false" otherwise, so one
    // comparison covers both.
    EXPECT_EQ(eval("cc.isAlive(made) and made:getTag()"), "3");
    EXPECT_EQ(scene->getChildrenCount(), 1u);
}

TEST_F(ScriptObjectTest, ModulesRunOnEveryNewEngine) {
    // Modules stay registered for the process: add this one once, even when the test repeats.
    static int runs = 0;
    static bool added = false;
    const int before = runs;
    if (!added) {
        added = true;
        // The module outlives this test, so its counter has to be static. That also lets the
        // lambda use it without a capture.
        engine::ScriptBindings::addModule([](lua_State* state) {
            ++runs;
            engine::ScriptBindings::bindFunction(state, "test.answer", [](lua_State* s) {
                lua_pushinteger(s, 42);
                return 1;
            });
        });
        EXPECT_EQ(runs, before + 1); // ran on the current engine at once
    }
    EXPECT_EQ(eval("test.answer()"), "42");
    // Counted again here because the module ran in the block above only if this was the first time
    // through.
    const int beforeNewEngine = runs;
    engine::ScriptEngine::destroyInstance();
    // The fixture's pointer has to follow the new engine, since state() and eval go through it.
    lua_ = engine::ScriptEngine::getInstance();
    EXPECT_EQ(runs, beforeNewEngine + 1);
    EXPECT_EQ(eval("test.answer()"), "42");
}

} // namespace
