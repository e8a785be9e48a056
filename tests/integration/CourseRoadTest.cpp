#include "engine/base/WallClock.h"
#include "sim/roads/Road.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::string kAssets = std::string(PELORIN_ASSETS_DIR) + "/";
constexpr int64_t kNow = 1797955200;
constexpr int kMaxFrames = 1200;

const std::string kJavaUtil = "com/pelorin/main/util/JavaUtil";
const std::string kPathRequest = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";

class CourseRoadTest : public ::testing::Test {
protected:
    void SetUp() override { engine::WallClock::setFixed(kNow, 8 * 3600); }
    void TearDown() override { engine::WallClock::clearFixed(); }

    sim::RoadOptions options() const {
        sim::RoadOptions o;
        o.content = kAssets;
        o.data = data_.slashed();
        o.maxFrames = kMaxFrames;
        return o;
    }

    static std::vector<std::string> stageNames(const sim::RoadResult& result) {
        std::vector<std::string> names;
        for (const sim::RoadStage& stage : result.stages) {
            names.push_back(stage.name);
        }
        return names;
    }

    /// The course calls of the road, in order: each as "class method signature", a path request with its path;
    /// of the downloads only the channel package's.
    static std::vector<std::string> courseCalls(const sim::RoadResult& result) {
        const std::vector<std::string> methods = {"nativeReqCommand",       "startDownloadFile",
                                                  "getChannelLineFilePath", "getChannelTaskFilePath",
                                                  "getTaskuniturlPath",     "sendRequestCommand"};
        std::vector<std::string> calls;
        for (const sim::HostModel::LoggedCall& logged : result.calls) {
            const host::Call& call = logged.call;
            if (call.className != kJavaUtil ||
                std::find(methods.begin(), methods.end(), call.method) == methods.end()) {
                continue;
            }
            // Covers come and go with what the screens show; the entry's own download is the channel package.
            if (call.method == "startDownloadFile" && (call.args.size() < 4 || call.args[3].asString() != kPackageKey)) {
                continue;
            }
            std::string line = call.className + " " + call.method + " " + call.signature;
            if (call.method == "nativeReqCommand" && !call.args.empty()) {
                line += " " + call.args[0].asString();
            }
            calls.push_back(line);
        }
        return calls;
    }

    static constexpr const char* kPackageKey = "channeluisource";

    testing_support::TempDir data_{"course-road"};
};

TEST_F(CourseRoadTest, OpensThePlatformListsTheChannelsAndEntersChannelTwelve) {
    const sim::RoadResult result = sim::runRoad("course", options());
    ASSERT_TRUE(result.ready) << "after " << result.frames << " frames";
    EXPECT_TRUE(result.lineShown);
    EXPECT_LT(result.frames, kMaxFrames);
    EXPECT_EQ(result.lessons, 30);
    EXPECT_EQ(stageNames(result),
              (std::vector<std::string>{"welcome", "progress", "ready", "platform", "channel-list", "transfer",
                                        "channel"}));
    EXPECT_TRUE(result.unansweredTriples.empty()) << testing::PrintToString(result.unansweredTriples);

    // The transfer screen asks for the operate state; the tap's entry reads the host's course documents before it
    // fetches the package it lacks, then the progress.
    const std::vector<std::string> expected = {
        kJavaUtil + " nativeReqCommand " + kPathRequest + " channel/list",
        kJavaUtil + " nativeReqCommand " + kPathRequest + " peltvapp/apprec",
        kJavaUtil + " getTaskuniturlPath ()Ljava/lang/String;",
        kJavaUtil + " getChannelTaskFilePath (I)Ljava/lang/String;",
        kJavaUtil + " getChannelLineFilePath (I)Ljava/lang/String;",
        kJavaUtil + " startDownloadFile (Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
        kJavaUtil + " nativeReqCommand " + kPathRequest + " task/getusertaskinfo",
    };
    EXPECT_EQ(courseCalls(result), expected);
}

// The package stays in the download folder: a second visit fetches only the list and the progress.
TEST_F(CourseRoadTest, SecondVisitFindsThePackageDownloaded) {
    ASSERT_TRUE(sim::runRoad("course", options()).lineShown);
    const sim::RoadResult result = sim::runRoad("course", options());
    ASSERT_TRUE(result.lineShown) << "after " << result.frames << " frames";
    EXPECT_EQ(result.lessons, 30);
    const std::vector<std::string> expected = {
        kJavaUtil + " nativeReqCommand " + kPathRequest + " channel/list",
        kJavaUtil + " nativeReqCommand " + kPathRequest + " peltvapp/apprec",
        kJavaUtil + " getTaskuniturlPath ()Ljava/lang/String;",
        kJavaUtil + " getChannelTaskFilePath (I)Ljava/lang/String;",
        kJavaUtil + " getChannelLineFilePath (I)Ljava/lang/String;",
        kJavaUtil + " nativeReqCommand " + kPathRequest + " task/getusertaskinfo",
    };
    EXPECT_EQ(courseCalls(result), expected);
}

// Without the channel list the scene asks for the one channel it is told to enter and enters it with that answer.
TEST_F(CourseRoadTest, ChannelListErrorStillEndsTheRoad) {
    const sim::RoadResult result = sim::runRoad("course", options(), [](const sim::RoadFrame& frame) {
        frame.host.setRequestMode("channel/list", sim::RequestMode::Error);
    });
    ASSERT_TRUE(result.ready) << "after " << result.frames << " frames";
    EXPECT_LE(result.frames, kMaxFrames);
    const std::vector<std::string> stages = stageNames(result);
    ASSERT_GE(stages.size(), 5u) << testing::PrintToString(stages);
    EXPECT_EQ(stages[3], "platform");
    EXPECT_EQ(stages[4], "channel-list");
    // The queue sends a failed request once more before it hands "error" on; with no channel button to tap, the
    // host's signal names the channel.
    const std::vector<std::string> calls = courseCalls(result);
    const std::vector<std::string> expected = {
        kJavaUtil + " nativeReqCommand " + kPathRequest + " channel/list",
        kJavaUtil + " nativeReqCommand " + kPathRequest + " channel/list",
        kJavaUtil + " nativeReqCommand " + kPathRequest + " peltvapp/apprec",
        kJavaUtil + " nativeReqCommand " + kPathRequest + " channel/oneinfo",
    };
    ASSERT_GE(calls.size(), expected.size()) << testing::PrintToString(calls);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 4), expected);
    EXPECT_TRUE(result.lineShown) << "the entry does not hang under the loading animation";
    EXPECT_EQ(result.lessons, 30);
}

} // namespace
