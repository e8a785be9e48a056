/*
 * Converts JSON texts about courses, tasks, operators and channels into plain structures. The
 * readers share one path: parseJson builds a document, the needed object or array is looked up in
 * it, and the fields are copied into local values that replace the output at the end. Text that is
 * not JSON is a failure, while valid JSON without the expected part mostly counts as success with
 * an empty result; the course line reader gives that case its own code. Task items have to be read
 * before channel tasks, because the task reader resolves ids against the finished item table.
 */
#include "course/CourseDocuments.h"

#include "app/JsonRead.h"
#include "app/TextHelpers.h"
#include "engine/base/Log.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

namespace {

/// Parses any JSON value; false (with a line naming `origin` and the offset) when the text is not JSON.
bool parseJson(rapidjson::Document& doc, const std::string& text, const std::string& origin) {
    // The iterative flag makes RapidJSON keep its parsing state on its own stack instead of
    // recursing, so deeply nested input does not exhaust the call stack. The length is passed
    // explicitly, so parsing does not depend on a terminating zero.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (doc.HasParseError()) {
        engine::logWarning("[course] %s is not JSON (%zu bytes): %s at offset %zu", origin.c_str(), text.size(),
                           rapidjson::GetParseError_En(doc.GetParseError()), doc.GetErrorOffset());
        return false;
    }
    return true;
}

/// The member when it is an object, else null.
const rapidjson::Value* jsonObject(const rapidjson::Value& parent, const char* key) {
    const rapidjson::Value* value = jsonMember(parent, key);
    return value != nullptr && value->IsObject() ? value : nullptr;
}

std::string withoutLineBreaks(std::string text) {
    // Breaks are removed without putting a space in their place: "ab\ncd" becomes "abcd".
    string_replace(text, "\r", "");
    string_replace(text, "\n", "");
    return text;
}

std::vector<int32_t> idsOf(const std::string& list) {
    // Order and duplicates are kept, and empty pieces drop out: "3|8||3" gives 3, 8, 3.
    std::vector<int32_t> ids;
    for (const std::string& piece : splitComponents(list, "|", false)) {
        ids.push_back(__toInt(piece));
    }
    return ids;
}

LineCourseItem lessonOf(const rapidjson::Value& element, int32_t channelId) {
    LineCourseItem lesson;
    // The channel comes from the enclosing document, not from the element, so all lessons of one
    // line carry the same id.
    lesson.channelId = channelId;
    readJsonInt(element, "course_id", lesson.courseId);
    readJsonInt(element, "lesson_id", lesson.lessonId);
    readJsonString(element, "course_name", lesson.name);
    if (readJsonString(element, "course_name_zh", lesson.nameZh)) {
        // The string is moved into the by-value parameter before the result is assigned back, so
        // the same field can be both source and target.
        lesson.nameZh = withoutLineBreaks(std::move(lesson.nameZh));
    }
    readJsonString(element, "description", lesson.description);
    readJsonString(element, "knowledge", lesson.knowledge);
    readJsonString(element, "course_cover", lesson.cover);
    return lesson;
}

} // namespace

int32_t readCourseLineDocument(const std::string& text, const std::string& origin, CourseLineDocument& out) {
    // Empty text shares the code of a parse error but gets a plainer log line.
    if (text.empty()) {
        engine::logWarning("[course] %s is empty", origin.c_str());
        return CourseCode::kLineUnreadable;
    }
    rapidjson::Document doc;
    if (!parseJson(doc, text, origin)) {
        return CourseCode::kLineUnreadable;
    }
    const rapidjson::Value* result = jsonObject(doc, "result");
    const rapidjson::Value* info = result ? jsonObject(*result, "info") : nullptr;
    if (info == nullptr) {
        // The logged name is the first level that failed: "result" when that object is absent,
        // "result.info" when only the inner one is.
        engine::logWarning("[course] %s has no object %s; no course line", origin.c_str(),
                           result ? "result.info" : "result");
        return CourseCode::kLineEmpty;
    }
    CourseLineDocument line;
    // This has to be read before the course loop, since lessonOf copies it into each lesson.
    // Without a readable id the lessons get -1.
    readJsonInt(*info, "channel_id", line.channelId);
    if (const rapidjson::Value* courses = jsonArray(*info, "course")) {
        // Set for an empty array too, so a caller can tell a list with no lessons from a document
        // with no list.
        line.hasCourseList = true;
        line.courses.reserve(courses->Size());
        for (const rapidjson::Value& element : courses->GetArray()) {
            line.courses.push_back(lessonOf(element, line.channelId));
        }
    }
    readJsonString(*info, "title", line.title);
    readJsonString(*info, "subhead", line.subhead);
    out = std::move(line);
    return CourseCode::kOk;
}

