/*
 * Drives the application's request queue, document readers and downloads against a simulated host
 * that serves the sample pack, and checks what comes back. A test turns a constant request into a
 * queue record, sends it, and the fixture steps a headless director until the callback holds the
 * answer; that text then goes to a reader or is compared with the pack's file. The singletons
 * involved outlive a single test, so the fixture destroys them before and after each one and sets
 * the pack root again. Several tests also require that no warning was logged, so a document that
 * is accepted with a complaint still fails.
 */
#include "app/HostEntryPoints.h"
#include "app/JavaUtil.h"
#include "course/CourseDocuments.h"
#include "course/LineData.h"
#include "engine/files/FileUtils.h"
#include "engine/files/UserDefault.h"
#include "host/Bridge.h"
#include "net/DownLoadUtil.h"
#include "session/pelStaticData.h"
#include "sim/host/HostModel.h"
#include "support/HeadlessDirector.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Ends in a slash, so the tests append relative paths such as "server/covers/..." directly.
const std::string kPack = std::string(PELORIN_ASSETS_DIR) + "/";
// The text expected for RequestMode::Garbage, compared byte for byte. It starts with '<', so no
// JSON parser can accept it.
constexpr const char* kGarbage = "<html>502 Bad Gateway";
constexpr const char* kCover = "http://res.pelorin.sim/server/covers/lesson_3.png";

// A file that cannot be opened gives an empty string, not an error. A missing document therefore
// shows up as a reader's failure code or as an unexpected empty text.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// result.<member> of an answer, or null.
const rapidjson::Value* resultMember(rapidjson::Document& doc, const std::string& text, const char* member) {
    // The pointer that is returned points into `doc`, so the caller must keep `doc` alive and
    // unparsed while it uses the value.
    doc.Parse(text.data(), text.size());
    // The order matters: RapidJSON asserts when HasMember or operator[] is used on a value that is
    // not an object, so each test guards the one after it.
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("result") || !doc["result"].IsObject()) {
        return nullptr;
    }
    auto found = doc["result"].FindMember(member);
    return found == doc["result"].MemberEnd() ? nullptr : &found->value;
}

/// One request as the course data model sends it.
struct Request {
    // Doubles as the key given to setRequestMode and, for the channel list and the coin request,
    // as the file name under server/ without its ".json".
    const char* name; ///< the path, or the code in decimal
    int32_t type;
    const char* key;
    const char* params;
    // Commands are told apart by this number and leave `path` empty; path requests and the
    // download carry 0 here and are told apart by `path`.
    int32_t code;
    const char* path;
};

// Leaves the callback and localPath unset: send() supplies the callback, and a download test must
// fill in localPath itself.
DataInfo recordOf(const Request& r) {
    DataInfo info;
    info.type = r.type;
    info.key = r.key;
    info.params = r.params;
    info.code = r.code;
    info.path = r.path;
    return info;
}

const Request kChannelList{"channel/list", DataInfo::kTypePathRequest, "channellist", "", 0, "channel/list"};
const Request kOneChannel{
    "channel/oneinfo", DataInfo::kTypePathRequest, "getonechannelinfo", R"({"channelId":"12"})", 0, "channel/oneinfo"};
// Channel 11 with template 110 has a progress document of its own. The same request for channel 14
// is used further down to get the general answer.
const Request kProgress{"task/getusertaskinfo",
                        DataInfo::kTypePathRequest,
                        "taskprogress",
                        R"({"channelId":"11","tasktemplateid":"110"})",
                        0,
                        "task/getusertaskinfo"};
// The ids travel as JSON strings, while the answer carries courseId as a number, which is why the
// check reads it with GetInt.
const Request kDetails{
    "2001", DataInfo::kTypeCommand, "courseTipInfo", R"({"channelId":"13","courseId":"13150"})", 2001, ""};
