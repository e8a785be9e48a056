// The course data model's server requests through the queue and its handling of every answer.

#include "LineDataFixture.h"

#include "support/HeadlessDirector.h"

#include <functional>
#include <map>

namespace coursetest {
namespace {

using host::Call;
using host::Value;

// Host class of the loading animation and the lesson start; the server requests and downloads go
// to kJavaUtil. The accessor differs too (`help` here, `getInstance` there), so an expected call
// needs the helper below that matches its class.
constexpr const char* kPelorin = "com/pelorin/main/Pelorin";
const host::Accessor kUtilObject{"getInstance", "()Ljava/lang/Object;"};
const host::Accessor kPelorinObject{"help", "()Ljava/lang/Object;"};
// JNI signature for requests named by a number: the code, the parameter JSON, then the answer key,
// as in {2001, {"channelId":"5","courseId":"502"}, "courseTipInfo"}.
constexpr const char* kCommandSig = "(ILjava/lang/String;Ljava/lang/String;)V";
// Same three parts as a command, but the request is named by a server path such as "channel/list"
// instead of a number.
constexpr const char* kPathSig = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
// Four strings in this order: source URL, the text "menuinfo", local target path, answer key. The
// cover test reads the target path back as argument 2.
constexpr const char* kDownloadSig = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
constexpr const char* kLoadingSig = "(I)V";
// Argument order: template id, first item id, place, course id, lesson id, completion flag, raw
// details text. lesson502() gives 32, 11, 2, 502, 9502, 0 and then the details.
constexpr const char* kPlantingSig = "(IIIIIILjava/lang/String;)V";

Call utilCall(const char* method, const char* signature, std::vector<Value> args) {
    return Call{kJavaUtil, method, signature, std::move(args), kUtilObject};
}

Call pelorinCall(const char* method, const char* signature, std::vector<Value> args) {
    return Call{kPelorin, method, signature, std::move(args), kPelorinObject};
}

/// Records the messages the course scene is sent.
class RecordingCourseScene : public SceneHooks::CourseScene {
public:
    // Stores the name before it runs the hook, so a hook sees its own message in the list. The
    // hook runs while the model is still handling the answer, which lets a test look at state that
    // is reset right afterwards.
    void updateMsg(const std::string& name) override {
        messages.push_back(name);
        if (onMessage) {
            onMessage(name);
        }
    }
    void reload(int32_t) override {}

    std::vector<std::string> messages;
    std::function<void(const std::string&)> onMessage;
};

// Puts a course data model between a recording host and a recording scene. A request goes through
// the DownLoadUtil queue to the host, where requestCalls() finds it; answer() hands the reply back
// to the queue, whose callback changes the model, and the effects show in the scene's messages,
// the scene link's counters and the log. Tests that call downLoadCallBack directly with a record
// of their own bypass the queue and its resend.
class LineDataRequestsTest : public LineDataFixture {
protected:
    // The base set-up has to come first: it resets SceneHooks and destroys the model, so a scene
    // registered before it would be gone again.
    void SetUp() override {
        LineDataFixture::SetUp();
        host_.answer(kJavaUtil, "sendRequestCommand", kCommandSig, Value::voidResult());
        host_.answer(kJavaUtil, "nativeReqCommand", kPathSig, Value::voidResult());
        host_.answer(kJavaUtil, "startDownloadFile", kDownloadSig, Value::voidResult());
        host_.answer(kPelorin, "showLoadingAnimation", kLoadingSig, Value::voidResult());
        host_.answer(kPelorin, "startBunchPlanting", kPlantingSig, Value::voidResult());
        // Ends in a slash because the tests append file names to it directly.
        downloadFolder_ = writablePath() + "download/";
        std::filesystem::create_directories(downloadFolder_);
        setDownloadFolder(downloadFolder_);
        SceneHooks::setCourseScene(&scene_);
        LineData::SceneLink link;
        // Names the holder of the link; TearDown passes the same pointer to clearSceneLink to take
        // the link back.
        link.owner = this;
        link.gotoChannel = [this] { ++gotoCurrentCalls_; };
        link.gotoChannelById = [this](int32_t id) { gotoByIdCalls_.push_back(id); };
        // Reads the member at the time of the call, so a test can change shownTag_ after set-up
        // and the next answer sees the new tag.
        link.getCurShowLayerTag = [this] { return shownTag_; };
        LineData::setSceneLink(std::move(link));
        data(); // made before the calls are watched: making it asks the host for the user
        host_.clearCalls();
    }

    // The link's functions capture this fixture, so the link is taken back while the fixture's
    // members still exist and before the base class destroys the model.
    void TearDown() override {
        LineData::clearSceneLink(this);
        LineDataFixture::TearDown();
    }

    // Clears the folder Utils holds as well as changing the host's answer, so that a folder
    // learned earlier in the test cannot outlive the switch.
    void setDownloadFolder(const std::string& folder) {
        Utils::GetInstance()->downloadDir.clear();
        host_.answer(kJavaUtil, "getDownloadDirectory", "()Ljava/lang/String;", Value(folder));
    }

    /// The host answers the request in flight.
    void answer(const std::string& key, const std::string& text) { DownLoadUtil::msgBack(key, text); }

