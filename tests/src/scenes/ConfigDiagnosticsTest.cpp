/*
 * Checks that the configuration checks write one debug line for each problem and stay silent when
 * nothing is wrong.
 */
#include "scenes/ConfigDiagnostics.h"

#include "engine/base/Log.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

class ConfigDiagnosticsTest : public ::testing::Test {
protected:
    // Lets debug lines through, since the tests count them.
    void SetUp() override { engine::setLogLevel(engine::LogLevel::Debug); }
    testing_support::LogCapture log_;
};

TEST_F(ConfigDiagnosticsTest, ProblemsLeaveOnlyADebugLine) {
    JudgeAndNoticeWord(false, "fine %s", "x");
    JudgeAndOnlyShowWord(false, "fine");
    // Any non-null pointer means the item was found, so its value does not matter; nullptr below
    // is the problem case.
    int dummy = 0;
    JudgeAndNoticeWords(&dummy, "a/b.xml", 2, "arm", 1);
    EXPECT_TRUE(log_.lines().empty());

    JudgeAndNoticeWord(true, "audio error: %s (%d)", "speak/a", 3);
    // The percent sign must come through as plain text, not be read as the start of a format.
    JudgeAndOnlyShowWord(true, "100% wrong");
    JudgeAndNoticeWords(nullptr, "bg/x.png", -1, "bg", 6);
    EXPECT_EQ(log_.count(engine::LogLevel::Debug), 3u) << "debug lines only";
    const std::vector<std::string> lines = log_.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("[config] audio error: speak/a (3)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("100% wrong"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("bg/x.png"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("kind 6"), std::string::npos) << lines[2];
}

} // namespace
