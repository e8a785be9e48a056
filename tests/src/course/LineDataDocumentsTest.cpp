// The three course documents, their result codes and checkCourseData's order of reading them.

#include "LineDataFixture.h"

namespace coursetest {
namespace {

using LineDataDocumentsTest = LineDataFixture;

TEST_F(LineDataDocumentsTest, ALineDocumentOfAnotherChannelGivesCode9AndAnEmptyLineCarryingItsId) {
    ASSERT_EQ(data()->ansyicLineData(5, readFile(fixturePath("line_channel5.json"))), 1);
    data()->updateTimes["5"] = 1234;

    EXPECT_EQ(data()->ansyicLineData(5, readFile(fixturePath("line_channel7.json"))), 9);
    const LineChannelItem line = data()->getChannelCourse(5);
    EXPECT_EQ(line.channelId, 7);
    EXPECT_TRUE(line.courses.empty());
    EXPECT_EQ(data()->getChannelCourseString(5), "");
    EXPECT_EQ(data()->updateTimes["5"], 0);
    EXPECT_EQ(data()->lineChannels.count("7"), 0u) << "nothing is stored for the other channel";
}

TEST_F(LineDataDocumentsTest, LessonsCarryTheirFieldsInLineOrder) {
    const std::string text = readFile(fixturePath("line_channel5.json"));
    ASSERT_EQ(data()->ansyicLineData(5, text), 1);
    const LineChannelItem line = data()->getChannelCourse(5);
    EXPECT_EQ(line.channelId, 5);
    EXPECT_EQ(line.title, "Spring line");
    EXPECT_EQ(line.subhead, "five stations");
    ASSERT_EQ(line.courses.size(), 5u);
    const LineCourseItem& first = line.courses[0];
    EXPECT_EQ(first.channelId, 5);
    EXPECT_EQ(first.courseId, 501);
    EXPECT_EQ(first.lessonId, 9501);
    EXPECT_EQ(first.name, "Colours");
    EXPECT_EQ(first.nameZh, "颜色第一课") << "line breaks removed";
    EXPECT_EQ(first.description, "first");
    EXPECT_EQ(first.knowledge, "red, blue");
    EXPECT_EQ(first.cover, "http://cdn.example/c/501.png");
    EXPECT_EQ(first.kind, LineCourseItem::kKindLesson);
    EXPECT_EQ(line.courses[4].courseId, 505);
    EXPECT_EQ(data()->getChannelCourseString(5), text);
}

struct LineCase {
    const char* text;
    int32_t code;
    bool stored;  // the channel holds a line afterwards
    bool keepsText;
};

TEST_F(LineDataDocumentsTest, LineDocumentResultCodes) {
    const LineCase cases[] = {
        {"", 3, false, false},
        {"{\"result\":", 3, false, false},
        {"[1,2]", 2, false, false},
        {"{}", 2, false, false},
        {R"({"result":[]})", 2, false, false},
        {R"({"result":{"info":7}})", 2, false, false},
        {R"({"result":{"info":{"channel_id":5,"title":"t"}}})", 2, true, false},
        {R"({"result":{"info":{"channel_id":5,"course":{}}}})", 2, true, false},
        {R"({"result":{"info":{"channel_id":5,"course":[]}}})", 2, true, true},
        {R"({"result":{"info":{"channel_id":"5","course":[{}]}}})", 9, true, false},
        {R"({"result":{"info":{"course":[{}]}}})", 9, true, false},
        {R"({"result":{"info":{"channel_id":5,"course":[{"course_id":"501"},7]}}})", 1, true, true},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.text);
        LineData::destoryLineData();
        data()->updateTimes["5"] = 99;
        EXPECT_EQ(data()->ansyicLineData(5, c.text), c.code);
        EXPECT_EQ(data()->lineChannels.count("5"), c.stored ? 1u : 0u);
        EXPECT_EQ(data()->getChannelCourseString(5), c.keepsText ? c.text : "");
        if (!c.stored) {
            EXPECT_EQ(data()->updateTimes["5"], 99) << "a document that is not read changes nothing";
        }
    }
    // Members of other types keep their defaults; elements that are not objects are default lessons.
    ASSERT_EQ(data()->getChannelCourse(5).courses.size(), 2u);
    EXPECT_EQ(data()->getChannelCourse(5).courses[0].courseId, 0);
    EXPECT_EQ(data()->getChannelCourse(5).courses[1].channelId, 5);
}

TEST_F(LineDataDocumentsTest, AnUnreadableLineLogsTheSourceAndThePlace) {
    EXPECT_EQ(data()->ansyicLineData(5, "{\"result\": nope}", "/sdcard/line5.json"), 3);
    EXPECT_TRUE(log().contains("/sdcard/line5.json is not JSON")) << log().text();
    EXPECT_TRUE(log().contains("at offset 12")) << log().text();
    EXPECT_EQ(data()->ansyicLineData(5, "{\"result\":{}}"), 2);
    EXPECT_TRUE(log().contains("course line document of channel 5 has no object result.info")) << log().text();
}

TEST_F(LineDataDocumentsTest, TaskTemplatesTakeTheirItemsAndPositions) {
    ASSERT_EQ(data()->ansyicTaskItemContent(readFile(fixturePath("taskitems.json"))), 1);
    ASSERT_EQ(data()->ansyicChannelTaskContent(5, readFile(fixturePath("tasks_channel5.json"))), 1);
    const std::vector<TaskInfo>& tasks = data()->channelTasks["5"];
    ASSERT_EQ(tasks.size(), 5u);
    EXPECT_EQ(tasks[0].id, 31);
    EXPECT_EQ(tasks[0].position, 1);
    EXPECT_EQ(tasks[0].taskIds, (std::vector<int32_t>{11, 12}));
    ASSERT_EQ(tasks[0].taskItems.size(), 2u);
    EXPECT_EQ(tasks[0].taskItems[1].name, "Answer");
    EXPECT_EQ(tasks[3].position, 4);
    EXPECT_TRUE(tasks[3].taskIds.empty()) << "an empty task list";
    EXPECT_FALSE(tasks[3].isTaskComplete());
    EXPECT_EQ(tasks[4].taskIds, (std::vector<int32_t>{11, 99}));
    ASSERT_EQ(tasks[4].taskItems.size(), 1u) << "an id the item table lacks is not an item";
    EXPECT_EQ(tasks[4].taskItems[0].id, 11);

    // The line picks up its templates by position.
    ASSERT_EQ(data()->ansyicLineData(5, readFile(fixturePath("line_channel5.json"))), 1);
    EXPECT_EQ(data()->getChannelCourse(5).courses[2].tasks.id, 33);
}

TEST_F(LineDataDocumentsTest, TaskDocumentCodes) {
    EXPECT_EQ(data()->ansyicChannelTaskContent(5, "nope"), 7);
    EXPECT_EQ(data()->ansyicChannelTaskContent(5, "{}"), 1);
    EXPECT_EQ(data()->channelTasks.count("5"), 0u) << "without result nothing is stored";
    EXPECT_EQ(data()->ansyicChannelTaskContent(5, R"({"result":{"info":[]}})"), 1);
    EXPECT_EQ(data()->channelTasks.count("5"), 1u);

    ASSERT_EQ(data()->ansyicTaskItemContent(R"({"result":[{"id":4,"taskname":"a"},{"id":4,"taskname":"b"}]})"), 1);
    ASSERT_EQ(data()->taskItems.size(), 1u);
    EXPECT_EQ(data()->taskItems["4"].name, "b") << "a later id replaces the earlier one";
    EXPECT_EQ(data()->ansyicTaskItemContent("[oops"), 8);
    EXPECT_EQ(data()->taskItems.size(), 1u) << "an unreadable document leaves the table";
    EXPECT_EQ(data()->ansyicTaskItemContent("{}"), 1);
    EXPECT_TRUE(data()->taskItems.empty());
}

struct CheckCase {
    const char* label;
    std::string items;
    std::string tasks;
    std::string line;
    int32_t code;
};

TEST_F(LineDataDocumentsTest, CheckCourseDataReadsTheDocumentsInDependencyOrder) {
    const std::string items = fixturePath("taskitems.json");
    const std::string tasks = fixturePath("tasks_channel5.json");
    const std::string line = fixturePath("line_channel5.json");
    const std::string garbage = packagePath() + "garbage.json";
    writeFile(garbage, "\x01\x02 not json");
    const std::string missing = packagePath() + "missing.json";
    const CheckCase cases[] = {
        {"no item path", "", tasks, line, 6},
        {"no item file", missing, tasks, line, 6},
        {"item file is a folder", packagePath(), tasks, line, 6},
        {"unreadable items", garbage, tasks, line, 8},
        {"no task path", items, "", line, 5},
        {"no task file", items, missing, line, 5},
        {"unreadable tasks", items, garbage, line, 7},
        {"no line path", items, tasks, "", 4},
        {"no line file", items, tasks, missing, 4},
        {"unreadable line", items, tasks, garbage, 3},
        {"foreign line", items, tasks, fixturePath("line_channel7.json"), 9},
        {"all there", items, tasks, line, 1},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.label);
        dropSingletons();
        setHostDocuments(c.items, c.tasks, c.line);
        enterChannel(5);
        EXPECT_EQ(data()->checkCourseData(), c.code);
    }
    // Once the line is there nothing is read again.
    host_.clearCalls();
    EXPECT_EQ(data()->checkCourseData(), 1);
    EXPECT_TRUE(host_.callsTo("getChannelLineFilePath").empty());
    EXPECT_EQ(data()->getChannelCourse(5).courses[0].tasks.id, 31);
}