const Request kCoinExp{"2003", DataInfo::kTypeCommand, "getcoinexp", "", 2003, ""};
const Request kBanzhuren{"2007", DataInfo::kTypeCommand, "banzhureninfo", R"({"channelId":"11"})", 2007, ""};
// For a download, `path` holds the full URL instead of a server path.
const Request kCoverDownload{"coverDownloadok", DataInfo::kTypeDownloadFile, "coverDownloadok", "", 0, kCover};

/// The host model on the sample pack with a fresh sdcard folder, bridged, on a headless director's clock; the
/// system's request queue sends to it.
class HostModelServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come first: it destroys the FileUtils instance, so a root or writable path set
        // earlier would be lost with it.
        forget();
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setDefaultResourceRootPath(kPack);
        files->setWritablePath(sandbox_.folder("writable"));
        fs::create_directories(sandbox_.folder("writable"));
        model_.attach();
        // Answers come in through the entry point, which queues them onto the engine scheduler.
        HostEntry::install(*director_.director()->getScheduler());
    }

    void TearDown() override {
        // Undoes SetUp in reverse: the model is detached while the singletons still exist, and
        // only then are they destroyed.
        model_.detach();
        forget();
    }

    // Runs at both ends of a test, so it is also called when some of these singletons have not
    // been created. FileUtils goes last, after the data and settings objects that were built while
    // it was in place.
    static void forget() {
        LineData::destoryLineData();
        DownLoadUtil::destoryInstance();
        pelStaticData::destroyShareData();
        engine::UserDefault::destroyInstance();
        engine::FileUtils::destroyInstance();
    }

    // Static because it runs in the initialiser of model_, before the fixture is fully built; it
    // takes the sandbox path as an argument instead of reading members.
    static sim::HostModelOptions optionsFor(const std::string& sandbox) {
        sim::HostModelOptions o;
        o.content = kPack;
        o.sandbox = sandbox;
        o.firstInstall = false;
        o.lateSeconds = 3.0f; // below the queue's time-out, so a late answer still reaches the callback
        return o;
    }

    /// Sends `info` through the request queue and steps frames of 0.1 s until its callback ran (at most 25 s);
    /// `seconds` receives the time it took.
    std::optional<std::string> send(DataInfo info, float* seconds = nullptr) {
        std::optional<std::string> answer;
        // `info` is the function's own copy, so setting the callback here leaves the caller's
        // record untouched.
        info.callback = [&answer](const DataInfo&, const std::string& text) { answer = text; };
        DownLoadUtil::getInstance()->setRequestDataAndBegin(info);
        int frames = 0;
        // The limit of 250 frames is 25 s of simulated time, well beyond the roughly 10 s after
        // which the queue gives up on a silent host. The loop stops at the first frame that
        // delivers an answer; if none does, the result is empty. No real time is waited for.
        for (; frames < 250 && !answer; ++frames) {
            director_.step(0.1f);
        }
        if (seconds != nullptr) {
            *seconds = frames * 0.1f;
        }
        return answer;
    }

    std::string downloads() const { return model_.downloadFolder(); }

    // The order of these members is fixed by their use: model_ reads sandbox_ while it is built,
    // and bridge_ refers to model_. Destruction runs the other way, so the bridge goes before the
    // model and the model before its folder.
    testing_support::HeadlessDirector director_;
    testing_support::TempDir sandbox_{"hostmodel"};
    sim::HostModel model_{optionsFor(sandbox_.slashed())};
    host::ScopedBridge bridge_{model_};
    testing_support::LogCapture log_;
};

