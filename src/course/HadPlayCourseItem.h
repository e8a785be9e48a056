#pragma once

#include <cstdint>

/// One lesson of the user's play history in a channel, as the user store keeps it. Plain value.
struct HadPlayCourseItem {
    int32_t courseId = 0;
    int32_t lessonId = 0;
    int32_t watchEffect = 0;
    int32_t reserved = 0; ///< always 0
    int32_t watchedOver = 0;
    int32_t watchTime = 0; ///< seconds
    int32_t isReview = 0;
    int32_t reviewDuration = 0;
    int32_t reviewLessonId = 0;
    int32_t reviewTime = 0;

    bool operator==(const HadPlayCourseItem& other) const;
    bool operator!=(const HadPlayCourseItem& other) const { return !(*this == other); }
};

inline bool HadPlayCourseItem::operator==(const HadPlayCourseItem& o) const {
    return courseId == o.courseId && lessonId == o.lessonId && watchEffect == o.watchEffect &&
           reserved == o.reserved && watchedOver == o.watchedOver && watchTime == o.watchTime &&
           isReview == o.isReview && reviewDuration == o.reviewDuration && reviewLessonId == o.reviewLessonId &&
           reviewTime == o.reviewTime;
}
