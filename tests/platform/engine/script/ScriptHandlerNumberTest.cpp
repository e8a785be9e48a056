/*
 * Checks that calling a registered Lua handler for a number succeeds only when its first result is
 * a real Lua number, and that the pushed arguments are gone from the stack afterwards, even when
 * the call fails.
 */
#include "ScriptFixture.h"

#include <string>

namespace {

using ScriptHandlerNumberTest = script_test::ScriptFixture;

TEST_F(ScriptHandlerNumberTest, OnlyALuaNumberCountsAsANumber) {
    struct Case {
        const char* body;
        bool isNumber;
        double number;
    };
    const Case cases[] = {
        {"return 7", true, 7},          {"return 1.5", true, 1.5}, {"return 0", true, 0}, {"return true", false, -1},
        {"return '12'", false, -1},     {"return nil", false, -1}, {"", false, -1},       {"return 4, 9", true, 4},
        {"error('broken')", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        run(std::string("handler = cc.registerHandler(function(a, b) ") + c.body + " end)");
        const int handler = globalInt("handler");
        // The cases without a number expect this -1 back, so a failed call must leave the result
        // as it was.
        double result = -1;
        lua_->pushInt(1);
        lua_->pushString("x");
        EXPECT_EQ(lua_->executeFunctionForNumber(handler, 2, result), c.isNumber);
        EXPECT_DOUBLE_EQ(result, c.number);
        EXPECT_EQ(lua_gettop(state()), 0);
    }
}

TEST_F(ScriptHandlerNumberTest, AnUnknownHandlerIsNoNumberAndLeavesTheStackClean) {
    double result = 3;
    lua_->pushInt(1);
    EXPECT_FALSE(lua_->executeFunctionForNumber(999, 1, result));
    EXPECT_DOUBLE_EQ(result, 3);
    EXPECT_EQ(lua_gettop(state()), 0);
}

} // namespace