    /// The request calls sent to the host, oldest first.
    std::vector<Call> requestCalls() const {
        // Filters by method name because the host also records other calls, such as the loading
        // animation and the question for the download folder; counting those would spoil the
        // checks that one request makes one call.
        std::vector<Call> calls;
        for (const Call& call : host_.calls()) {
            if (call.method == "sendRequestCommand" || call.method == "nativeReqCommand" ||
                call.method == "startDownloadFile") {
                calls.push_back(call);
            }
        }
        return calls;
    }

    // The animation's arguments in call order: 1 shows it, 0 hides it. An empty list means the
    // model left the animation alone.
    std::vector<int32_t> loadingCalls() const {
        std::vector<int32_t> shows;
        for (const Call& call : host_.callsTo("showLoadingAnimation")) {
            shows.push_back(call.args.at(0).asInt());
        }
        return shows;
    }

    /// A lesson of channel 5 with template 32 (items 11 and 12) at place 2, item 11 done.
    LineCourseItem lesson502() const {
        LineCourseItem lesson;
        lesson.channelId = 5;
        lesson.courseId = 502;
        lesson.lessonId = 9502;
        lesson.tasks.id = 32;
        lesson.tasks.taskIds = {11, 12};
        lesson.tasks.position = 2;
        // Item 12 is missing here, so the lesson counts as unfinished and starts with flag 0; a
        // test that wants a finished lesson adds an entry for 12.
        lesson.tasks.completed = {{11, 2}};
        return lesson;
    }

    // The log keeps growing during a test, so callers take this count before and after a step and
    // compare the difference.
    size_t linesAtOrAbove(engine::LogLevel level) const { return log().lines(level).size(); }

