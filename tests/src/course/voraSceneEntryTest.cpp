// The course scene's channel-entry sequence, its error dialogs, the host signals reaching it and its going away.

#include "voraSceneFixture.h"

#include "app/HostEntryPoints.h"
#include "engine/scene/Scene.h"
#include "support/InputInjector.h"

namespace coursetest {
namespace {

// Drives the course scene against a recorded host: a test opens the scene, feeds answers to named
// requests, then compares the host calls, the shown layer and the model's flags. The host record
// grows until it is cleared, so an expected call list covers what happened since the last clear.
// Many tests begin with the channel list already answered, because a request still in flight holds
// back the ones behind it. The model, the session data and the host hooks live outside the scene,
// so tests set them up directly and the teardown resets the hooks.
constexpr const char* kChannelList =
    R"({"list":[{"channelId":5,"channel":"Spring","tasktemplateid":31},{"channelId":6,"channel":"Summer"}]})";

class voraSceneEntryTest : public voraSceneFixture {
protected:
    // Both hooks are set on process-wide objects and would carry over into the next test, so they
    // are dropped before the fixture takes down what they may refer to.
    void TearDown() override {
        Utils::GetInstance()->setSignalReceiver(nullptr);
        pelStaticData::setChannelPackageDownloader(nullptr);
        voraSceneFixture::TearDown();
    }

    /// A running scene whose channel-list request has been answered, so the queue is free.
    voraScene* openAnswered() {
        voraScene* scene = open();
        answer("channellist", kChannelList);
        // Drops the channel-list request from the record, so that callers can compare whole call
        // lists from here on.
        host_.clearCalls();
        return scene;
    }

    /// The calls of the entry sequence, in order, as "method(args)"; each triple is checked.
    std::vector<std::string> entryCalls() const {
        struct Triple {
            const char* className;
            const char* method;
            const char* signature;
        };
        const Triple triples[] = {
            {kJavaUtil, "nativeReqCommand", kRequestSignature},
            {kPelorin, "startChannel", "(I)V"},
            {kPelorin, "showLoadingAnimation", "(I)V"},
        };
        std::vector<std::string> calls;
        // Walking the recorded calls on the outside keeps the host's order; walking the triples
        // there would group the result by method. Calls to other methods are left out, so extra
        // host traffic such as getAnalysisBaseData does not disturb the comparison.
        for (const host::Call& call : host_.calls()) {
            for (const Triple& triple : triples) {
                if (call.method != triple.method) {
                    continue;
                }
                // A call with the right method but the wrong class or signature is reported and
                // still listed, so the order check stays meaningful.
                EXPECT_EQ(call.className, triple.className) << call.method;
                EXPECT_EQ(call.signature, triple.signature) << call.method;
                std::string line = call.method + "(";
                for (size_t i = 0; i < call.args.size(); ++i) {
                    const host::Value& arg = call.args[i];
                    // An Int is printed as digits and any other type is read as a string:
                    // startChannel with Int 5 becomes "startChannel(5)". An empty argument leaves
                    // nothing between its commas, as in
                    // "nativeReqCommand(channel/list,,channellist)".
                    line += (i ? "," : "") +
                            (arg.type() == host::ValueType::Int ? std::to_string(arg.asInt()) : arg.asString());
                }
                calls.push_back(line + ")");
            }
        }
        return calls;
    }