// Every course request is answered with a document of the pack that its reader takes whole.
TEST_F(HostModelServerTest, EveryCourseRequestGetsADocumentItsReaderTakesWhole) {
    struct Case {
        Request request;
        // An ASSERT inside such a lambda returns only from the lambda, so a failed check ends that
        // case and the loop goes on with the next request.
        std::function<void(const std::string&)> check;
    };
    const std::vector<Case> cases = {
        {kChannelList,
         [](const std::string& text) {
             // This reader stores its result in the shared static data, so the channels are
             // fetched from there; the other readers hand theirs back through an argument.
             ASSERT_TRUE(pelStaticData::shareData()->setNewChannelData(text));
             const std::vector<NewChannelInfo>& channels = pelStaticData::shareData()->getNewChannelInfo();
             ASSERT_EQ(channels.size(), 5u);
             for (const NewChannelInfo& channel : channels) {
                 EXPECT_GT(channel.channelId, 0);
                 EXPECT_FALSE(channel.channel.empty());
                 EXPECT_FALSE(channel.sourceUrl.empty());
                 EXPECT_LT(channel.startTime, channel.endTime);
                 // The gift counts and gift pictures are parallel lists, so a document with
                 // unequal lengths would pair a count with the wrong picture.
                 EXPECT_EQ(channel.giftnum.size(), channel.giftimage.size());
             }
             EXPECT_EQ(channels[3].type, 3); // the drawing channel
         }},
        {kOneChannel,
         [](const std::string& text) {
             std::optional<NewChannelInfo> channel;
             ASSERT_TRUE(readOneChannelDocument(text, "channel/oneinfo", channel));
             // Checked apart from the reader's return value, because the lines below dereference
             // the optional and must not run on an empty one.
             ASSERT_TRUE(channel.has_value());
             EXPECT_EQ(channel->channelId, 12);
             EXPECT_EQ(channel->tasktemplateid, 120);
             EXPECT_EQ(channel->sourceUrl, "http://res.pelorin.sim/server/packages/ch12_v1");
         }},
        {kProgress,
         [](const std::string& text) {
             std::optional<std::vector<TaskHadCompleteInfo>> done;
             ASSERT_TRUE(readTaskProgressDocument(text, "task/getusertaskinfo", done));
             ASSERT_TRUE(done.has_value());
             ASSERT_EQ(done->size(), 6u); // lessons 1 and 2 whole, lesson 3's first task
             EXPECT_EQ(done->back().taskId, 101);
             EXPECT_EQ(done->back().ranking, 3);
         }},
        {kDetails,
         [](const std::string& text) {
             rapidjson::Document doc;
             const rapidjson::Value* course = resultMember(doc, text, "courseId");
             ASSERT_NE(course, nullptr) << text;
             EXPECT_EQ(course->GetInt(), 13150);
         }},
        {kCoinExp,
         [](const std::string& text) {
             rapidjson::Document doc;
             const rapidjson::Value* coins = resultMember(doc, text, "wiseCoin");
             ASSERT_NE(coins, nullptr) << text;
             // Only the type is checked, so the sample pack may change the amount without breaking
             // this test.
             EXPECT_TRUE(coins->IsInt());
         }},
        {kBanzhuren,
         [](const std::string& text) {
             rapidjson::Document doc;
             const rapidjson::Value* unread = resultMember(doc, text, "ishighlight");
             ASSERT_NE(unread, nullptr) << text;
             // Channel 11's own document says 2, while the general answer says 0, so this value
             // also proves which of the two was served.
             EXPECT_EQ(unread->GetInt(), 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.name);
        const std::optional<std::string> answer = send(recordOf(c.request));
        // This ASSERT stands in the test body itself, so a request without any answer ends the
        // whole test, unlike a failure inside a check.
        ASSERT_TRUE(answer.has_value());
        c.check(*answer);
    }
    // Covers all six requests at once: a host or reader that delivers a result but logs a warning
    // on the way fails here.
    EXPECT_TRUE(log_.lines(engine::LogLevel::Warning).empty()) << log_.text();
}

// A channel or lesson the pack has no own answer for gets the server's general one.
TEST_F(HostModelServerTest, RequestsWithoutAnOwnDocumentGetTheGeneralAnswer) {
    Request progress = kProgress;
    progress.params = R"({"channelId":"14","tasktemplateid":"140"})";
    std::optional<std::string> answer = send(recordOf(progress));
    ASSERT_TRUE(answer.has_value());
    std::optional<std::vector<TaskHadCompleteInfo>> done;
    ASSERT_TRUE(readTaskProgressDocument(*answer, "progress", done));
    ASSERT_TRUE(done.has_value());
    // The general progress answer holds a list without entries, which the reader reports as
    // present and empty, not as absent.
    EXPECT_TRUE(done->empty());

    Request banzhuren = kBanzhuren;
    banzhuren.params = R"({"channelId":"12"})";
    answer = send(recordOf(banzhuren));
    ASSERT_TRUE(answer.has_value());
    rapidjson::Document doc;
    const rapidjson::Value* unread = resultMember(doc, *answer, "ishighlight");
    ASSERT_NE(unread, nullptr);
    EXPECT_EQ(unread->GetInt(), 0);

    // A parameter that would lead out of the server folder selects nothing.
    Request details = kDetails;
    // Taken as path parts, "../host" and "user" would point at the host folder beside the server
    // folder. The answer is an empty result object, not the text "error", so the request itself
    // still counts as served.
    details.params = R"({"channelId":"../host","courseId":"user"})";
    EXPECT_EQ(send(recordOf(details)), std::optional<std::string>(R"({"result":{}})"));
}

// Each request can be told how the server answers it; the others go on being served.
TEST_F(HostModelServerTest, EachRequestAnswersAsItsModeSays) {
    struct Mode {
        sim::RequestMode mode;
        std::optional<std::string> answer; ///< nothing: the served document
        float after;                       ///< the answer comes after this many seconds
        // How often the host is called for one request: an immediate error makes the queue ask a
        // second time before it passes the error on, while a silent host is asked once and then
        // timed out.
        int sends;
    };
    const std::vector<Mode> modes = {
        {sim::RequestMode::Late, std::nullopt, 2.9f, 1},
        {sim::RequestMode::Error, std::string("error"), 0.0f, 2},
        {sim::RequestMode::Garbage, std::string(kGarbage), 0.0f, 1},
        {sim::RequestMode::Never, std::string("error"), 9.9f, 1}, // the queue's time-out
    };
    for (const Request& request : {kChannelList, kOneChannel, kProgress, kDetails, kCoinExp, kBanzhuren}) {
        // The previous round leaves its last mode set, so it is cleared before the plain answer is
        // fetched as the reference for this request.
        model_.clearRequestModes();
        const std::optional<std::string> served = send(recordOf(request));
        ASSERT_TRUE(served.has_value());
        // An empty general result would make the comparison in the Late case weak, so each request
        // must have a real document.
        ASSERT_NE(*served, R"({"result":{}})");
        for (const Mode& m : modes) {
            SCOPED_TRACE(std::string(request.name) + " " + sim::requestModeName(m.mode));
            // A new queue for each mode keeps anything the previous mode left waiting from
            // reaching this one.
            DownLoadUtil::destoryInstance();
            model_.clearRequestModes();
            model_.setRequestMode(request.name, m.mode);
            // Cleared just before the send, so the count below covers this request alone and not
            // the reference request above.
            model_.clearCalls();
            float seconds = 0;
            const std::optional<std::string> answer = send(recordOf(request), &seconds);
            ASSERT_TRUE(answer.has_value());
            // The comparison is strict. With 0.0 it demands at least one stepped frame, so an
            // answer may not arrive inside the call that queues the request; for Late, with its
            // delay of 3.0 s, 2.9 leaves one frame of slack.
            EXPECT_GT(seconds, m.after);
            // Late has no text of its own, so it falls back to the reference: the delayed answer
            // must be the same document.
            EXPECT_EQ(*answer, m.answer.value_or(*served));
            // The two kinds of request reach the host through different methods, so the calls are
            // counted under the one that fits the type.
            const char* method = request.type == DataInfo::kTypeCommand ? "sendRequestCommand" : "nativeReqCommand";
            EXPECT_EQ(model_.callsTo(method).size(), static_cast<size_t>(m.sends));
            // Another request keeps the server's answer.
            const Request& other = std::string(request.name) == kChannelList.name ? kCoinExp : kChannelList;
            // When the channel list is itself under test, the coin request takes its place, so the
            // request sent here never has a mode set.
            const std::optional<std::string> otherAnswer = send(recordOf(other));
            ASSERT_TRUE(otherAnswer.has_value());
            // Neither of these two requests has parameters, so the answer must equal the pack's
            // file byte for byte.
            EXPECT_EQ(*otherAnswer, readFile(kPack + "server/" + other.name + ".json"));
        }
    }
}

// The three course documents are where the host names them, and every reader takes each channel's whole.
TEST_F(HostModelServerTest, CourseDocumentsOfEveryChannelReadWhole) {
    JavaUtil* util = JavaUtil::getInstance();
    std::map<std::string, TaskItemInfo> items;
    // Read first, because the task reader below needs these items to resolve the task ids of each
    // channel.
    ASSERT_EQ(readTaskItemDocument(readFile(util->getTaskuniturlPath()), "taskunit", items), CourseCode::kOk);
    ASSERT_EQ(items.size(), 5u);
    // Channel number and its count of lessons. Channel 15 has none, yet its documents must still
    // read as kOk.
    const std::map<int32_t, size_t> lessons = {{11, 5}, {12, 30}, {13, 150}, {14, 5}, {15, 0}};
    for (const auto& [channel, count] : lessons) {
        SCOPED_TRACE(channel);
        const std::string linePath = util->getChannelLineFilePath(channel);
        EXPECT_EQ(linePath, sandbox_.slashed() + "line/" + std::to_string(channel) + ".data");
        CourseLineDocument line;
        ASSERT_EQ(readCourseLineDocument(readFile(linePath), linePath, line), CourseCode::kOk);
        EXPECT_EQ(line.channelId, channel);
        // Tells an empty list from a missing one: for channel 15 it must be true although there
        // are no courses.
        EXPECT_TRUE(line.hasCourseList);
        ASSERT_EQ(line.courses.size(), count);
        for (const LineCourseItem& lesson : line.courses) {
            EXPECT_GT(lesson.courseId, 0);
            EXPECT_GT(lesson.lessonId, 0);
            EXPECT_FALSE(lesson.nameZh.empty());
            // A line break in a name would pass the JSON reader unnoticed, so it is looked for
            // here.
            EXPECT_EQ(lesson.nameZh.find_first_of("\r\n"), std::string::npos);
            // The cover is a URL; the part from "server/" on is also its path in the pack. From a
            // URL like kCover this gives server/covers/lesson_3.png.
            EXPECT_TRUE(fs::is_regular_file(kPack + lesson.cover.substr(lesson.cover.find("server/")))) << lesson.cover;
        }
        std::optional<std::vector<TaskInfo>> tasks;
        const std::string taskPath = util->getChannelTaskFilePath(channel);
        ASSERT_EQ(readChannelTaskDocument(readFile(taskPath), taskPath, items, tasks), CourseCode::kOk);
        ASSERT_TRUE(tasks.has_value());
        // There is one task template for each lesson of the line, so the count from the table
        // applies to both documents.
        ASSERT_EQ(tasks->size(), count);
        for (const TaskInfo& task : *tasks) {
            // Equal sizes mean that each id of the template found its item in the task unit
            // document.
            EXPECT_EQ(task.taskItems.size(), task.taskIds.size()) << "template " << task.id;
        }
    }
    // The template with an empty list, and the lesson it makes current.
    std::optional<std::vector<TaskInfo>> tasks;
    // The code returned is not looked at here, because the loop above has already required kOk for
    // this document.
    readChannelTaskDocument(readFile(util->getChannelTaskFilePath(12)), "tasks 12", items, tasks);
    // Index 19 is the twentieth of channel 12's thirty templates.
    EXPECT_TRUE((*tasks)[19].taskIds.empty());
    EXPECT_TRUE(log_.lines(engine::LogLevel::Warning).empty()) << log_.text();
}

// The course data model finds a usable line through the host for a long channel and says code 2 for an empty one.
TEST_F(HostModelServerTest, CheckCourseDataLoadsTheHostsDocuments) {
    NewChannelInfo channel;
    channel.channelId = 13;
    // checkCourseData takes no argument and works on the current channel, so this must be set
    // before each call.
    pelStaticData::shareData()->setCurChannelData(channel);
    LineData* data = LineData::getInstance();
    ASSERT_EQ(data->checkCourseData(), CourseCode::kOk);
    data->updateHadCompleteForAllLineCourseData(13, true);
    const LineChannelItem line = data->getChannelCourse(13);
    ASSERT_EQ(line.courses.size(), 151u); // with the head item
    // The reader accepts channel 15's line as kOk in the test above; it is the data model that
    // turns a line without lessons into kLineEmpty.
    channel.channelId = 15;
    pelStaticData::shareData()->setCurChannelData(channel);
    EXPECT_EQ(data->checkCourseData(), CourseCode::kLineEmpty);
}

// What the host has of a course document follows the mode of the operation that names it.
TEST_F(HostModelServerTest, CourseDocumentModes) {
    JavaUtil* util = JavaUtil::getInstance();
    CourseLineDocument line;
    // Documents are not requests, so the mode is keyed by the name of the operation that hands out
    // the path.
    model_.setRequestMode("getChannelLineFilePath", sim::RequestMode::Garbage);
    // The path is asked for anew after each change of mode, so that the new mode can act on that
    // call.
    EXPECT_EQ(readCourseLineDocument(readFile(util->getChannelLineFilePath(11)), "line", line),
              CourseCode::kLineUnreadable);
    model_.setRequestMode("getChannelLineFilePath", sim::RequestMode::Error);
    // The operation still names a path under Error, but there is no file at it.
    EXPECT_FALSE(fs::exists(util->getChannelLineFilePath(11)));
    model_.setRequestMode("getChannelLineFilePath", sim::RequestMode::Server);
    // The document is back once the mode is Server again, so neither damage nor removal is
    // lasting.
    EXPECT_EQ(readCourseLineDocument(readFile(util->getChannelLineFilePath(11)), "line", line), CourseCode::kOk);
    model_.setRequestMode("getTaskuniturlPath", sim::RequestMode::Never);
    EXPECT_FALSE(fs::exists(util->getTaskuniturlPath()));
    // The other documents are still there.
    EXPECT_TRUE(fs::is_regular_file(util->getChannelTaskFilePath(11)));
}

// A cover lands in the download folder with the pack's bytes; a channel package is unpacked into its folder.
TEST_F(HostModelServerTest, DownloadsLandInTheDownloadFolder) {
    DataInfo cover = recordOf(kCoverDownload);
    cover.localPath = downloads() + "lesson_3.png";
    // The answer to a finished download is the local path of what was written.
    EXPECT_EQ(send(cover), std::optional<std::string>(cover.localPath));
    // Written as a plain comparison inside EXPECT_TRUE, so a failure does not print two whole
    // pictures.
    EXPECT_TRUE(readFile(cover.localPath) == readFile(kPack + "server/covers/lesson_3.png"));

    DataInfo package = recordOf(kCoverDownload);
    package.key = "channeluisource";
    package.path = "http://res.pelorin.sim/server/packages/ch11_v1";
    package.localPath = "11";
    // The relative destination "11" is placed under the download folder, and the answer names the
    // full path.
    EXPECT_EQ(send(package), std::optional<std::string>(downloads() + "11"));
    // readFile gives an empty text for a missing file, so this proves both that the file exists
    // and that it has content.
    EXPECT_FALSE(readFile(downloads() + "11/disible.txt").empty());
}

// A URL that climbs out of the pack, or a destination outside the download folder, is refused and writes nothing.
TEST_F(HostModelServerTest, DownloadsOutsideTheirFoldersAreRefused) {
    struct Case {
        std::string url;
        std::string localPath;
    };
    const std::string outside = sandbox_.slashed() + "outside.png";
    // The first three rows pair a good destination with a URL that climbs: plainly, with
    // percent-encoded dots in both letter cases, and before the server part. The last four pair a
    // good URL with a bad destination: absolute, climbing out of the download folder, relative,
    // and absolute with a detour through /tmp.
    const std::vector<Case> cases = {
        {"http://res.pelorin.sim/server/covers/../../host/user.json", downloads() + "user.json"},
        {"http://res.pelorin.sim/server/covers/%2e%2e/%2E%2E/vora/lottery.data", downloads() + "lottery.data"},
        {"http://res.pelorin.sim/../server/covers/lesson_1.png", downloads() + "lesson_1.png"},
        {kCover, outside},
        {kCover, downloads() + "../outside.png"},
        {kCover, "../outside.png"},
        {kCover, "/tmp/../" + outside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " -> " + c.localPath);
        DataInfo info = recordOf(kCoverDownload);
        info.path = c.url;
        info.localPath = c.localPath;
        // The log spans the whole test, so the count is taken before each send and every case must
        // add a warning of its own.
        const size_t warnings = log_.count(engine::LogLevel::Warning, "[sim]");
        EXPECT_EQ(send(info), std::optional<std::string>("error"));
        EXPECT_GT(log_.count(engine::LogLevel::Warning, "[sim]"), warnings);
    }
    EXPECT_FALSE(fs::exists(outside));
    // The folder may be missing or empty. The existence test comes first because is_empty throws
    // on a missing path.
    EXPECT_FALSE(fs::exists(downloads()) && !fs::is_empty(downloads()));
}

// The shipped lottery and line layout tables load whole when the data model is made.
TEST_F(HostModelServerTest, LineDataLoadsTheShippedTables) {
    LineData* data = LineData::getInstance();
    // Checked before the look-ups by key, since operator[] on a map adds an entry for a key it
    // does not find.
    ASSERT_EQ(data->lotteryGroups.size(), 3u);
    EXPECT_EQ(data->lotteryGroups["1"].size(), 8u);
    const std::vector<LotteryInfo>& last = data->lotteryGroups["3"];
    ASSERT_EQ(last.size(), 4u);
    for (const LotteryInfo& prize : last) {
        EXPECT_EQ(prize.awardType, 1);
    }
    EXPECT_EQ(data->lotteryGroups["1"][1].awardType, 2);
    for (const auto& [id, prizes] : data->lotteryGroups) {
        for (const LotteryInfo& prize : prizes) {
            // Each prize names two pictures, and both must be in the pack's lottery folder.
            for (const std::string& picture : {prize.image, prize.prizeImage}) {
                EXPECT_TRUE(fs::is_regular_file(kPack + "HDRes/vora/img/lottery/" + picture)) << picture;
            }
        }
    }
    EXPECT_EQ(data->lineSizes.size(), 3u);
    // The station and cloud indexes each need one entry per line size, so a size added to the
    // table without its positions fails here.
    EXPECT_EQ(data->linePositionIndex["station"].size(), data->lineSizes.size());
    EXPECT_EQ(data->linePositionIndex["cloud"].size(), data->lineSizes.size());
    EXPECT_EQ(data->linePositions.size(), 8u);
    EXPECT_TRUE(log_.lines(engine::LogLevel::Warning).empty()) << log_.text();
}

} // namespace