    testing_support::HeadlessDirector director_;
    RecordingCourseScene scene_;
    // What the model is told about the layer on screen. With 100, the transfer screen, an answer
    // leaves the loading animation running; with 0 or 101 it hides it.
    int shownTag_ = 0;
    // Counts entries into the current channel, which the model asks for without an id when task
    // progress ends a wait. Entries after a finished package name their channel and land in
    // gotoByIdCalls_ instead.
    int gotoCurrentCalls_ = 0;
    std::vector<int32_t> gotoByIdCalls_;
    std::string downloadFolder_;
};

// --- requests -------------------------------------------------------------------------------------------------

struct RequestCase {
    const char* name;
    std::function<void(LineData*)> issue;
    Call expectedCall;
    PriorityLevel priority;
    // Goes with the host method used: 5 for nativeReqCommand, 4 for sendRequestCommand, 1 for
    // startDownloadFile.
    int32_t type;
    // 0 when the request belongs to no channel, as with the channel list. The coin request records
    // the current channel, 5, although its parameter text is empty.
    int32_t channelId;
    int32_t courseId;
};

TEST_F(LineDataRequestsTest, EveryRequestGoesToTheHostWithItsKeyPathOrCodeAndParameters) {
    // The coin and head teacher requests take no channel argument and use the session's current
    // channel, so it must be set before they are issued.
    enterChannel(5);
    const std::string cover = downloadFolder_ + "501.png";
    const std::vector<RequestCase> cases = {
        {"channel list", [](LineData* d) { d->requestChannelList(); },
         utilCall("nativeReqCommand", kPathSig, {"channel/list", "", "channellist"}), 11, 5, 0, 0},
        {"operate state", [](LineData* d) { d->requestOperateState(); },
         utilCall("nativeReqCommand", kPathSig, {"peltvapp/apprec", "", "operatedata"}), 10, 5, 0, 0},
        {"one channel", [](LineData* d) { d->requestOneChannelInfo(9, 11); },
         utilCall("nativeReqCommand", kPathSig, {"channel/oneinfo", R"({"channelId":"9"})", "getonechannelinfo"}), 11,
         5, 9, 0},
        {"one channel at the caller's priority", [](LineData* d) { d->requestOneChannelInfo(12, 3); },
         utilCall("nativeReqCommand", kPathSig, {"channel/oneinfo", R"({"channelId":"12"})", "getonechannelinfo"}), 3,
         5, 12, 0},
        {"task progress", [](LineData* d) { d->requestTaskProgress(5, 31); },
         utilCall("nativeReqCommand", kPathSig,
                  {"task/getusertaskinfo", R"({"channelId":"5","tasktemplateid":"31"})", "taskprogress"}),
         11, 5, 5, 0},
        {"course details", [](LineData* d) { EXPECT_TRUE(d->requestCourseDetails(5, 502)); },
         utilCall("sendRequestCommand", kCommandSig, {2001, R"({"channelId":"5","courseId":"502"})", "courseTipInfo"}),
         10, 4, 5, 502},
        {"coins and experience", [](LineData* d) { d->requestCoinExp("getcoinexp"); },
         utilCall("sendRequestCommand", kCommandSig, {2003, "", "getcoinexp"}), 10, 4, 5, 0},
        {"head teacher of the current channel", [](LineData* d) { d->requestBanzhurenInfo(); },
         utilCall("sendRequestCommand", kCommandSig, {2007, R"({"channelId":"5"})", "banzhureninfo"}), 10, 4, 5, 0},
        {"file download",
         [&](LineData* d) { d->startDownLoadFile("http://cdn.example/c/501.png", cover, "coverDownloadok", 4, 5); },
         utilCall("startDownloadFile", kDownloadSig,
                  {"http://cdn.example/c/501.png", "menuinfo", cover, "coverDownloadok"}),
         4, 1, 5, 0},
    };
    for (const RequestCase& c : cases) {
        // The answers never come in this test, so the previous case's request would still be
        // queued and the checks for exactly one call and one record would fail.
        DownLoadUtil::getInstance()->clearQueue();
        host_.clearCalls();
        c.issue(data());
        const std::vector<Call> calls = requestCalls();
        ASSERT_EQ(calls.size(), 1u) << c.name;
        EXPECT_EQ(calls[0], c.expectedCall) << c.name << ": " << calls[0].describe();
        const std::vector<DataInfo> queued = DownLoadUtil::getInstance()->getDownLoadQueue();
        ASSERT_EQ(queued.size(), 1u) << c.name;
        EXPECT_EQ(queued[0].priority, c.priority) << c.name;
        EXPECT_EQ(queued[0].type, c.type) << c.name;
        EXPECT_EQ(queued[0].channelId, c.channelId) << c.name;
        EXPECT_EQ(queued[0].courseId, c.courseId) << c.name;
        // The queue sends a request once more after "error" before it passes the failure on, which
        // is why tests that go through the queue give that answer twice.
        EXPECT_EQ(queued[0].retries, 1) << c.name;
        EXPECT_TRUE(queued[0].callback) << c.name;
        const std::string logged = "RequestDataAndBegin key=" + queued[0].key + ", type=" + std::to_string(c.type);
        EXPECT_TRUE(log().contains(logged, engine::LogLevel::Info)) << c.name << "\n" << log().text();
    }
}

TEST_F(LineDataRequestsTest, ParameterTextWritesEveryValueAsAStringInKeyOrder) {
    // No parameters give an empty text, not "{}". The third case lists tasktemplateid first, yet
    // channelId comes out first because std::map sorts its keys. The last one checks that quotes
    // and a trailing backslash are escaped.
    const std::vector<std::pair<std::map<std::string, std::string>, std::string>> cases = {
        {{}, ""},
        {{{"channelId", "12"}}, R"({"channelId":"12"})"},
        {{{"tasktemplateid", "31"}, {"channelId", "5"}}, R"({"channelId":"5","tasktemplateid":"31"})"},
        {{{"name", "say \"hi\"\\"}}, R"({"name":"say \"hi\"\\"})"},
    };
    for (const auto& [params, expected] : cases) {
        EXPECT_EQ(LineData::getJsonString(params), expected);
    }
}

TEST_F(LineDataRequestsTest, TwoDetailsRequestsForOneLessonSendOneOnceTheFirstIsAnswered) {
    const std::string details = readFile(fixturePath("answer_coursedetails_502.json"));
    EXPECT_TRUE(data()->requestCourseDetails(5, 502));
    answer("courseTipInfo", details);
    EXPECT_EQ(data()->getCourseDetails(5, 502), details);

    // The first answer stored the details of lesson 502, so the request is turned down: it returns
    // false, makes no host call and leaves nothing in the queue.
    EXPECT_FALSE(data()->requestCourseDetails(5, 502));
    EXPECT_EQ(requestCalls().size(), 1u);
    EXPECT_TRUE(DownLoadUtil::getInstance()->getDownLoadQueue().empty());
    EXPECT_TRUE(data()->requestCourseDetails(5, 503)) << "another lesson is asked for";
    EXPECT_EQ(requestCalls().size(), 2u);
}

// --- lesson start ---------------------------------------------------------------------------------------------

TEST_F(LineDataRequestsTest, ALessonWithStoredDetailsStartsThroughTheHostAtOnce) {
    enterChannel(5);
    // Details are stored under channel id, underscore, course id. With this entry present
    // startCourse needs no request and no wait.
    data()->courseDetailsText["5_502"] = "{\"room\":\"live-502\"}";
    data()->startCourse(lesson502());

    const std::vector<Call> calls = host_.calls();
    // Exactly two calls in a fixed order: the loading animation is hidden first, then the lesson
    // starts. A request for details here would make it three.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], pelorinCall("showLoadingAnimation", kLoadingSig, {0}));
    EXPECT_EQ(calls[1],
              pelorinCall("startBunchPlanting", kPlantingSig, {32, 11, 2, 502, 9502, 0, "{\"room\":\"live-502\"}"}));
    EXPECT_EQ(data()->curCourse.courseId, 502);
    EXPECT_FALSE(data()->waitToLive);
    for (const char* step : {"startcourse 6", "startcourse 7", "startcourse 8"}) {
        EXPECT_TRUE(log().contains(step, engine::LogLevel::Info)) << step;
    }
}

TEST_F(LineDataRequestsTest, StartingALessonReportsCompletionAndAnEmptyTemplate) {
    enterChannel(5);
    data()->courseDetailsText["5_502"] = "{}";
    LineCourseItem complete = lesson502();
    // Both items of the template are now done, so the completion flag turns from 0 to 1. The item
    // passed stays 11, the first of the template, whether or not it is done.
    complete.tasks.completed = {{11, 2}, {12, 2}};
    LineCourseItem noItems = lesson502();
    // With no items, a plain check that every item is done would hold trivially; the expected
    // start therefore pins item 0 and flag 0.
    noItems.tasks.taskIds.clear();
    data()->startCourse(complete);
    data()->startCourse(noItems);
    const std::vector<Call> starts = host_.callsTo("startBunchPlanting");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].args, (std::vector<Value>{32, 11, 2, 502, 9502, 1, "{}"}));
    EXPECT_EQ(starts[1].args, (std::vector<Value>{32, 0, 2, 502, 9502, 0, "{}"})) << "no item: 0, never complete";
}

