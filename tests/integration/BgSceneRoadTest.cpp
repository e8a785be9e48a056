#include "engine/base/WallClock.h"
#include "sim/roads/Road.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kAssets = std::string(PELORIN_ASSETS_DIR) + "/";
constexpr int64_t kNow = 1797955200;
constexpr int kMaxFrames = 3000;

class BgSceneRoadTest : public ::testing::Test {
protected:
    void SetUp() override { engine::WallClock::setFixed(kNow, 8 * 3600); }
    void TearDown() override { engine::WallClock::clearFixed(); }

    testing_support::TempDir data_{"bg-scene-road"};
};

TEST_F(BgSceneRoadTest, TheModuleOpensBehindTheLoadingAndPlaysItsRefreshes) {
    sim::RoadOptions options;
    options.content = kAssets;
    options.data = data_.slashed();
    options.maxFrames = kMaxFrames;
    const sim::RoadResult result = sim::runRoad("bg-scene", options);
    ASSERT_TRUE(result.ready) << "after " << result.frames << " frames";
    EXPECT_TRUE(result.sceneDone);
    EXPECT_LT(result.frames, kMaxFrames);
    EXPECT_EQ(result.tapsAnswered, 1);
    std::vector<std::string> stages;
    for (const sim::RoadStage& stage : result.stages) {
        stages.push_back(stage.name);
    }
    const std::vector<std::string> expected = {"welcome",         "progress",         "ready",
                                               "fly-in",          "loading",          "fly-out",
                                               "bg-scene",        "bg-speak-pel",     "bg-speak-cat",
                                               "bg-play-cat",     "bg-walk-cat",      "bg-tap-pel",
                                               "bg-play-cat",     "bg-event-sparkle", "bg-speak-rabbit",
                                               "bg-walk-rabbit",  "bg-play-rabbit",   "bg-event-face-rabbit--1",
                                               "bg-speak-friend", "bg-speak-pel",     "bg-event-party",
                                               "bg-walk-friend",  "bg-play-pel",      "bg-done"};
    EXPECT_EQ(stages, expected);
    // The NPCs' sayings reached the host, the module's own through its special speech names.
    std::vector<std::string> sounds;
    for (const sim::HostModel::LoggedCall& logged : result.calls) {
        if (logged.call.method == "playSound" && !logged.call.args.empty()) {
            const std::string path = logged.call.args[0].asString();
            if (path.find("speech/") != std::string::npos) {
                sounds.push_back(path);
            }
        }
    }
    const std::vector<std::string> sayings = {"speech/pel_hello/hello.mp3", "modules/bgdemo/speech/cat_meow/meow.mp3",
                                              "modules/bgdemo/speech/rabbit_giggle/giggle.mp3",
                                              "modules/bgdemo/speech/cat_meow/meow.mp3", "speech/pel_story/story.mp3"};
    EXPECT_EQ(sounds, sayings);
    EXPECT_TRUE(result.unansweredTriples.empty()) << testing::PrintToString(result.unansweredTriples);
}

} // namespace
