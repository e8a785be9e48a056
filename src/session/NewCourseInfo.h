#pragma once

#include <cstdint>
#include <string>

/// One scheduled lesson of the week, or a placeholder for a day without one. Plain value.
struct NewCourseInfo {
    static constexpr int32_t kNoLesson = -1;       ///< the day has no lesson
    static constexpr int32_t kUnreadableWeek = -2; ///< the schedule could not be read

    int32_t lesson_id = 0;
    std::string title_zh;
    std::string tips;
    std::string show_age;
    std::string cover_src;
    int32_t start_time = 0; ///< seconds since the epoch
    int32_t end_time = 0;   ///< seconds since the epoch
    int32_t weekday = 0;    ///< 0 = Sunday ... 6 = Saturday, local time
};

/// One scheduled day: how many consecutive entries of the course list belong to it.
struct DayInfo {
    int32_t count = 0;
    int32_t weekday = 0; ///< 0 = Sunday ... 6 = Saturday
};