TEST_F(LineDataRequestsTest, ALessonTappedBeforeItsDetailsStartsWhenTheyArrive) {
    enterChannel(5);
    shownTag_ = 101;
    ASSERT_TRUE(data()->requestCourseDetails(5, 502));
    // The details are asked for but not there yet, so the tap only shows the loading animation and
    // sets waitToLive. The lesson is remembered, and the answer below starts it without a second
    // tap.
    data()->startCourse(lesson502());
    EXPECT_TRUE(data()->waitToLive);
    EXPECT_EQ(loadingCalls(), std::vector<int32_t>{1});
    EXPECT_TRUE(host_.callsTo("startBunchPlanting").empty());

    const std::string details = readFile(fixturePath("answer_coursedetails_502.json"));
    answer("courseTipInfo", details);
    EXPECT_FALSE(data()->waitToLive);
    const std::vector<Call> starts = host_.callsTo("startBunchPlanting");
    ASSERT_EQ(starts.size(), 1u);
    // The details reach the host exactly as the server sent them, byte for byte, not rewritten
    // from parsed JSON.
    EXPECT_EQ(starts[0].args, (std::vector<Value>{32, 11, 2, 502, 9502, 0, details}));
    EXPECT_TRUE(log().contains("hadplaycontent KEY_COURSE_TIP_INFO data back= " + details, engine::LogLevel::Info));
}

TEST_F(LineDataRequestsTest, AnUnusableDetailsAnswerIsNotKeptAndRaisesTheErrorMessage) {
    // Besides the failure word and text that is not JSON, the list has "[1,2]" and "42", which are
    // valid JSON but not objects, and an object cut off in the middle. All of them count as
    // unusable.
    const std::vector<std::string> answers = {"error", "", "<html>busy</html>", "[1,2]", "42", "{\"result\":"};
    for (const std::string& text : answers) {
        data()->courseDetailsText.clear();
        // Set by hand to stand for a tapped lesson that waits for its details, without going
        // through startCourse.
        data()->waitToLive = true;
        scene_.messages.clear();
        const size_t before = linesAtOrAbove(engine::LogLevel::Warning);
        ASSERT_TRUE(data()->requestCourseDetails(5, 502));
        answer("courseTipInfo", text);
        if (text == "error") {
            answer("courseTipInfo", text); // the queue sends it once more first
        }
        EXPECT_EQ(scene_.messages, std::vector<std::string>{"get_course_info_error"}) << text;
        EXPECT_TRUE(data()->courseDetailsText.empty()) << text;
        EXPECT_TRUE(host_.callsTo("startBunchPlanting").empty()) << text;
        // One warning for each failed request, even for "error", which is answered twice: the
        // first failure only leads to the resend.
        EXPECT_EQ(linesAtOrAbove(engine::LogLevel::Warning) - before, 1u) << text << "\n" << log().text();
        EXPECT_TRUE(data()->requestCourseDetails(5, 502)) << text << ": asked again on the next tap";
        // The request just made stays unanswered; left in the queue, it would come before the one
        // the next round sends and answers.
        DownLoadUtil::getInstance()->clearQueue();
    }
}

// --- answers --------------------------------------------------------------------------------------------------

TEST_F(LineDataRequestsTest, APendingOneChannelAnswerEntersOnceThenAnswersAreAnnounced) {
    const std::string nine = readFile(fixturePath("answer_oneinfo_channel9.json"));
    data()->pendingChannelId = 9;
    data()->clickChannel = true;
    // Starts at -1, which no assertion below accepts, so a hook that never ran cannot pass for a
    // pending id of 0 or 9.
    int32_t pendingSeen = -1;
    scene_.onMessage = [&](const std::string&) { pendingSeen = data()->pendingChannelId; };

    data()->requestOneChannelInfo(9, 11);
    // The answer matches the pending id, so the scene gets an entry message instead of the plain
    // announcement. clickChannel picks which: true gives "gotoChannel_clickchannel", false gives
    // "gotoChannel_noclick".
    answer("getonechannelinfo", nine);
    EXPECT_EQ(scene_.messages, std::vector<std::string>{"gotoChannel_clickchannel"});
    EXPECT_EQ(pendingSeen, 9) << "the scene reads the pending id while it handles the message";
    EXPECT_EQ(data()->pendingChannelId, 0);
    EXPECT_FALSE(data()->clickChannel);
    EXPECT_EQ(data()->requestRunTimes.at("getOneChannel_9"), kNow);
    EXPECT_EQ(data()->channelInfos.at("9").tasktemplateid, 91);

    // Nothing is pending now, so the same answer is only announced under its own key and does not
    // enter the channel again.
    data()->requestOneChannelInfo(9, 11);
    answer("getonechannelinfo", nine);
    EXPECT_EQ(scene_.messages, (std::vector<std::string>{"gotoChannel_clickchannel", "getonechannelinfo"}));
}

TEST_F(LineDataRequestsTest, AOneChannelAnswerForAnotherChannelLeavesThePendingEntry) {
    data()->pendingChannelId = 9;
    data()->requestOneChannelInfo(4, 11);
    // While channel 9 is awaited, an answer for channel 4 is neither an entry nor announced. The
    // model still takes it in and records the time of the request.
    answer("getonechannelinfo", R"({"result":{"channelId":4}})");
    EXPECT_TRUE(scene_.messages.empty());
    EXPECT_EQ(data()->pendingChannelId, 9);
    EXPECT_EQ(data()->requestRunTimes.count("getOneChannel_4"), 1u);

    data()->requestOneChannelInfo(9, 11);
    answer("getonechannelinfo", "error");
    answer("getonechannelinfo", "error");
    // clickChannel was never set here, hence the "noclick" form. The error stands for channel 9
    // itself, so the scene is released instead of waiting for an answer that will not come.
    EXPECT_EQ(scene_.messages, std::vector<std::string>{"gotoChannel_noclick"}) << "an error answer ends the wait";
    EXPECT_EQ(data()->pendingChannelId, 0);
}

