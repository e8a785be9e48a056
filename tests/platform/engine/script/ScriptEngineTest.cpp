/*
 * Exercises the bridge between C++ and Lua in both directions. Scripts register functions and get
 * integer ids; C++ fetches an id from a global, passes arguments over the Lua stack, calls the
 * handler and reads back its first result. Values seen on the Lua side are checked by evaluating
 * expressions to text, and failures by searching the log. Many tests also require an empty Lua
 * stack after a call, including after failed ones, because leftovers would pile up over time.
 */
#include "ScriptFixture.h"

#include "engine/events/Touch.h"
#include "engine/scene/Node.h"

#include <climits>
#include <cmath>

namespace {

using engine::ScriptObject;
using script_test::ScriptFixture;

using ScriptEngineTest = ScriptFixture;

TEST_F(ScriptEngineTest, AHandlerRegisteredByAScriptGetsEveryArgumentKindInOrder) {
    // table.pack keeps the argument count in got.n, so a lost or extra argument is noticed as well
    // as a wrong one.
    run("handler = cc.registerHandler(function(...) got = table.pack(...); return 42 end)");
    int handler = globalInt("handler");
    ASSERT_GT(handler, 0);
    EXPECT_TRUE(lua_->hasHandler(handler));

    engine::Node* node = engine::Node::create();
    node->setTag(5);
    engine::Touch* touch = engine::Touch::create();
    touch->setTouchInfo(3, engine::Vec2(10, 20));

    // Empties the stack so that the six pushes below are exactly the arguments; the count given to
    // the call must match them.
    lua_->clean();
    lua_->pushInt(7);
    lua_->pushFloat(1.5);
    lua_->pushBoolean(true);
    // The explicit length of 8 carries the embedded zero byte along; a plain C string would end
    // after "hi".
    lua_->pushString(std::string("hi\0there", 8));
    // A plain node is pushed under another type name, which shows that the script-side type comes
    // from the name given here and not from the C++ class.
    lua_->pushObject(node, "TouchArmature");
    lua_->pushObject(touch, "cc.Touch");
    EXPECT_EQ(lua_->executeFunctionByHandler(handler, 6), 42);
    EXPECT_EQ(lua_gettop(state()), 0);

    EXPECT_EQ(eval("got.n"), "6");
    EXPECT_EQ(eval("math.type(got[1]) .. ' ' .. got[1]"), "integer 7");
    EXPECT_EQ(eval("math.type(got[2]) .. ' ' .. got[2]"), "float 1.5");
    EXPECT_EQ(eval("got[3] == true"), "true");
    EXPECT_EQ(eval("got[4] == 'hi\\0there'"), "true");
    EXPECT_EQ(eval("getmetatable(got[5]).__name"), "TouchArmature");
    EXPECT_EQ(eval("got[6]:getId()"), "3");
    EXPECT_EQ(eval("got[6]:getLocation().x .. ',' .. got[6]:getLocation().y"), "10.0,20.0");
}

TEST_F(ScriptEngineTest, CallHandlerPushesItsArgumentsInOrderAndKeepsTheStackBalanced) {
    run("handler = cc.registerHandler(function(a, b, c, d, e) "
        "  seen = string.format('%s %s %s %s %s', math.type(a), math.type(b), tostring(c), d, tostring(e)) "
        "  return a + b end)");
    engine::Node* node = engine::Node::create();
    double result = lua_->callHandler(globalInt("handler"), 2, 0.25, false, "text", ScriptObject{node, "cc.Node"});
    EXPECT_DOUBLE_EQ(result, 2.25);
    // The first 25 characters cover the four plain values and their spaces. The object's own text
    // follows, and only its type name is checked.
    EXPECT_EQ(eval("seen:sub(1, 25)"), "integer float false text ");
    EXPECT_EQ(eval("seen:match('cc%.Node')"), "cc.Node");
    EXPECT_EQ(lua_gettop(state()), 0);
}

TEST_F(ScriptEngineTest, AHandlerRegisteredFromCppIsTheFunctionOnTheStack) {
    run("function double(x) return x * 2 end");
    lua_getglobal(state(), "double");
    // Takes a stack index and does not pop the function, so the caller has to clean up afterwards.
    int handler = lua_->registerHandler(-1);
    EXPECT_EQ(lua_gettop(state()), 1); // left in place
    lua_->clean();
    EXPECT_EQ(lua_->callHandler(handler, 21), 42.0);

    lua_pushinteger(state(), 3);
    // Ids are above zero, so 0 can report that the value was not a function.
    EXPECT_EQ(lua_->registerHandler(-1), 0);
    EXPECT_TRUE(logged("[script] registerHandler: the value is a number"));
    lua_->clean();

    // Ids are never handed out twice, even after removal.
    lua_getglobal(state(), "double");
    int second = lua_->registerHandler(-1);
    lua_->clean();
    lua_->removeScriptHandler(second);
    lua_getglobal(state(), "double");
    EXPECT_GT(lua_->registerHandler(-1), second);
    lua_->clean();
}

// The number is passed on as a double or cut to an int: 1.5 gives 1 and -2.75 gives -2, toward
// zero. Values beyond the int range stop at its ends and NaN becomes 0, since a plain C++
// conversion of either is undefined. Booleans count as 1 or 0, but the string '12' is not
// converted, although Lua's own arithmetic would accept it.
TEST_F(ScriptEngineTest, TheFirstResultIsTheNumericReturnValue) {
    struct Case {
        const char* body;
        double number;
        int integer;
    };
    const Case cases[] = {
        {"return 7", 7, 7},
        {"return 1.5", 1.5, 1},
        {"return -2.75", -2.75, -2},
        {"return true", 1, 1},
        {"return false", 0, 0},
        {"return '12'", 0, 0},
        {"return nil", 0, 0},
        {"", 0, 0},
        {"return 4, 9", 4, 4},
        {"return 1e300", 1e300, INT_MAX},
        {"return -1e300", -1e300, INT_MIN},
        {"return 0/0", NAN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        run(std::string("handler = cc.registerHandler(function() ") + c.body + " end)");
        int handler = globalInt("handler");
        double number = lua_->executeFunctionReturningNumber(handler, 0);
        // NaN is unequal even to itself, so it needs its own check.
        if (std::isnan(c.number)) {
            EXPECT_TRUE(std::isnan(number));
        } else {
            EXPECT_DOUBLE_EQ(number, c.number);
        }
        EXPECT_EQ(lua_->executeFunctionByHandler(handler, 0), c.integer);
        EXPECT_EQ(lua_gettop(state()), 0);
    }
}

TEST_F(ScriptEngineTest, ARemovedHandlerIsANoOpReturningZeroWithALogLine) {
    run("calls = 0; handler = cc.registerHandler(function() calls = calls + 1; return 5 end)");
    int handler = globalInt("handler");
    EXPECT_EQ(lua_->executeFunctionByHandler(handler, 0), 5);

    run("cc.removeHandler(handler)");
    EXPECT_FALSE(lua_->hasHandler(handler));
    // The argument must be taken off the stack even though no function is there to receive it.
    lua_->pushString("dropped with the call");
    EXPECT_EQ(lua_->executeFunctionByHandler(handler, 1), 0);
    EXPECT_EQ(lua_gettop(state()), 0);
    EXPECT_EQ(globalInt("calls"), 1);
    EXPECT_TRUE(logged("[script] no script handler " + std::to_string(handler)));

    // Removing again, removing 0 and executing 0 are harmless.
    lua_->removeScriptHandler(handler);
    lua_->removeScriptHandler(0);
    EXPECT_EQ(lua_->executeFunctionByHandler(0, 0), 0);
}

// The handler fails for 999, 1999 and so on up to 9999, ten calls in all, and raises the error
// before adding to sum. Those indices are odd, so the failing calls go through callHandler. They
// add up to 54990, which leaves 49995000 - 54990 = 49940010.
TEST_F(ScriptEngineTest, TheStackStaysBalancedOverTenThousandCalls) {
    run("sum = 0; handler = cc.registerHandler(function(i, s, o) "
        "  if i % 1000 == 999 then error('every thousandth fails') end "
        "  sum = sum + i; return i end)");
    int handler = globalInt("handler");
    engine::Node* node = engine::Node::create();
    long long expected = 0;
    for (int i = 0; i < 10000; ++i) {
        // Alternate the two calling styles: explicit pushes with cleaning, and callHandler.
        if (i % 2 == 0) {
            lua_->clean();
            lua_->pushInt(i);
            lua_->pushString("x");
            lua_->pushObject(node, "cc.Node");
            lua_->executeFunctionByHandler(handler, 3);
            lua_->clean();
        } else {
            lua_->callHandler(handler, i, "x", ScriptObject{node, "cc.Node"});
        }
        expected += i % 1000 == 999 ? 0 : i;
        // Ends the test at the first call that leaves something behind, instead of reporting
        // thousands of follow-on failures.
        ASSERT_EQ(lua_gettop(state()), 0) << "after call " << i;
    }
    EXPECT_EQ(eval("sum"), std::to_string(expected));
}

TEST_F(ScriptEngineTest, AnErrorInAHandlerIsLoggedWithItsTracebackAndTheNextCallWorks) {
    run("local function inner() error('boom in inner') end\n"
        "failing = cc.registerHandler(function() inner() end)\n"
        "tableError = cc.registerHandler(function() error({}) end)\n"
        "working = cc.registerHandler(function(x) return x + 1 end)");
    // A failed call returns 0, the same as a handler that returns nothing, so only the log tells
    // them apart.
    EXPECT_EQ(lua_->callHandler(globalInt("failing"), 1, 2, 3), 0);
    EXPECT_EQ(lua_gettop(state()), 0);
    EXPECT_TRUE(logged("boom in inner"));
    EXPECT_TRUE(logged("stack traceback:"));
    EXPECT_TRUE(logged("in upvalue 'inner'") || logged("in local 'inner'") || logged("inner"));

    EXPECT_EQ(lua_->callHandler(globalInt("tableError")), 0);
    EXPECT_TRUE(logged("(error object is a table value)"));

    EXPECT_EQ(lua_->callHandler(globalInt("working"), 41), 42);
}

TEST_F(ScriptEngineTest, StringsRunAndReportSyntaxAndRuntimeErrors) {
    EXPECT_TRUE(lua_->executeString("answer = 6 * 7"));
    EXPECT_EQ(globalInt("answer"), 42);

    // A chunk that does not compile is reported as "cannot load", one that fails while running as
    // "error in", both with the given chunk name.
    EXPECT_FALSE(lua_->executeString("this is not lua", "broken chunk"));
    EXPECT_TRUE(logged("[script] cannot load broken chunk"));
    EXPECT_FALSE(lua_->executeString("local t = nil; return t.field", "nil index"));
    EXPECT_TRUE(logged("[script] error in nil index"));
    EXPECT_EQ(lua_gettop(state()), 0);
    // Reads the earlier global, so the two failures must have left the Lua state usable.
    EXPECT_TRUE(lua_->executeString("answer = answer + 1"));
    EXPECT_EQ(globalInt("answer"), 43);
}

TEST_F(ScriptEngineTest, ScriptFilesAndModulesLoadThroughFileUtils) {
    // The dot in the module name stands for a directory, so require('lib.util') finds
    // lib/util.lua.
    put("scripts/main.lua", "local util = require('lib.util')\nloaded = util.twice(21)\n");
    put("lib/util.lua", "return { twice = function(x) return x * 2 end }\n");
    put("scripts/broken.lua", "function oops(\n");
    put("scripts/fails.lua", "local x = 1\nerror('fails at line two')\n");

    EXPECT_TRUE(lua_->executeScriptFile("scripts/main.lua"));
    EXPECT_EQ(globalInt("loaded"), 42);

    EXPECT_FALSE(lua_->executeScriptFile("scripts/missing.lua"));
    EXPECT_TRUE(logged("[script] cannot find script scripts/missing.lua"));
    EXPECT_FALSE(lua_->executeScriptFile("scripts/broken.lua"));
    EXPECT_FALSE(lua_->executeScriptFile("scripts/fails.lua"));
    // The file name and line in the message show that the chunk was loaded under its path, which
    // keeps script errors traceable.
    EXPECT_TRUE(logged("fails.lua:2: fails at line two"));
    EXPECT_EQ(lua_gettop(state()), 0);
}

TEST_F(ScriptEngineTest, ScriptsRunInASandbox) {
    // Running this file would set leaked, so the final check shows that none of the require
    // attempts below executed it.
    put("secret.lua", "leaked = true");
    struct Case {
        const char* expression;
        const char* expected;
    };
    // Time functions stay while process, file and environment access is absent. require('os') must
    // return the reduced table too, or the removed functions would be back by another route. load
    // accepts source text, with or without its own environment, but gives nil for precompiled
    // code.
    const Case cases[] = {
        {"io", "nil"},
        {"debug", "nil"},
        {"os.execute", "nil"},
        {"os.remove", "nil"},
        {"os.getenv", "nil"},
        {"type(os.time())", "number"},
        {"type(os.clock())", "number"},
        {"dofile", "nil"},
        {"loadfile", "nil"},
        {"package.loadlib", "nil"},
        {"require('os').execute", "nil"},
        {"load(string.dump(function() return 1 end))", "nil"},
        {"load('return 5')()", "5"},
        {"load('return x', 'chunk', 't', {x = 9})()", "9"},
        {"pcall(require, '..secret')", "false"},
        {"pcall(require, '/secret')", "false"},
        {"pcall(require, 'io')", "false"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eval(c.expression), c.expected) << c.expression;
    }
    EXPECT_EQ(eval("leaked"), "nil");
}

TEST_F(ScriptEngineTest, PrintAndLogWriteScriptLogLines) {
    run("print('hello', 1, true, nil)\ncc.log('from cc.log')");
    // Arguments are joined by tabs and nil is written out, as in Lua's standard print, but the
    // line goes to the engine log.
    EXPECT_TRUE(logged("[script] hello\t1\ttrue\tnil"));
    EXPECT_TRUE(logged("[script] from cc.log"));
}

} // namespace
