#pragma once

#include "course/TaskInfo.h"

#include <cstdint>
#include <string>
#include <vector>

/// One station of a course line: a lesson, or the head item that stands for the line's start. Plain value.
struct LineCourseItem {
    static constexpr int32_t kKindLesson = 1;
    static constexpr int32_t kKindHead = 2;

    int32_t channelId = -1;
    int32_t courseId = 0; ///< the id in lesson keys
    int32_t lessonId = 0; ///< live-lesson id handed to the host
    std::string name;
    std::string nameZh; ///< without carriage returns or line feeds
    std::string description;
    std::string knowledge;
    std::string cover; ///< picture URL
    int32_t kind = kKindLesson;
    bool isCurrent = false; ///< the one lesson the line view centres on
    TaskInfo tasks;

    bool isNewCourse() const { return !tasks.isTaskComplete(); }
};

/// One channel's course line, lessons in line order. Plain value.
struct LineChannelItem {
    std::vector<LineCourseItem> courses;
    int32_t channelId = 0;
    std::string title;
    std::string subhead;
};