TEST_F(LineDataRequestsTest, AFailedTaskProgressEndsTheWaitButIsAskedForAgainNextTime) {
    for (const char* broken : {"error", "[]", "garbage{"}) {
        SCOPED_TRACE(broken);
        data()->setWaitGotoChannel(true);
        // The counter runs on through all the broken answers, so each round compares against its
        // own start.
        const int entries = gotoCurrentCalls_;
        data()->requestTaskProgress(5, 31);
        answer("taskprogress", broken);
        if (std::string(broken) == "error") {
            answer("taskprogress", broken); // the one resend
        }
        EXPECT_FALSE(data()->waitGotoChannel);
        EXPECT_EQ(gotoCurrentCalls_, entries + 1) << "the entry goes on without it";
        // The mark is the request name followed by the channel id. It is set only by a usable
        // answer; setting it on failure would keep the channel without progress on later entries.
        EXPECT_FALSE(data()->isRequestHadRun("taskprogress5")) << "not fetched, so the next entry asks again";
    }
    data()->requestTaskProgress(5, 31);
    answer("taskprogress", readFile(fixturePath("progress_channel5.json")));
    EXPECT_TRUE(data()->isRequestHadRun("taskprogress5"));
}

TEST_F(LineDataRequestsTest, TaskProgressReplacesAnotherChannelsAndFinishesTheWaitingEntry) {
    data()->requestTaskProgress(5, 31);
    answer("taskprogress", readFile(fixturePath("progress_channel5.json")));
    ASSERT_EQ(data()->taskProgress.count("5"), 1u);
    // Nobody was waiting, so the first answer is only stored. Entering a channel needs
    // setWaitGotoChannel(true) beforehand.
    EXPECT_EQ(gotoCurrentCalls_, 0);

    data()->setWaitGotoChannel(true);
    data()->curCourse = lesson502();
    data()->requestTaskProgress(3, 21);
    answer("taskprogress", readFile(fixturePath("answer_progress_channel3.json")));
    // The model holds the progress of one channel at a time: storing channel 3 drops channel 5.
    EXPECT_EQ(data()->taskProgress.count("5"), 0u);
    ASSERT_EQ(data()->taskProgress.count("3"), 1u);
    EXPECT_EQ(data()->taskProgress.at("3").size(), 2u);
    EXPECT_EQ(data()->requestRunTimes.at("taskprogress3"), kNow);
    // The mark of channel 5 survives although its progress was just dropped, so isRequestHadRun
    // says that a request succeeded, not that its data is still held.
    EXPECT_TRUE(data()->isRequestHadRun("taskprogress5"));
    EXPECT_EQ(data()->curCourse.courseId, 0) << "back to a default lesson";
    EXPECT_FALSE(data()->waitGotoChannel);
    EXPECT_EQ(gotoCurrentCalls_, 1);
    EXPECT_TRUE(scene_.messages.empty()) << "no rewards pending";
    EXPECT_TRUE(std::filesystem::exists(writablePath() + "live_user_info.data")) << "the user store is saved";
}

struct FocusCase {
    // Taken from the session state's lessonRewardPending. It also decides whether the scene hears
    // of the progress: "taskprogress" is sent only when it is true.
    bool rewardsPending;
    // Whether the finished lesson was the current one before the answer. Only together with
    // pending rewards does it hold the focus on lesson 1; otherwise the focus moves to lesson 2.
    bool finishedWasCurrent;
    int32_t expectedCurrent;
    std::vector<std::string> messages;
};

TEST_F(LineDataRequestsTest, TaskProgressWithRewardsPendingKeepsTheFinishedLessonInFocus) {
    const std::vector<FocusCase> cases = {
        {true, true, 1, {"taskprogress"}},
        {true, false, 2, {"taskprogress"}},
        {false, false, 2, {}},
    };
    for (const FocusCase& c : cases) {
        // Each case needs a new model, since the progress and the current lesson of the case
        // before would otherwise carry over. The scene link is set through a static function and
        // is not set again here.
        LineData::destoryLineData();
        scene_.messages.clear();
        ASSERT_EQ(data()->ansyicChannelTaskContent(5,
                                                   R"({"result":{"info":[)"
                                                   R"({"id":31,"tasklist":"11|12"},{"id":32,"tasklist":"11|12"},)"
                                                   R"({"id":33,"tasklist":"11|12"},{"id":34,"tasklist":"11|12"}]}})"),
                  CourseCode::kOk);
        ASSERT_EQ(data()->ansyicLineData(5, R"({"result":{"info":{"channel_id":5,"course":[)"
                                            R"({"course_id":1},{"course_id":2},{"course_id":3},{"course_id":4}]}}})"),
                  CourseCode::kOk);
        pelStaticData::shareData()->lessonRewardPending = c.rewardsPending;
        data()->curCourse = data()->getChannelCourse(5).courses.at(0);
        data()->curCourse.isCurrent = c.finishedWasCurrent;
        data()->requestTaskProgress(5, 31);
        // Finishes items 11 and 12, and with them lesson 1; the lesson after it becomes the
        // current one unless the rewards hold the focus back.
        answer("taskprogress", R"({"result":{"info":[{"taskid":11,"ranking":1},{"taskid":12,"ranking":1}]}})");
        // Stays -1 when no lesson is marked current, so a lost focus fails the check as well as a
        // wrong one.
        int32_t current = -1;
        for (const LineCourseItem& item : data()->getChannelCourse(5).courses) {
            if (item.isCurrent) {
                current = item.courseId;
            }
        }
        EXPECT_EQ(current, c.expectedCurrent) << c.rewardsPending << c.finishedWasCurrent;
        EXPECT_EQ(scene_.messages, c.messages) << c.rewardsPending << c.finishedWasCurrent;
    }
}

