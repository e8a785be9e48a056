/*
 * Runs Lua snippets against the script binding of ArmatureDataDeal while an in-process host
 * answers the platform call that lists a folder. The assertions sit inside the scripts: a failed
 * assert makes run() return false, and the captured log is printed with the failure.
 */
#include "resources/ArmatureDataDeal.h"

#include "engine/files/FileUtils.h"
#include "engine/script/ScriptEngine.h"
#include "host/InProcessHost.h"
#include "support/HeadlessDirector.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const kBaseApplication = "com/pelorin/main/BaseApplication";
// JNI notation for a method that takes one String and returns an array of String.
const char* const kListSignature = "(Ljava/lang/String;)[Ljava/lang/String;";

// A content script asks for the files of a sandbox folder, which the host lists.
class ArmatureDataDealBindingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerArmatureDataDealScriptBindings();
        registerArmatureDataDealScriptBindings(); // a second registration binds nothing twice
        ArmatureDataDeal::destroyShareDataDeal();
        // Three paths are answered, but the middle one climbs out of the folder with "..", so
        // scripts are expected to see two.
        host_.answer(kBaseApplication, "getFileList", kListSignature,
                     host::Value(std::vector<std::string>{"/sd/anim/a.xml", "/sd/anim/../up.xml", "/sd/anim/b.plist"}));
    }

    void TearDown() override {
        engine::ScriptEngine::destroyInstance();
        ArmatureDataDeal::destroyShareDataDeal();
        engine::FileUtils::destroyInstance();
    }

    static bool run(const std::string& code) { return engine::ScriptEngine::getInstance()->executeString(code); }

    testing_support::LogCapture log_;
    testing_support::HeadlessDirector director_;
    host::InProcessHost host_;
    // Declared after host_ because it refers to it: members are destroyed in reverse order, so the
    // bridge goes first.
    host::ScopedBridge bridge_{host_};
};

TEST_F(ArmatureDataDealBindingsTest, ScriptsGetTheFolderListingAsASequenceOfPaths) {
    EXPECT_TRUE(run(R"(
        local files = ArmatureDataDeal.getPelArmatureFileListLua("/sd/anim/")
        assert(#files == 2, #files)
        assert(files[1] == "/sd/anim/a.xml" and files[2] == "/sd/anim/b.plist")
    )")) << log_.text();

    // With no answer from the host the script must still get a table, since # on nil would raise
    // an error.
    host_.remove(kBaseApplication, "getFileList", kListSignature);
    EXPECT_TRUE(run(R"(assert(#ArmatureDataDeal.getPelArmatureFileListLua("/sd/anim/") == 0))")) << log_.text();
}

TEST_F(ArmatureDataDealBindingsTest, AFolderThatIsNotTextIsAScriptError) {
    // A table and a missing argument both have to fail the script instead of passing for a folder
    // name.
    EXPECT_FALSE(run("ArmatureDataDeal.getPelArmatureFileListLua({})"));
    EXPECT_FALSE(run("ArmatureDataDeal.getPelArmatureFileListLua()"));
    EXPECT_TRUE(log_.contains("getPelArmatureFileListLua", engine::LogLevel::Warning)) << log_.text();
}

} // namespace
