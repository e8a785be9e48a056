#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// One task item of the task item table (the host's task item document). Plain value.
struct TaskItemInfo {
    int32_t id = 0;
    std::string name;        ///< "taskname"
    std::string description; ///< "taskdesc"
    int32_t type = 0;        ///< "tasktype"
    int32_t rewardType = 0;
    int32_t rewardValue = 0;
};

/// One task item the server reported done for a lesson. Plain value.
struct TaskHadCompleteInfo {
    int32_t taskId = 0;
    int32_t ranking = 0; ///< 1-based position of the lesson on its line
};

/// The task template of one lesson (from the channel task document) and how much of it is done. Plain value.
struct TaskInfo {
    int32_t id = 0; ///< template id ("tasktemplateid" towards the host)
    std::string name;
    int32_t rewardType = 0;
    int32_t rewardValue = 0;
    std::vector<int32_t> taskIds;               ///< the template's items, in order
    std::vector<TaskItemInfo> taskItems;        ///< those of taskIds the item table knows, same order
    std::vector<TaskHadCompleteInfo> completed; ///< items reported done
    int32_t position = 0;                       ///< 1-based place of the template in its document

    /// A template without items is never complete.
    bool isTaskComplete() const { return !taskIds.empty() && completed.size() >= taskIds.size(); }
};
