// The current lesson of a line, the head item in front of it, and the award level.

#include "LineDataFixture.h"

namespace coursetest {
namespace {

class LineDataCurrentLessonTest : public LineDataFixture {
protected:
    /// A line of `count` lessons 1..count on channel 5, each with a two-item template (items 11 and 12), or with an
    /// empty template for the lessons in `emptyTemplates`.
    void makeLine(int count, std::vector<int> emptyTemplates = {}) {
        std::string lessons;
        std::string templates;
        for (int i = 1; i <= count; ++i) {
            const bool empty = std::find(emptyTemplates.begin(), emptyTemplates.end(), i) != emptyTemplates.end();
            lessons += (i > 1 ? "," : "") + std::string(R"({"course_id":)") + std::to_string(i) + "}";
            templates += (i > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(30 + i) +
                         R"(,"tasklist":")" + (empty ? "" : "11|12") + "\"}";
        }
        ASSERT_EQ(data()->ansyicChannelTaskContent(5, R"({"result":{"info":[)" + templates + "]}}"), 1);
        ASSERT_EQ(data()->ansyicLineData(5, R"({"result":{"info":{"channel_id":5,"course":[)" + lessons + "]}}}"),
                  1);
    }

    /// Progress for channel 5: both items done for the lessons at these rankings.
    void complete(std::vector<int> rankings) {
        std::string entries;
        for (int ranking : rankings) {
            for (int task : {11, 12}) {
                entries += (entries.empty() ? "" : ",") + std::string(R"({"taskid":)") + std::to_string(task) +
                           R"(,"ranking":)" + std::to_string(ranking) + "}";
            }
        }
        ASSERT_TRUE(data()->ansyicTaskProgress(5, R"({"result":{"info":[)" + entries + "]}}"));
    }

    /// The course ids of the line, 0 for the head item, and which one is current ("*").
    std::string picture() {
        std::string out;
        for (const LineCourseItem& item : data()->getChannelCourse(5).courses) {
            out += (out.empty() ? "" : " ") + std::string(item.kind == LineCourseItem::kKindHead ? "H" : "") +
                   (item.kind == LineCourseItem::kKindHead ? "" : std::to_string(item.courseId)) +
                   (item.isCurrent ? "*" : "");
        }
        return out;
    }
};

TEST_F(LineDataCurrentLessonTest, AFreshLineGetsItsHeadItemOnceAndProgressLandsBehindIt) {
    makeLine(3);
    data()->updateHadCompleteForAllLineCourseData(5, true);
    EXPECT_EQ(picture(), "H 1* 2 3");
    data()->updateHadCompleteForAllLineCourseData(5, true);
    EXPECT_EQ(picture(), "H 1* 2 3") << "no second head item";

    complete({1});
    data()->updateHadCompleteForAllLineCourseData(5, true);
    EXPECT_EQ(picture(), "H 1 2* 3") << "ranking 1 is the first lesson, behind the head item";
    EXPECT_EQ(data()->getChannelCourse(5).courses[1].tasks.completed.size(), 2u);
    data()->updateHadCompleteForAllLineCourseData(5, true);
    EXPECT_EQ(data()->getChannelCourse(5).courses[1].tasks.completed.size(), 2u) << "a task is merged once";
}

TEST_F(LineDataCurrentLessonTest, ProgressBeforeTheHeadItemCountsFromTheFirstLesson) {
    makeLine(3);
    complete({1, 2, 7});
    data()->updateHadCompleteForAllLineCourseData(5, true);
    EXPECT_EQ(picture(), "H 1 2 3*") << "ranking 7 lies outside the line and is ignored";
}

TEST_F(LineDataCurrentLessonTest, AllLessonsCompleteMarkTheLast) {
    makeLine(3);
    complete({1, 2, 3});
    data()->updateHadCompleteForAllLineCourseData(0, true);
    EXPECT_EQ(picture(), "H 1 2 3*");
}

TEST_F(LineDataCurrentLessonTest, TheLessonJustFinishedKeepsTheFocusUntilTheLineAdvances) {
    makeLine(5);
    complete({1, 2, 3});
    data()->curCourse.courseId = 3;
    data()->updateHadCompleteForAllLineCourseData(5, false);
    EXPECT_EQ(picture(), "H 1 2 3* 4 5");
    data()->updateHadCompleteForAllLineCourseData(5, true);
    EXPECT_EQ(picture(), "H 1 2 3 4* 5");

    data()->curCourse.courseId = 2; // not the lesson just before the first open one
    data()->updateHadCompleteForAllLineCourseData(5, false);
    EXPECT_EQ(picture(), "H 1 2 3 4* 5");
}

TEST_F(LineDataCurrentLessonTest, TheFocusDoesNotStayWhenTheNextLessonIsTheLast) {
    makeLine(4);
    complete({1, 2, 3});
    data()->curCourse.courseId = 3;
    data()->updateHadCompleteForAllLineCourseData(5, false);
    EXPECT_EQ(picture(), "H 1 2 3 4*");
}

TEST_F(LineDataCurrentLessonTest, ALessonWithAnEmptyTemplateCanBeCurrentButIsNeverDone) {
    makeLine(3, {2});
    complete({1, 2});
    data()->updateHadCompleteForAllLineCourseData(5, true);
    EXPECT_EQ(picture(), "H 1 2* 3");
    const LineCourseItem lesson = data()->getChannelCourse(5).courses[2];
    EXPECT_EQ(lesson.tasks.completed.size(), 2u);
    EXPECT_FALSE(lesson.tasks.isTaskComplete());
    EXPECT_TRUE(lesson.isNewCourse());
}

TEST_F(LineDataCurrentLessonTest, OtherChannelsAreLeftAlone) {
    makeLine(2);
    ASSERT_EQ(data()->ansyicLineData(6, R"({"result":{"info":{"channel_id":6,"course":[{"course_id":60}]}}})"), 1);
    data()->updateHadCompleteForAllLineCourseData(5, true);
    EXPECT_EQ(data()->getChannelCourse(6).courses.size(), 1u);
    data()->updateHadCompleteForAllLineCourseData(0, true);
    EXPECT_EQ(data()->getChannelCourse(6).courses.size(), 2u) << "0 reaches every line";
    EXPECT_TRUE(data()->getChannelCourse(6).courses[1].isCurrent);
}

TEST(LineDataAwardLevel, ScoreToLevel) {
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 1}, {9, 1}, {10, 2}, {55, 6}, {99, 10}, {100, 11}, {101, 11}, {5000, 11},
        {-1, 1}, {-9, 1}, {-10, 1}, {-500, 1}, {INT32_MAX, 11}, {INT32_MIN, 1},
    };
    for (const auto& [score, level] : cases) {
        EXPECT_EQ(LineData::getAwardLevel(score), level) << score;
    }
}

} // namespace
} // namespace coursetest