int32_t readChannelTaskDocument(const std::string& text, const std::string& origin,
                                const std::map<std::string, TaskItemInfo>& items,
                                std::optional<std::vector<TaskInfo>>& out) {
    rapidjson::Document doc;
    if (!parseJson(doc, text, origin)) {
        return CourseCode::kTasksUnreadable;
    }
    const rapidjson::Value* result = jsonMember(doc, "result");
    const rapidjson::Value* list = result ? jsonArray(*result, "info") : nullptr;
    if (list == nullptr) {
        engine::logInfo("[course] %s has no array %s; no task templates", origin.c_str(),
                        result ? "result.info" : "result");
        // Having no templates is a success. The reset also clears what the caller held before, and
        // it keeps "no list" distinct from an empty list, which gives an engaged optional with an
        // empty vector.
        out.reset();
        return CourseCode::kOk;
    }
    std::vector<TaskInfo> templates;
    templates.reserve(list->Size());
    for (const rapidjson::Value& element : list->GetArray()) {
        TaskInfo task;
        readJsonInt(element, "id", task.id);
        readJsonString(element, "name", task.name);
        readJsonInt(element, "rewardtype", task.rewardType);
        readJsonInt(element, "rewardvalue", task.rewardValue);
        std::string taskList;
        if (readJsonString(element, "tasklist", taskList)) {
            task.taskIds = idsOf(taskList);
        }
        // Ids without an entry in the item table are skipped but stay in taskIds, so the two
        // vectors must not be matched by index. With "4|9|6" and no item 9, taskIds holds 4, 9, 6
        // and taskItems holds the items 4 and 6.
        for (int32_t id : task.taskIds) {
            // Keys are the ids in decimal, so the first match in key order is the one under that key.
            auto item = items.find(__toString(id));
            if (item != items.end()) {
                task.taskItems.push_back(item->second);
            }
        }
        // Positions count from 1 in document order. The size is read before the push, so the first
        // template gets 0 + 1 = 1.
        task.position = static_cast<int32_t>(templates.size()) + 1;
        templates.push_back(std::move(task));
    }
    out = std::move(templates);
    return CourseCode::kOk;
}

int32_t readTaskItemDocument(const std::string& text, const std::string& origin,
                             std::map<std::string, TaskItemInfo>& out) {
    rapidjson::Document doc;
    if (!parseJson(doc, text, origin)) {
        return CourseCode::kItemsUnreadable;
    }
    std::map<std::string, TaskItemInfo> items;
    if (const rapidjson::Value* list = jsonArray(doc, "result")) {
        for (const rapidjson::Value& element : list->GetArray()) {
            TaskItemInfo item;
            readJsonInt(element, "id", item.id);
            readJsonInt(element, "rewardtype", item.rewardType);
            readJsonInt(element, "rewardvalue", item.rewardValue);
            readJsonString(element, "taskdesc", item.description);
            readJsonString(element, "taskname", item.name);
            readJsonInt(element, "tasktype", item.type);
            // std::move is only a cast, so the key is built from item.id before the assignment
            // takes the contents. Elements without a readable "id" all share the default id's key,
            // and the last of them remains.
            items[__toString(item.id)] = std::move(item);
        }
    } else {
        engine::logInfo("[course] %s has no array result; the task item table is empty", origin.c_str());
    }
    out = std::move(items);
    return CourseCode::kOk;
}

