#include "scenes/ConfigDiagnostics.h"

#include "engine/base/Log.h"

#include <gtest/gtest.h>

namespace {

class ConfigDiagnosticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogLevel(engine::LogLevel::Debug);
        engine::setLogSink([this](engine::LogLevel level, const std::string& line) {
            if (level == engine::LogLevel::Debug) {
                lines_.push_back(line);
            }
        });
    }
    void TearDown() override {
        engine::setLogSink(nullptr);
        engine::setLogLevel(engine::LogLevel::Debug);
    }
    std::vector<std::string> lines_;
};

TEST_F(ConfigDiagnosticsTest, ProblemsLeaveOnlyADebugLine) {
    JudgeAndNoticeWord(false, "fine %s", "x");
    JudgeAndOnlyShowWord(false, "fine");
    int dummy = 0;
    JudgeAndNoticeWords(&dummy, "a/b.xml", 2, "arm", 1);
    EXPECT_TRUE(lines_.empty());

    JudgeAndNoticeWord(true, "audio error: %s (%d)", "speak/a", 3);
    JudgeAndOnlyShowWord(true, "100% wrong");
    JudgeAndNoticeWords(nullptr, "bg/x.png", -1, "bg", 6);
    ASSERT_EQ(lines_.size(), 3u);
    EXPECT_NE(lines_[0].find("[config] audio error: speak/a (3)"), std::string::npos) << lines_[0];
    EXPECT_NE(lines_[1].find("100% wrong"), std::string::npos) << lines_[1];
    EXPECT_NE(lines_[2].find("bg/x.png"), std::string::npos) << lines_[2];
    EXPECT_NE(lines_[2].find("kind 6"), std::string::npos) << lines_[2];
}

} // namespace
