/*
 * Runs the two launch roads, "first-launch" and "launch", on the sample assets under a pinned
 * clock and checks what each run recorded: the order of its stages, the calls made to the host,
 * the answers to a request and the stage pictures. options() sets up a run, sim::runRoad plays it,
 * and the RoadResult goes through stageNames and callsOf to the expectations. Tests of the later
 * launch first play "first-launch" in the same data folder, because the second road builds on what
 * the first left there.
 */
#include "engine/base/WallClock.h"
#include "net/DownLoadUtil.h"
#include "sim/roads/Road.h"
#include "support/Screenshot.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::string kAssets = std::string(PELORIN_ASSETS_DIR) + "/";
constexpr int64_t kNow = 1797955200;

struct Triple {
    std::string className;
    std::string method;
    std::string signature;
};

class LaunchRoadTest : public ::testing::Test {
protected:
    // The pinned time is static state that outlives the fixture object, so without the clear in
    // TearDown it would carry over into whatever test runs next in the process.
    void SetUp() override { engine::WallClock::setFixed(kNow, 8 * 3600); }
    void TearDown() override { engine::WallClock::clearFixed(); }

    /// A road on the sample pack with the test's own data folder; `pictures` empty draws nothing.
    sim::RoadOptions options(const std::string& pictures = std::string()) const {
        sim::RoadOptions o;
        o.content = kAssets;
        o.data = data_.slashed();
        o.pictures = pictures;
        o.maxFrames = 1200;
        return o;
    }

    static std::vector<std::string> stageNames(const sim::RoadResult& result) {
        std::vector<std::string> names;
        for (const sim::RoadStage& stage : result.stages) {
            names.push_back(stage.name);
        }
        return names;
    }

    // Counts the logged calls that match the triple. `args` is compared only when `anyArgs` is
    // false; passing a list and leaving the flag at its default counts calls with other arguments
    // too. How the host object was reached is not part of a triple, so calls through different
    // accessors count together.
    static int callsOf(const sim::RoadResult& result, const Triple& triple, const std::vector<host::Value>& args = {},
                       bool anyArgs = true) {
        return static_cast<int>(std::count_if(result.calls.begin(), result.calls.end(), [&](const auto& logged) {
            const host::Call& call = logged.call;
            return call.className == triple.className && call.method == triple.method &&
                   call.signature == triple.signature && (anyArgs || call.args == args);
        }));
    }

    // googletest builds a new fixture object for each test, so two roads in one test share this
    // folder while two tests do not.
    testing_support::TempDir data_{"road"};
};

TEST_F(LaunchRoadTest, FirstLaunchHandsOverToTheSettingsViewAndReachesSetAllReady) {
    const sim::RoadResult result = sim::runRoad("first-launch", options());
    ASSERT_TRUE(result.ready) << "after " << result.frames << " frames";
    EXPECT_EQ(stageNames(result), (std::vector<std::string>{"settings", "welcome", "progress", "ready"}));
    EXPECT_TRUE(result.unansweredTriples.empty()) << testing::PrintToString(result.unansweredTriples);

    // The first "setAllReady" opens the host's settings view, the second one is the main view being ready.
    const host::Call ready{
        "com/pelorin/main/Pelorin", "setAllReady", "()V", {}, host::Accessor{"help", "()Ljava/lang/Object;"}};
    // Compares whole calls rather than using callsOf, since a triple has no place for the
    // accessor.
    EXPECT_EQ(std::count_if(result.calls.begin(), result.calls.end(),
                            [&](const auto& logged) { return logged.call == ready; }),
              2);
    const std::vector<Triple> expected = {
        {"com/pelorin/main/BaseApplication", "getSdcardPath", "()Ljava/lang/String;"},
        {"com/pelorin/main/Pelorin", "versionName", "()Ljava/lang/String;"},
        {"com/pelorin/main/util/JavaUtil", "getUserId", "()J"},
        {"com/pelorin/main/util/JavaUtil", "getDeviceId", "()Ljava/lang/String;"},
        {"com/pelorin/main/util/JavaUtil", "getAndroidId", "()Ljava/lang/String;"},
    };
    // One call or more is enough, and the order is not checked: the road may read these values
    // repeatedly.
    for (const Triple& triple : expected) {
        EXPECT_GE(callsOf(result, triple), 1) << triple.className << " " << triple.method;
    }
    const std::string greeting = "vora/audio/zov001/zov001.mp3";
    // The false makes the arguments count, so playing another sound neither satisfies nor upsets
    // this check. The same path is expected in both arguments.
    EXPECT_EQ(callsOf(result,
                      {"com/pelorin/main/util/SoundUtil", "playSound", "(Ljava/lang/String;Ljava/lang/String;)V"},
                      {host::Value(greeting), host::Value(greeting)}, false),
              1);
}