    void writeDocument(const std::string& name, const std::string& text) { writeFile(writablePath() + name, text); }
};

// --- channel entry -----------------------------------------------------------------------------------------------

TEST_F(voraSceneEntryTest, TheFirstEntryOfAChannelAsksForItsProgressAndWaits) {
    voraScene* scene = open();
    EXPECT_EQ(entryCalls(), (std::vector<std::string>{"nativeReqCommand(channel/list,,channellist)"}));
    answer("channellist", kChannelList);

    scene->gotoChannel(channel5(), true);
    // The channel-list request appears again at the head because the record has not been cleared
    // since the scene opened.
    EXPECT_EQ(entryCalls(),
              (std::vector<std::string>{
                  "nativeReqCommand(channel/list,,channellist)",
                  "startChannel(5)",
                  R"(nativeReqCommand(task/getusertaskinfo,{"channelId":"5","tasktemplateid":"31"},taskprogress))",
                  "showLoadingAnimation(1)",
              }));
    EXPECT_EQ(pelStaticData::shareData()->getCurChannelInfo().channelId, 5);
    EXPECT_TRUE(data()->waitGotoChannel);
    EXPECT_EQ(scene->getCurShowLayerTag(), voraScene::kTransferTag) << "the line waits for the progress";
    EXPECT_TRUE(log().contains("watch back --- begin tasktemplateid=31"));

    // The answer enters the channel; the next entry of the run needs no request and no loading animation.
    answer("taskprogress", readFile(fixturePath("progress_channel5.json")));
    EXPECT_FALSE(data()->waitGotoChannel);
    EXPECT_EQ(scene->getCurShowLayerTag(), voraScene::kCourseLineTag);
    EXPECT_EQ(scene->getChildByTag(voraScene::kTransferTag), nullptr);
    // Puts the transfer layer back in front (the old tag comes first, the new one second). Without
    // this the line would already be showing and the last check would pass even if the second
    // entry did nothing.
    scene->showLayer(voraScene::kCourseLineTag, voraScene::kTransferTag);
    host_.clearCalls();
    scene->gotoChannel(channel5(), true);
    EXPECT_EQ(entryCalls(), (std::vector<std::string>{"startChannel(5)"}));
    EXPECT_EQ(scene->getCurShowLayerTag(), voraScene::kCourseLineTag);
}

TEST_F(voraSceneEntryTest, APendingOneChannelAnswerTapsTheChannelExactlyOnce) {
    voraScene* scene = openAnswered();
    probeScreens(scene, {voraScene::kTransferTag});
    // An id equal to the one in the answer, together with the click flag, is what turns the answer
    // into a tap; the answer uses up both.
    data()->pendingChannelId = 9;
    data()->clickChannel = true;
    data()->requestOneChannelInfo(9, 11);
    answer("getonechannelinfo", R"({"result":{"channelId":9,"tasktemplateid":90}})");
    EXPECT_EQ(heard_, (std::vector<std::string>{"transfer:gotoChannel_clickchannel"}));
    EXPECT_EQ(data()->pendingChannelId, 0);
    EXPECT_FALSE(data()->clickChannel);

    // The same answer again, now with no pending id and no click flag, so it passes through under
    // its own name instead of as a second tap.
    heard_.clear();
    data()->requestOneChannelInfo(9, 11);
    answer("getonechannelinfo", R"({"result":{"channelId":9,"tasktemplateid":90}})");
    EXPECT_EQ(heard_, (std::vector<std::string>{"transfer:getonechannelinfo"}));
}

TEST_F(voraSceneEntryTest, TheFinishedPackageDownloadEntersTheChannel) {
    HostEntry::install(*headless_->director()->getScheduler());
    voraScene* scene = openAnswered();
    NewChannelInfo channel = channel5();
    channel.sourceUrl = "http://cdn.example/5/ui_b.zip";
    scene->gotoChannel(channel, true);
    ASSERT_EQ(host_.callsTo("startDownloadFile").size(), 1u);
    ASSERT_TRUE(data()->waitGotoChannel);
    host_.clearCalls();

    answer("channeluisource", "ok");
    // Entered by id with the session's record; the progress request leaves once the package answer is done.
    EXPECT_EQ(entryCalls(),
              (std::vector<std::string>{
                  "startChannel(5)",
                  "showLoadingAnimation(1)",
                  R"(nativeReqCommand(task/getusertaskinfo,{"channelId":"5","tasktemplateid":"31"},taskprogress))",
              }));
    EXPECT_TRUE(data()->waitGotoChannel) << "now for the progress";
}

TEST_F(voraSceneEntryTest, AChannelWhoseProgressCameThisRunShowsItsLineAtOnce) {
    voraScene* scene = openAnswered();
    // The key is "taskprogress" followed by the channel id, and a time stored under it marks that
    // channel's progress as fetched in this run.
    data()->requestRunTimes["taskprogress5"] = static_cast<int32_t>(kNow);
    scene->gotoChannel(channel5(), true);
    EXPECT_EQ(entryCalls(), (std::vector<std::string>{"startChannel(5)"})) << "no request, no loading animation";
    EXPECT_EQ(scene->getCurShowLayerTag(), voraScene::kCourseLineTag);
    EXPECT_EQ(scene->getChildByTag(voraScene::kTransferTag), nullptr) << "the line replaces the transfer screen";
    EXPECT_FALSE(data()->waitGotoChannel);
    EXPECT_GE(host_.callsTo("getAnalysisBaseData").size(), 1u) << "the user data is copied again";

    // Another channel's progress does not count.
    data()->requestRunTimes.erase("taskprogress5");
    // "taskprogress55" begins with channel 5's own key, so a match by prefix would wrongly take it
    // as channel 5's progress.
    data()->requestRunTimes["taskprogress55"] = static_cast<int32_t>(kNow);
    host_.clearCalls();
    scene->gotoChannel(channel5(), false);
    // Back to the full sequence of three calls: startChannel, the progress request and the loading
    // animation.
    EXPECT_EQ(entryCalls().size(), 3u);
}

TEST_F(voraSceneEntryTest, AChannelWhosePackageIsMissingWaitsForTheDownload) {
    voraScene* scene = openAnswered();
    NewChannelInfo channel = channel5();
    channel.sourceUrl = "http://cdn.example/5/ui_b.zip";
    scene->gotoChannel(channel, true);
    // No progress request yet: it has to wait until the package has arrived.
    EXPECT_EQ(entryCalls(), (std::vector<std::string>{"startChannel(5)", "showLoadingAnimation(1)"}));
    EXPECT_TRUE(data()->waitGotoChannel);
    EXPECT_EQ(scene->getCurShowLayerTag(), voraScene::kTransferTag);
}

TEST_F(voraSceneEntryTest, EntryByIdUsesTheSessionsRecordOrFetchesIt) {
    voraScene* scene = openAnswered();
    // Channel 5 is known from the channel list, while channel 9, used further down, is not; that
    // difference decides between entering at once and fetching the record.
    ASSERT_EQ(pelStaticData::shareData()->getChannelInfoById(5).tasktemplateid, 31);
    data()->requestRunTimes["taskprogress5"] = static_cast<int32_t>(kNow);
    scene->gotoChannel(5);
    EXPECT_EQ(entryCalls(), (std::vector<std::string>{"startChannel(5)"}));
    EXPECT_EQ(scene->getCurShowLayerTag(), voraScene::kCourseLineTag);

    host_.clearCalls();
    // Set beforehand so that the check for false shows that entry by id clears it: the answer must
    // not be taken for a tap.
    data()->clickChannel = true;
    scene->gotoChannel(9);
    EXPECT_EQ(entryCalls(),
              (std::vector<std::string>{R"(nativeReqCommand(channel/oneinfo,{"channelId":"9"},getonechannelinfo))"}));
    EXPECT_FALSE(data()->clickChannel);
    EXPECT_EQ(data()->pendingChannelId, 9);
    // The request has not been answered yet, so its entry can still be read from the queue.
    const std::vector<DataInfo> queued = DownLoadUtil::getInstance()->getDownLoadQueue();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].priority, 11);

