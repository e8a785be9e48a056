#pragma once

#include "engine/files/FileUtils.h"
#include "engine/script/ScriptEngine.h"
#include "support/HeadlessDirector.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace script_test {

/// A fresh director, script engine and package root for each test, with every log line recorded.
class ScriptFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FileUtils::destroyInstance();
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(root_.slashed());
        engine::ScriptEngine::destroyInstance();
        lua_ = engine::ScriptEngine::getInstance();
    }

    void TearDown() override {
        engine::ScriptEngine::destroyInstance(); // before the director: releasing objects may reach it
        engine::FileUtils::destroyInstance();
    }

    lua_State* state() const { return lua_->getLuaState(); }

    /// Runs `code`, failing the test when it does not run.
    void run(const std::string& code) { ASSERT_TRUE(lua_->executeString(code, "test")) << code; }

    /// The value of a Lua expression as text (tostring), evaluated outside the engine's entry points.
    std::string eval(const std::string& expression) {
        int top = lua_gettop(state());
        std::string result = "<error>";
        if (luaL_loadstring(state(), ("return tostring(" + expression + ")").c_str()) == LUA_OK &&
            lua_pcall(state(), 0, 1, 0) == LUA_OK) {
            result = lua_tostring(state(), -1);
        }
        lua_settop(state(), top);
        return result;
    }

    int globalInt(const char* name) {
        lua_getglobal(state(), name);
        auto value = static_cast<int>(lua_tointeger(state(), -1));
        lua_pop(state(), 1);
        return value;
    }

    bool logged(const std::string& part) const { return log_.contains(part); }

    void put(const std::string& relativePath, const std::string& content) {
        std::filesystem::path path = root_.path() / relativePath;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    testing_support::LogCapture log_;
    testing_support::HeadlessDirector director_;
    engine::ScriptEngine* lua_ = nullptr;
    testing_support::TempDir root_{"script"};
};

} // namespace script_test