struct MessageCase {
    std::string key;
    std::string text;
    std::vector<std::string> messages;
};

TEST_F(LineDataRequestsTest, EachAnswerSendsTheSceneItsMessage) {
    // Good and failed answers are paired to show which failures the scene still hears of: the
    // lists, channel covers and operate data report either way, while a lesson cover and the head
    // teacher info stay silent on "error".
    const std::vector<MessageCase> cases = {
        {"channellist", readFile(fixturePath("answer_channellist.json")), {"updateChannel"}},
        {"channellist", "error", {"updateChannel"}},
        {"getonechannelinfo", R"({"result":{"channelId":4}})", {"getonechannelinfo"}},
        {"getonechannelinfo", "error", {"getonechannelinfo"}},
        {"coverDownloadok", "ok", {"coverDownloadok"}},
        {"coverDownloadok", "error", {}},
        {"downloadchannelcover", "ok", {"update_channel_cover"}},
        {"downloadchannelcover", "error", {"update_channel_cover"}},
        {"operatercover", "ok", {"operatercover"}},
        {"operatercover", "error", {"operatercover"}},
        {"banzhureninfo", readFile(fixturePath("answer_banzhuren.json")), {"banzhuren"}},
        {"banzhureninfo", "error", {}},
        {"operatedata", readFile(fixturePath("answer_operatedata.json")), {"operate_result"}},
        {"operatedata", "error", {"operate_result"}},
        {"getcoinexp", "{\"coin\":3}", {}},
        {"getcoinexp", "error", {}},
        {"channeluisource", "ok", {}},
    };
    for (const MessageCase& c : cases) {
        scene_.messages.clear();
        // The record is made by hand and goes straight to the callback, so "error" takes effect at
        // the first answer, with no resend.
        DataInfo record;
        record.key = c.key;
        record.channelId = 4;
        data()->downLoadCallBack(record, c.text);
        EXPECT_EQ(scene_.messages, c.messages) << c.key << " answered " << c.text;
    }
    // For these keys the failed answer came after the good one in the table, so the checks also
    // show that a failure does not wipe what was stored before.
    EXPECT_EQ(data()->banZhurenMsgCount, 3);
    EXPECT_TRUE(data()->operateState);
    EXPECT_EQ(data()->channelListText, readFile(fixturePath("answer_channellist.json")));
    // The channel list is handed on to the session state as well, not just kept as text in the
    // model.
    EXPECT_EQ(pelStaticData::shareData()->getChannelInfoById(7).type, 3);
}

TEST_F(LineDataRequestsTest, WithoutASceneAnswersChangeTheModelAndSendNothing) {
    // Both ways to the scene are cut: the messages go through SceneHooks, the channel entries
    // through the scene link. Removing only one would leave the other half untested.
    SceneHooks::clearCourseScene(&scene_);
    LineData::clearSceneLink(this);
    data()->setWaitGotoChannel(true);
    data()->requestTaskProgress(5, 31);
    answer("taskprogress", readFile(fixturePath("progress_channel5.json")));
    data()->requestChannelList();
    answer("channellist", readFile(fixturePath("answer_channellist.json")));
    EXPECT_TRUE(scene_.messages.empty());
    EXPECT_EQ(gotoCurrentCalls_, 0);
    // The wait ends even though nobody could be told to enter, so a later answer does not trigger
    // a stale entry.
    EXPECT_FALSE(data()->waitGotoChannel);
    EXPECT_EQ(data()->taskProgress.count("5"), 1u);
    EXPECT_FALSE(data()->channelListText.empty());
}

TEST_F(LineDataRequestsTest, TheLoadingAnimationIsHiddenUnlessTheTransferScreenShows) {
    const std::vector<std::pair<int, std::vector<int32_t>>> cases = {{0, {0}}, {101, {0}}, {100, {}}};
    for (const auto& [tag, expected] : cases) {
        shownTag_ = tag;
        host_.clearCalls();
        DataInfo record;
        record.key = "getcoinexp";
        data()->downLoadCallBack(record, "{}");
        EXPECT_EQ(loadingCalls(), expected) << "tag " << tag;
    }
    LineData::clearSceneLink(this);
    host_.clearCalls();
    // A record with an empty key matches no answer handler, yet the animation is hidden: that step
    // belongs to every answer, not to particular keys. Without a link there is no tag to ask for,
    // and the model hides it.
    data()->downLoadCallBack(DataInfo(), "{}");
    EXPECT_EQ(loadingCalls(), std::vector<int32_t>{0}) << "no scene";
}