    host_.clearCalls();
    // Zero and negative ids are not channels and lead to no entry call at all.
    scene->gotoChannel(0);
    scene->gotoChannel(-3);
    EXPECT_TRUE(entryCalls().empty());
}

TEST_F(voraSceneEntryTest, NoClickAnswerForAnUnknownChannelAsksForItAgain) {
    voraScene* scene = openAnswered();
    data()->pendingChannelId = 9;
    scene->updateMsg("gotoChannel_noclick");
    EXPECT_EQ(entryCalls(),
              (std::vector<std::string>{R"(nativeReqCommand(channel/oneinfo,{"channelId":"9"},getonechannelinfo))"}));
    // The id stays pending so that the coming answer can still be matched to the entry that asked
    // for it.
    EXPECT_EQ(data()->pendingChannelId, 9);
}

TEST_F(voraSceneEntryTest, WithoutTheChannelListTheOneChannelAnswerEntersTheChannel) {
    voraScene* scene = open();
    // The first error is used up by a resend; the second leaves the session without a channel
    // list.
    answer("channellist", "error");
    answer("channellist", "error"); // the one resend
    host_.clearCalls();
    scene->gotoChannel(9);
    answer("getonechannelinfo", R"({"result":{"channelId":9,"channel":"Autumn","tasktemplateid":90}})");
    EXPECT_EQ(entryCalls(),
              (std::vector<std::string>{R"(nativeReqCommand(channel/oneinfo,{"channelId":"9"},getonechannelinfo))",
                                        "startChannel(9)"}))
        << "entered with the model's record, not asked for again";
    EXPECT_EQ(data()->pendingChannelId, 0);
}