TEST_F(LineDataDocumentsTest, TaskProgressReplacesAnotherChannels) {
    ASSERT_TRUE(data()->ansyicTaskProgress(5, readFile(fixturePath("progress_channel5.json"))));
    ASSERT_EQ(data()->taskProgress["5"].size(), 5u);
    EXPECT_EQ(data()->taskProgress["5"][2].taskId, 11);
    EXPECT_EQ(data()->taskProgress["5"][2].ranking, 2);

    ASSERT_TRUE(data()->ansyicTaskProgress(3, R"({"result":{"info":[{"taskid":8,"ranking":1}]}})"));
    EXPECT_EQ(data()->taskProgress.count("5"), 0u);
    ASSERT_EQ(data()->taskProgress["3"].size(), 1u);
    EXPECT_EQ(data()->taskProgressText.size(), 2u) << "the raw answers of both are kept";

    EXPECT_FALSE(data()->ansyicTaskProgress(5, "error"));
    EXPECT_EQ(data()->taskProgress.count("3"), 1u) << "an answer that is not JSON changes nothing";
}

TEST_F(LineDataDocumentsTest, ServerAnswersTheStoresKeep) {
    EXPECT_TRUE(data()->ansyicOperaterList(
        R"({"cplist":[{"cpid":1,"sort":0,"cpname":"A","channel_list":"5|7"},{"cpid":2,"sort":1},{"cpid":3,"sort":4}]})",
        true));
    ASSERT_EQ(data()->operators.size(), 1u);
    EXPECT_EQ(data()->operators[0].channelIds, (std::vector<int32_t>{5, 7}));
    EXPECT_EQ(data()->featuredOperators.size(), 1u);
    EXPECT_FALSE(data()->ansyicOperaterList("error", true));
    EXPECT_EQ(data()->operators.size(), 1u);

    const std::string one = R"({"result":{"channelId":9,"type":3,"endTime":2000000000,"sourceUrl":"http://x/p9.zip"}})";
    EXPECT_TRUE(data()->ansyicOneChannelInfo(4, one, false));
    EXPECT_EQ(data()->channelInfoText["4"], one) << "kept under the requested channel";
    EXPECT_EQ(data()->channelInfos["9"].type, 3) << "the record under its own id";
    EXPECT_EQ(data()->channelInfos["9"].endTime, 2000000000);
    EXPECT_EQ(data()->channelInfos["9"].play, 1) << "session-state defaults for the rest";
}

} // namespace
} // namespace coursetest