TEST_F(LineDataRequestsTest, AFinishedPackageEntersTheWaitingCurrentChannel) {
    enterChannel(5);
    // A non-empty source marks the package as fetched. The model empties it when the package
    // fails.
    pelStaticData::shareData()->channelUiSources["5"] = "http://cdn.example/pkg/5_v1.zip";
    DataInfo record;
    record.key = "channeluisource";
    record.channelId = 7;
    // For packages this field carries the channel id as text rather than a file path, so the test
    // keeps it equal to channelId.
    record.localPath = "7";
    data()->setWaitGotoChannel(true);
    data()->downLoadCallBack(record, "ok");
    EXPECT_TRUE(gotoByIdCalls_.empty()) << "another channel's package";
    EXPECT_TRUE(data()->waitGotoChannel);

    record.channelId = 5;
    record.localPath = "5";
    // A failed package still lets the user into the channel. The difference from "ok" is the
    // emptied source, which makes the next visit fetch the package again.
    data()->downLoadCallBack(record, "error");
    EXPECT_EQ(gotoByIdCalls_, std::vector<int32_t>{5});
    EXPECT_FALSE(data()->waitGotoChannel);
    EXPECT_EQ(pelStaticData::shareData()->channelUiSources.at("5"), "") << "a failed package is fetched again";

    // The app hands its own package answers over, the record already dropped.
    pelStaticData::shareData()->channelUiSources["5"] = "kept";
    data()->setWaitGotoChannel(true);
    // This way in goes through the sink the model registered with SceneHooks. It enters the
    // channel as before but leaves the stored source alone, even for "error", which the unchanged
    // "kept" shows.
    EXPECT_TRUE(SceneHooks::passPackageAnswer(record, "error"));
    EXPECT_EQ(gotoByIdCalls_, (std::vector<int32_t>{5, 5}));
    EXPECT_EQ(pelStaticData::shareData()->channelUiSources.at("5"), "kept");
    LineData::destoryLineData();
    EXPECT_FALSE(SceneHooks::passPackageAnswer(record, "ok")) << "no model, no sink";
}

// --- outside input --------------------------------------------------------------------------------------------

/// Whether the answer to `key` is read as JSON and `text` is not of the shape read: one line says so. Download
/// answers other than "error" mean the file is there, and the coin answer feeds nothing.
bool logsUnreadable(const std::string& key, const std::string& text) {
    const bool notJson = text.empty() || text == "garbage{";
    const bool notObject = notJson || text == "[]" || text == "null";
    // These two keys must log a line only for text that is no JSON at all. For "[]" and "null" the
    // function returns false, and the caller then checks no log count.
    if (key == "getonechannelinfo" || key == "taskprogress") {
        return notJson;
    }
    return notObject &&
           (key == "channellist" || key == "courseTipInfo" || key == "banzhureninfo" || key == "operatedata");
}

TEST_F(LineDataRequestsTest, BadAnswersToEveryKeyLeaveTheModelAndNeverCrash) {
    // A well-formed answer of 10000 entries that all name task 1, with rankings from 0 to 9999, to
    // exercise size and duplicates together.
    std::string huge = R"({"result":{"info":[)";
    for (int i = 0; i < 10000; ++i) {
        huge += (i ? "," : "") + std::string(R"({"taskid":1,"ranking":)") + std::to_string(i) + "}";
    }
    huge += "]}}";
    // The order matters: the large answer stays last, because the checks after the loop read the
    // state it leaves behind.
    const std::vector<std::string> answers = {"error",
                                              "",
                                              "garbage{",
                                              "[]",
                                              "null",
                                              R"({"result":5,"list":"x","cplist":{},"status":"1"})",
                                              R"({"result":{"info":"x","ishighlight":"3","channelId":"9"}})",
                                              std::string(3, '\0'),
                                              huge};
    const char* keys[] = {"channellist",     "getonechannelinfo",    "taskprogress",  "courseTipInfo",
                          "coverDownloadok", "downloadchannelcover", "operatercover", "channeluisource",
                          "banzhureninfo",   "operatedata",          "getcoinexp"};
    enterChannel(5);
    // Real channels are loaded first, so the bad answers meet a filled model instead of an empty
    // one.
    ASSERT_TRUE(data()->ansyicChannelList(readFile(fixturePath("answer_channellist.json"))));
    for (const std::string& text : answers) {
        for (const char* key : keys) {
            DataInfo record;
            record.key = key;
            record.channelId = 5;
            record.courseId = 502;
            const size_t before = linesAtOrAbove(engine::LogLevel::Info);
            data()->downLoadCallBack(record, text);
            // Other answers may log or not, depending on the key, so the count is only checked
            // where exactly one line is certain.
            if (text == "error" || logsUnreadable(key, text)) {
                EXPECT_EQ(linesAtOrAbove(engine::LogLevel::Info) - before, 1u) << key << " answered " << text;
            }
        }
    }
    EXPECT_EQ(data()->banZhurenMsgCount, 0);
    EXPECT_FALSE(data()->operateState);
    EXPECT_EQ(data()->getCourseDetails(5, 502), huge) << "details are kept raw once they are a JSON object";
    // All 10000 entries are kept although they share one task id: duplicates are not merged while
    // reading.
    EXPECT_EQ(data()->taskProgress.at("5").size(), 10000u) << "the last answer is a real one";
}

// --- cover files ----------------------------------------------------------------------------------------------