TEST_F(voraSceneEntryTest, TheTrainingChannelMessageAllowsEntryAndEntersTheSignalsChannel) {
    voraScene* scene = openAnswered();
    // Switched off first, so that the true below can only come from the message.
    data()->setChannelEntryEnabled(false);
    data()->requestRunTimes["taskprogress5"] = static_cast<int32_t>(kNow);
    // The message carries no id itself; the channel to enter is the 5 stored here.
    Utils::GetInstance()->initCurChannelId(5, 2);
    scene->updateMsg("gotoLineTrainingChannel");
    EXPECT_TRUE(data()->channelEntryEnabled);
    EXPECT_EQ(entryCalls(), (std::vector<std::string>{"startChannel(5)"}));
    EXPECT_EQ(scene->getCurShowLayerTag(), voraScene::kCourseLineTag);
}

TEST_F(voraSceneEntryTest, AnEntryThatWaitedShowsTheLineWhenItsDataIsUsable) {
    voraScene* scene = openAnswered();
    // Entry without arguments works on the session's current channel, so that record has to be set
    // first.
    pelStaticData::shareData()->setCurChannelData(channel5());
    scene->gotoChannel();
    EXPECT_EQ(scene->getCurShowLayerTag(), voraScene::kCourseLineTag);
    EXPECT_EQ(scene->getShowOldTag(), voraScene::kTransferTag);

    // The documents are items, tasks and line, in that order; the empty last name leaves channel 6
    // without a line.
    setHostDocuments(fixturePath("taskitems.json"), fixturePath("tasks_channel5.json"), "");
    NewChannelInfo other;
    other.channelId = 6;
    pelStaticData::shareData()->setCurChannelData(other);
    // The first entry left the course line in front, so the transfer layer is restored to show
    // that the failed entry does not leave it.
    scene->showLayer(voraScene::kCourseLineTag, voraScene::kTransferTag);
    scene->gotoChannel();
    EXPECT_EQ(scene->getCurShowLayerTag(), voraScene::kTransferTag);
    EXPECT_NE(voraSceneDialogs::plainDialogText(scene), "");
}

// --- unusable course data ----------------------------------------------------------------------------------------

struct CourseDataCase {
    const char* items; // document names in the writable folder ("" names no file, "-" a missing one)
    const char* tasks;
    const char* line;
    const char* prefix; // null: usable
};