TEST_F(LaunchRoadTest, LaterLaunchWelcomesThenFliesTheMascotInAndOut) {
    ASSERT_TRUE(sim::runRoad("first-launch", options()).ready);
    const sim::RoadResult result = sim::runRoad("launch", options());
    ASSERT_TRUE(result.ready) << "after " << result.frames << " frames";
    // The whole list is compared, so a "settings" stage on this second launch would fail the test,
    // as would a missing second "ready".
    EXPECT_EQ(stageNames(result),
              (std::vector<std::string>{"welcome", "progress", "ready", "fly-in", "loading", "fly-out", "ready"}));
    EXPECT_TRUE(result.unansweredTriples.empty()) << testing::PrintToString(result.unansweredTriples);
    EXPECT_EQ(callsOf(result, {"com/pelorin/main/Pelorin", "setAllReady", "()V"}), 2);
}

// What the request queue hands to a request's callback for each way the modelled server answers (the queue retries
// one "error" and gives up after 10 s).
TEST_F(LaunchRoadTest, RequestsAreAnsweredAsTheServerModeSays) {
    // `sends` tells apart the modes that end in the same text: Error reaches the callback after
    // two sends, the first and its retry, while Never and Late hand over "error" from the time-out
    // after a single send.
    struct Case {
        sim::RequestMode mode;
        std::string answer;
        int sends;
    };
    const std::vector<Case> cases = {
        {sim::RequestMode::Server, R"({"result":{}})", 1},
        {sim::RequestMode::Error, "error", 2},
        {sim::RequestMode::Garbage, "<html>502 Bad Gateway", 1},
        {sim::RequestMode::Never, "error", 1},
        {sim::RequestMode::Late, "error", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sim::requestModeName(c.mode));
        sim::RoadOptions o = options();
        o.requests = c.mode;
        // The request goes out while the settings view is up, long enough for the queue's time-out.
        o.settingsSeconds = 15.0f;
        // Fresh for each mode, so an answer from the previous case cannot pass for this one. The
        // callback writes here by reference, and a further call would replace the text.
        std::optional<std::string> answer;
        int sentAt = -1;
        const sim::RoadResult result = sim::runRoad("first-launch", o, [&](const sim::RoadFrame& frame) {
            // The observer runs again on later frames of the same stage; sentAt lets the request
            // out once. If no "settings" stage came up, nothing would be sent and the has_value
            // check below would fail.
            if (frame.stage == "settings" && sentAt < 0) {
                sentAt = frame.frame;
                DataInfo request;
                request.type = DataInfo::kTypeCommand;
                request.code = 2001;
                request.key = "operatedata";
                request.callback = [&answer](const DataInfo&, const std::string& text) { answer = text; };
                DownLoadUtil::getInstance()->setRequestDataAndBegin(request);
            }
        });
        ASSERT_TRUE(result.ready);
        ASSERT_TRUE(answer.has_value()) << "no answer reached the callback";
        EXPECT_EQ(*answer, c.answer);
        // Counts sendRequestCommand over the entire run, whatever its arguments, so another
        // request sent that way during the road would change the number too.
        EXPECT_EQ(callsOf(result, {"com/pelorin/main/util/JavaUtil", "sendRequestCommand",
                                   "(ILjava/lang/String;Ljava/lang/String;)V"}),
                  c.sends);
    }
}

// The pictures of the README: the welcome, the progress at 100 % and the mascot's fly-out.
TEST_F(LaunchRoadTest, StagePicturesMatchTheirReferences) {
    testing_support::TempDir pictures{"road-pictures"};
    const sim::RoadResult first = sim::runRoad("first-launch", options(pictures.slashed()));
    ASSERT_TRUE(first.ready);
    // An empty picture on the first stage stands for a machine that cannot draw. The check comes
    // after the readiness assertion, so a broken road fails instead of being skipped.
    if (first.stages.empty() || first.stages.front().image.isEmpty()) {
        GTEST_SKIP() << "no EGL display or GLES2 context on this machine: the road draws nothing";
    }
    const sim::RoadResult later = sim::runRoad("launch", options(pictures.slashed()));
    ASSERT_TRUE(later.ready);
    // Returns the first stage of that name, so the second "ready" of the launch road cannot be
    // fetched this way. An unknown name gives an empty image, which then goes to the comparison.
    auto image = [](const sim::RoadResult& result, const std::string& stage) {
        for (const sim::RoadStage& s : result.stages) {
            if (s.name == stage) {
                return s.image;
            }
        }
        return engine::Image();
    };
    EXPECT_TRUE(testing_support::matchesGolden(image(first, "welcome"), "road_first_launch_welcome"));
    EXPECT_TRUE(testing_support::matchesGolden(image(first, "progress"), "road_first_launch_progress"));
    EXPECT_TRUE(testing_support::matchesGolden(image(later, "fly-out"), "road_launch_fly_out"));
}

} // namespace