TEST_F(LineDataRequestsTest, ACoverURLNamesOnlyAFileOfTheDownloadFolder) {
    // Lies one level above the download folder, where "../secret.png" would lead. Its content is
    // compared at the end to show that nothing wrote to it.
    const std::string outside = writablePath() + "secret.png";
    writeFile(outside, "keep");
    // The link's own name is harmless and lies in the folder, but it resolves to the file outside,
    // so a check of the name alone would accept it.
    std::filesystem::create_symlink(outside, downloadFolder_ + "link.png");
    struct CoverCase {
        std::string url;
        std::string expected; // empty: refused
    };
    // Only the part after the last slash is used, so "/sdcard/other/502.png" becomes 502.png in
    // the download folder, and "a%20b.png" keeps its escape undecoded. Refused are empty and dot
    // names, separators written plainly, escaped or escaped twice ("%252f" becomes "%2f" and then
    // "/"), NUL and line breaks, and the link.
    const std::vector<CoverCase> cases = {
        {"http://cdn.example/c/501.png", downloadFolder_ + "501.png"},
        {"http://cdn.example/c/a%20b.png", downloadFolder_ + "a%20b.png"},
        {"/sdcard/other/502.png", downloadFolder_ + "502.png"},
        {"http://cdn.example/c/", ""},
        {"http://cdn.example/c/..", ""},
        {"http://cdn.example/c/.", ""},
        {"http://cdn.example/c/..%2f..%2fsecret.png", ""},
        {"http://cdn.example/c/..%2F..%2Fsecret.png", ""},
        {"http://cdn.example/c/%252e%252e%252fsecret.png", ""},
        {"http://cdn.example/c/%2e%2e", ""},
        {"http://cdn.example/c/..\\..\\secret.png", ""},
        {"C:\\secret.png", ""},
        {"http://cdn.example/c/..%5c..%5csecret.png", ""},
        {"http://cdn.example/c/a.png%00.txt", ""},
        {std::string("http://cdn.example/c/a\n.png"), ""},
        {"http://cdn.example/c/link.png", ""},
    };
    size_t accepted = 0;
    for (const CoverCase& c : cases) {
        const size_t before = linesAtOrAbove(engine::LogLevel::Warning);
        EXPECT_EQ(LineData::getCoverLocalPath(c.url), c.expected) << c.url;
        // Measured before downLoadCover runs, because that call looks at the same URL and could
        // add a line of its own.
        EXPECT_EQ(linesAtOrAbove(engine::LogLevel::Warning) - before, c.expected.empty() ? 1u : 0u) << c.url;
        EXPECT_EQ(data()->downLoadCover(c.url, "coverDownloadok", 5), !c.expected.empty()) << c.url;
        accepted += c.expected.empty() ? 0 : 1;
        // No download is answered here, so the queue is emptied to let the next accepted cover
        // reach the host; the final count of calls relies on it.
        DownLoadUtil::getInstance()->clearQueue();
    }
    EXPECT_EQ(readFile(outside), "keep");
    const std::vector<Call> calls = requestCalls();
    EXPECT_EQ(calls.size(), accepted);
    for (const Call& call : calls) {
        const std::string local = call.args.at(2).asString();
        // rfind with position 0 only matches at the start, so this is a prefix test. Together with
        // the next check, no slash after the prefix, it proves that each target lies directly in
        // the folder.
        EXPECT_EQ(local.rfind(downloadFolder_, 0), 0u) << local;
        EXPECT_EQ(local.find('/', downloadFolder_.size()), std::string::npos) << local;
    }
}

TEST_F(LineDataRequestsTest, ACoverIsDownloadedOnceWhenItIsAPictureThatIsNotThereYet) {
    // Its content does not matter: a file of that name is enough for the cover to count as
    // downloaded.
    writeFile(downloadFolder_ + "501.png", "png");
    EXPECT_FALSE(data()->downLoadCover("http://cdn.example/c/501.png", "coverDownloadok", 5)) << "there already";
    // Refused for its ending although no such file exists yet, so the picture check does not
    // depend on the file check.
    EXPECT_FALSE(data()->downLoadCover("http://cdn.example/c/501.gif", "coverDownloadok", 5)) << "no picture";
    EXPECT_TRUE(requestCalls().empty());

    EXPECT_TRUE(data()->downLoadCover("http://cdn.example/c/502.png", "downloadchannelcover", 5));
    const std::vector<Call> calls = requestCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], utilCall("startDownloadFile", kDownloadSig,
                                 {"http://cdn.example/c/502.png", "menuinfo", downloadFolder_ + "502.png",
                                  "downloadchannelcover"}));
    EXPECT_EQ(DownLoadUtil::getInstance()->getDownLoadQueue().at(0).priority, LineData::kCoverPriority);
}

TEST_F(LineDataRequestsTest, ADownloadFolderWithoutItsSlashStillHoldsTheCover) {
    // The host may name the folder without its final slash. The path must still come out as
    // "download/501.png", not "download501.png".
    setDownloadFolder(writablePath() + "download");
    EXPECT_EQ(LineData::getCoverLocalPath("http://cdn.example/c/501.png"), downloadFolder_ + "501.png");
    // Without a folder there is no path to build, so the result is empty and a warning says why,
    // instead of a bare file name relative to the working directory.
    setDownloadFolder("");
    EXPECT_EQ(LineData::getCoverLocalPath("http://cdn.example/c/501.png"), "");
    EXPECT_TRUE(log().contains("names no download folder", engine::LogLevel::Warning));
}

} // namespace
} // namespace coursetest