TEST_F(voraSceneEntryTest, UnusableCourseDataShowsItsErrorAndTheChannelCanBeTappedAgain) {
    writeDocument("items.json", readFile(fixturePath("taskitems.json")));
    writeDocument("tasks.json", readFile(fixturePath("tasks_channel5.json")));
    writeDocument("line.json", readFile(fixturePath("line_channel5.json")));
    writeDocument("line7.json", readFile(fixturePath("line_channel7.json")));
    // Cut off after the colon, so it does not parse, whereas "{}" parses but holds nothing; as
    // line documents the two give different errors, 12 and 11.
    writeDocument("garbage.json", "{\"result\":");
    writeDocument("empty.json", "{}");
    const CourseDataCase cases[] = {
        {"items.json", "tasks.json", "line.json", nullptr},
        {"items.json", "tasks.json", "empty.json", "ERROR11："},
        {"items.json", "tasks.json", "garbage.json", "ERROR12："},
        {"items.json", "tasks.json", "-", "ERROR20："},
        {"items.json", "tasks.json", "", "ERROR20："},
        {"items.json", "-", "line.json", "ERROR21："},
        {"-", "tasks.json", "line.json", "ERROR22："},
        {"", "tasks.json", "line.json", "ERROR22："},
        {"items.json", "garbage.json", "line.json", "ERROR13："},
        {"garbage.json", "tasks.json", "line.json", "ERROR14："},
        {"items.json", "tasks.json", "line7.json", "ERROR24："},
    };
    // An empty name stays empty, so the host names no file; "-" becomes the path of missing.json,
    // which is not written here; any other name gets the writable folder in front.
    auto path = [&](const char* name) {
        return std::string(name).empty() ? std::string() : writablePath() + (name[0] == '-' ? "missing.json" : name);
    };
    for (const CourseDataCase& row : cases) {
        SCOPED_TRACE(std::string(row.items) + " " + row.tasks + " " + row.line);
        LineData::destoryLineData(); // the model keeps documents it has read
        setHostDocuments(path(row.items), path(row.tasks), path(row.line));
        voraScene* scene = openAnswered();
        // Entry is switched off as if a tap were being handled, so the check below shows that the
        // failure switches it on again.
        data()->setChannelEntryEnabled(false);

        scene->gotoChannel(channel5(), true);
        const std::vector<std::string> calls = entryCalls();
        if (!row.prefix) {
            EXPECT_EQ(voraSceneDialogs::plainDialogText(scene), "");
            EXPECT_EQ(calls.size(), 3u) << "on to the progress request";
            continue;
        }
        EXPECT_EQ(voraSceneDialogs::plainDialogText(scene),
                  std::string(row.prefix) + "拉取课程失败，请退出重试，或微信联系客服【pelorinkefu】");
        EXPECT_TRUE(data()->channelEntryEnabled) << "the channel can be tapped again at once";
        // The host hears of the channel before the course data is judged, so startChannel is there
        // even when entry fails, but no request or loading animation follows it.
        EXPECT_EQ(calls, (std::vector<std::string>{"startChannel(5)"}));
        EXPECT_EQ(scene->getCurShowLayerTag(), voraScene::kTransferTag) << "no empty line is shown";
        // A failed entry must not stay waiting, or the scene would still count as expecting data.
        EXPECT_FALSE(data()->waitGotoChannel);
    }
}

TEST_F(voraSceneEntryTest, ErrorTextsByCode) {
    // The numbers in the prefixes do not follow the codes (4 gives 20, but 7 gives 13), so the
    // mapping is spelled out code by code. Codes 1 and 0 have no prefix.
    const std::pair<int32_t, const char*> cases[] = {
        {1, ""},          {2, "ERROR11："}, {3, "ERROR12："}, {4, "ERROR20："}, {5, "ERROR21："},
        {6, "ERROR22："}, {7, "ERROR13："}, {8, "ERROR14："}, {9, "ERROR24："}, {0, ""},
    };
    for (const auto& [code, prefix] : cases) {
        EXPECT_EQ(voraSceneDialogs::courseDataErrorPrefix(code), prefix) << code;
    }
    // For code 1 the common sentence is left out as well, not just the prefix, so there is no text
    // to show.
    EXPECT_EQ(voraSceneDialogs::courseDataErrorText(1), "");
}

// --- host signals ------------------------------------------------------------------------------------------------

struct SignalCase {
    int32_t code;
    const char* text;
    std::vector<std::string> heard;
    const char* logged; // a log line the signal leaves, or null
};

