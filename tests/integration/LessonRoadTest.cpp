// The road of one lesson, end to end: the platform, a tap on the channel, a tap on the current lesson and its task
// panel, the host playing it, and the return with its red flag, coin dialog and the line moving on.

#include "course/line/CourseLineLayer.h"
#include "course/line/SigleLineLayer.h"
#include "course/voraScene.h"
#include "engine/base/WallClock.h"
#include "engine/label/LabelAtlas.h"
#include "sim/roads/Road.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::string kAssets = std::string(PELORIN_ASSETS_DIR) + "/";
constexpr int64_t kNow = 1797955200;

class LessonRoadTest : public ::testing::Test {
protected:
    void SetUp() override { engine::WallClock::setFixed(kNow, 8 * 3600); }
    void TearDown() override { engine::WallClock::clearFixed(); }

    testing_support::TempDir data_{"lesson-road"};
};

CourseLineLayer* lineScreen() {
    voraScene* scene = voraScene::getInstance();
    return scene ? dynamic_cast<CourseLineLayer*>(scene->getChildByTag(voraScene::kCourseLineTag)) : nullptr;
}

TEST_F(LessonRoadTest, TheCurrentLessonIsPlayedByTheHostAndTheLineMovesOnAfterItsRewards) {
    sim::RoadOptions options;
    options.content = kAssets;
    options.data = data_.slashed();
    std::vector<std::string> coinTexts; // the line screen's counter, each time it changes
    std::vector<int> currentItems;      // the line's current item, each time it changes
    const sim::RoadResult result = sim::runRoad("lesson", options, [&](const sim::RoadFrame&) {
        CourseLineLayer* screen = lineScreen();
        if (!screen) {
            return;
        }
        if (engine::LabelAtlas* coins = screen->getCoinLabel()) {
            if (coinTexts.empty() || coinTexts.back() != coins->getString()) {
                coinTexts.push_back(coins->getString());
            }
        }
        if (SigleLineLayer* line = screen->getLineView()) {
            const int current = line->getCurCourseIndex();
            if (currentItems.empty() || currentItems.back() != current) {
                currentItems.push_back(current);
            }
        }
    });
    ASSERT_TRUE(result.ready) << "after " << result.frames << " frames";
    EXPECT_TRUE(result.lessonDone);
    std::vector<std::string> stages;
    for (const sim::RoadStage& stage : result.stages) {
        stages.push_back(stage.name);
    }
    const std::vector<std::string> expected = {"welcome",   "progress",   "ready",      "platform",    "channel-list",
                                               "transfer",  "channel",    "task-panel", "lesson",      "watch-back",
                                               "red-flag",  "coin-dialog", "coin-count", "advanced"};
    EXPECT_EQ(stages, expected);
    EXPECT_TRUE(result.unansweredTriples.empty()) << testing::PrintToString(result.unansweredTriples);

    // The host is asked once, for the current lesson (the 13th of channel 12, not complete), with its details.
    std::vector<std::string> started;
    for (const sim::HostModel::LoggedCall& logged : result.calls) {
        if (logged.call.method == "startBunchPlanting") {
            std::string line;
            for (size_t i = 0; i + 1 < logged.call.args.size(); ++i) {
                line += (i ? "," : "") + std::to_string(logged.call.args[i].asInt());
            }
            started.push_back(line);
            EXPECT_NE(logged.call.args.back().asString().find("\"courseId\":12013"), std::string::npos);
        }
    }
    EXPECT_EQ(started, std::vector<std::string>{"12513,101,13,12013,912013,0"});

    // The counter counts up from the coins before the lesson to the lesson's 10, and the line moves on one lesson.
    ASSERT_FALSE(coinTexts.empty());
    EXPECT_EQ(coinTexts.front(), "0");
    EXPECT_EQ(coinTexts.back(), "10");
    EXPECT_GT(coinTexts.size(), 2u) << "counted, not jumped: " << testing::PrintToString(coinTexts);
    EXPECT_TRUE(std::is_sorted(coinTexts.begin(), coinTexts.end(),
                               [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); }));
    ASSERT_GE(currentItems.size(), 2u) << testing::PrintToString(currentItems);
    EXPECT_EQ(currentItems.back(), currentItems[currentItems.size() - 2] + 1) << testing::PrintToString(currentItems);
}

} // namespace
