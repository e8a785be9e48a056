#pragma once

#include "app/NewChannelInfo.h"
#include "course/LineCourseItem.h"
#include "course/OperaterInfo.h"
#include "course/TaskInfo.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Readers of the course documents the host hands over (course line, channel tasks, task items) and of the
// server answers the course stores keep (task progress, operator list, one channel). Each gives a whole result or
// nothing: on failure its output is untouched and one "[course]" line names `origin` (a file or an answer) and
// the place that was wrong. Members of another JSON type than expected leave their field at its default.
// Stateless; any thread.

/// What a course line document holds.
struct CourseLineDocument {
    int32_t channelId = -1;     ///< info."channel_id"; -1 when it has none
    bool hasCourseList = false; ///< info."course" is an array
    std::vector<LineCourseItem> courses;
    std::string title;
    std::string subhead;
};

/// The codes of the course documents, as checkCourseData reports them.
namespace CourseCode {
constexpr int32_t kOk = 1;
constexpr int32_t kLineEmpty = 2;        ///< no course data in the line document (or an empty line)
constexpr int32_t kLineUnreadable = 3;   ///< the line document is empty or not JSON
constexpr int32_t kLineMissing = 4;      ///< no course line file
constexpr int32_t kTasksMissing = 5;     ///< no channel task file
constexpr int32_t kItemsMissing = 6;     ///< no task item file
constexpr int32_t kTasksUnreadable = 7;  ///< the channel task document is not JSON
constexpr int32_t kItemsUnreadable = 8;  ///< the task item document is not JSON
constexpr int32_t kLineForeign = 9;      ///< the line document belongs to another channel
} // namespace CourseCode

/// kOk with `out` filled; kLineUnreadable or kLineEmpty (no result.info object) otherwise.
int32_t readCourseLineDocument(const std::string& text, const std::string& origin, CourseLineDocument& out);

/// kOk, or kTasksUnreadable. `out` holds the templates (each with the items of `items` it names) when the
/// document has result."info", and stays empty otherwise.
int32_t readChannelTaskDocument(const std::string& text, const std::string& origin,
                                const std::map<std::string, TaskItemInfo>& items,
                                std::optional<std::vector<TaskInfo>>& out);

/// kOk with `out` replaced by the items of the array "result" keyed by id in decimal (a later id replaces an
/// earlier one; no array gives an empty table); kItemsUnreadable otherwise.
int32_t readTaskItemDocument(const std::string& text, const std::string& origin,
                             std::map<std::string, TaskItemInfo>& out);

/// False when the text is not JSON. `out` holds the completions of result."info" when that is an array.
bool readTaskProgressDocument(const std::string& text, const std::string& origin,
                              std::optional<std::vector<TaskHadCompleteInfo>>& out);

/// False when the text is not JSON; else both lists are replaced from "cplist" (sort 0 and 1; others dropped).
bool readOperatorDocument(const std::string& text, const std::string& origin, std::vector<OperaterInfo>& operators,
                          std::vector<OperaterInfo>& featured);

/// False when the text is not JSON. `out` holds the channel of "result" when the document has one.
bool readOneChannelDocument(const std::string& text, const std::string& origin, std::optional<NewChannelInfo>& out);