TEST_F(voraSceneEntryTest, HostSignalsReachTheSceneOnceItExists) {
    const SignalCase cases[] = {
        {1000, "", {"transfer:watchBack"}, nullptr},
        {1002, "", {"transfer:updateUserInfo"}, nullptr},
        {1005, "", {}, "[course] reload 7"},
        {1013, "", {"transfer:updateTrainIcon"}, nullptr},
        {1016, R"({"channelId":5,"trainingId":2})", {}, "watch back --- begin tasktemplateid=31"},
    };
    HostEntry::install(*headless_->director()->getScheduler());
    // The same signals are first sent with no scene open. They must be dropped, not kept for the
    // scene that opens later.
    for (const SignalCase& row : cases) {
        HostEntry::transSignalToNative(row.code, std::string(row.text));
    }
    headless_->step();
    // This also makes the later log check meaningful: the line is absent now, so finding it
    // afterwards means the second round wrote it.
    EXPECT_FALSE(log().contains("[course] reload 7")) << "no scene yet: dropped";

    voraScene* scene = openAnswered();
    probeScreens(scene, {voraScene::kTransferTag});
    for (const SignalCase& row : cases) {
        SCOPED_TRACE(row.code);
        heard_.clear();
        HostEntry::transSignalToNative(row.code, std::string(row.text));
        // A signal is handed to the scheduler and not run inside the call, so nothing may be heard
        // before the next step.
        EXPECT_TRUE(heard_.empty()) << "on a later frame";
        headless_->step();
        EXPECT_EQ(heard_, row.heard);
        if (row.logged) {
            EXPECT_TRUE(log().contains(row.logged));
        }
    }
    // Opening the scene cleared the record, so this counts the second round alone.
    EXPECT_EQ(host_.callsTo("startChannel").size(), 1u) << "1016 entered channel 5";
    EXPECT_EQ(pelStaticData::shareData()->getCurChannelInfo().channelId, 5);
}

TEST_F(voraSceneEntryTest, Signal1001OpensANewCourseScene) {
    HostEntry::install(*headless_->director()->getScheduler());
    voraScene* first = open();
    HostEntry::transSignalToNative(1001, std::string());
    // The first frame delivers the signal; the second gives the scene change time to finish.
    headless_->step();
    headless_->step();
    voraScene* second = voraScene::getInstance();
    ASSERT_NE(second, nullptr);
    // The old pointer is compared by address and not followed, since its scene may be destroyed by
    // now.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getParent(), headless_->scene());
    EXPECT_EQ(SceneHooks::getCourseScene(), second);
}

// --- going away --------------------------------------------------------------------------------------------------

TEST_F(voraSceneEntryTest, TheSceneGoesAwayCleanlyAndALateAnswerChangesNothing) {
    voraScene* scene = openAnswered();
    scene->gotoChannel(channel5(), true); // the progress request is in flight
    ASSERT_TRUE(data()->waitGotoChannel);
    // An open dialog is added so that the scene goes away with both a child dialog and an
    // unanswered request.
    voraSceneDialogs::showPlainDialog(scene, "notice");

    // The reference keeps the replacement scene alive for the comparisons at the end.
    engine::RefPtr<engine::Scene> empty(engine::Scene::create());
    headless_->runScene(empty.get());
    headless_->step();
    EXPECT_EQ(voraScene::getInstance(), nullptr);
    EXPECT_EQ(SceneHooks::getCourseScene(), nullptr);
    // False tells the sender that no course scene took the message.
    EXPECT_FALSE(SceneHooks::sendCourseMsg("watchBack"));

    host_.clearCalls();
    testing_support::InputInjector input(*headless_);
    input.releaseKey(engine::EventKeyboard::KeyCode::KEY_BACK);
    // The model outlives the scene and still records the progress as fetched, although there is no
    // longer a scene to enter the channel.
    answer("taskprogress", readFile(fixturePath("progress_channel5.json")));
    headless_->step();
    EXPECT_TRUE(data()->isRequestHadRun("taskprogress5")) << "the model took the answer";
    EXPECT_EQ(headless_->scene(), empty.get());
    // Neither a layer nor a dialog may turn up in the scene that took over.
    EXPECT_TRUE(empty->getChildren().empty());
    EXPECT_TRUE(host_.callsTo("onKeyBackPressed").empty()) << "the key listener went with the scene";
}

} // namespace
} // namespace coursetest