bool readTaskProgressDocument(const std::string& text, const std::string& origin,
                              std::optional<std::vector<TaskHadCompleteInfo>>& out) {
    rapidjson::Document doc;
    if (!parseJson(doc, text, origin)) {
        return false;
    }
    const rapidjson::Value* result = jsonMember(doc, "result");
    const rapidjson::Value* list = result ? jsonArray(*result, "info") : nullptr;
    if (list == nullptr) {
        // An absent list is reported as an empty optional with a true result and no log line; an
        // empty array gives an engaged optional holding no completions.
        out.reset();
        return true;
    }
    std::vector<TaskHadCompleteInfo> completions;
    completions.reserve(list->Size());
    for (const rapidjson::Value& element : list->GetArray()) {
        TaskHadCompleteInfo done;
        readJsonInt(element, "taskid", done.taskId);
        readJsonInt(element, "ranking", done.ranking);
        completions.push_back(done);
    }
    out = std::move(completions);
    return true;
}

bool readOperatorDocument(const std::string& text, const std::string& origin, std::vector<OperaterInfo>& operators,
                          std::vector<OperaterInfo>& featured) {
    rapidjson::Document doc;
    if (!parseJson(doc, text, origin)) {
        return false;
    }
    std::vector<OperaterInfo> plain;
    std::vector<OperaterInfo> top;
    // Without a "cplist" array both local lists stay empty, and the caller's lists are still
    // replaced by them below.
    if (const rapidjson::Value* list = jsonArray(doc, "cplist")) {
        for (const rapidjson::Value& element : list->GetArray()) {
            OperaterInfo info;
            std::string channels;
            if (readJsonString(element, "channel_list", channels)) {
                info.channelIds = idsOf(channels);
            }
            readJsonString(element, "cpdesc", info.desc);
            readJsonInt(element, "cpid", info.id);
            readJsonString(element, "cplogo", info.logo);
            readJsonString(element, "cpname", info.name);
            readJsonString(element, "cpsubtitle", info.subtitle);
            readJsonString(element, "cptitle", info.title);
            readJsonInt(element, "sort", info.sort);
            // The split keeps document order inside each list; the value of sort chooses the list
            // and does not order its entries.
            if (info.sort == 0) {
                plain.push_back(std::move(info));
            } else if (info.sort == 1) {
                top.push_back(std::move(info));
            }
        }
    }
    operators = std::move(plain);
    featured = std::move(top);
    return true;
}

bool readOneChannelDocument(const std::string& text, const std::string& origin, std::optional<NewChannelInfo>& out) {
    rapidjson::Document doc;
    if (!parseJson(doc, text, origin)) {
        return false;
    }
    const rapidjson::Value* result = jsonObject(doc, "result");
    if (result == nullptr) {
        out.reset();
        return true;
    }
    NewChannelInfo channel;
    readJsonInt(*result, "channelId", channel.channelId);
    readJsonString(*result, "cover", channel.cover);
    readJsonString(*result, "desc", channel.desc);
    // One temporary serves both times, so each is copied only after its own read succeeds. Without
    // that check a document lacking "startTime" could take over the value of "endTime".
    int32_t time = 0;
    if (readJsonInt(*result, "endTime", time)) {
        channel.endTime = time;
    }
    readJsonString(*result, "label", channel.label);
    readJsonInt(*result, "lessonId", channel.lessonId);
    if (readJsonInt(*result, "startTime", time)) {
        channel.startTime = time;
    }
    readJsonInt(*result, "type", channel.type);
    readJsonInt(*result, "play", channel.play);
    readJsonString(*result, "sourceUrl", channel.sourceUrl);
    readJsonInt(*result, "release", channel.release);
    readJsonInt(*result, "tasktemplateid", channel.tasktemplateid);
    readJsonString(*result, "redirecturl", channel.redirecturl);
    out = std::move(channel);
    return true;
}
