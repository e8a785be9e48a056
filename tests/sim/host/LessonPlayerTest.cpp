/*
 * Runs lessons in a player that has no clock of its own: each test passes in the time, so the
 * moments at which signals fall due can be checked exactly. A lesson is started with a template
 * and a details document, its signals are collected with takeDueSignals, and its reward then shows
 * in the profile and in the channel's progress.
 */
#include "sim/host/LessonPlayer.h"

#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

const std::string kPack = std::string(PELORIN_ASSETS_DIR) + "/";
// Template 12501 of channel 12's task document: 10 coins, tasks 101 and 102.
constexpr int32_t kTemplate = 12501;
// The channelId decides whose progress the lesson changes; the tests ask for channel 12 and, as a
// counter-check, channel 11.
constexpr const char* kDetails = R"({"result":{"channelId":12,"courseId":12001,"lessonId":912001}})";
constexpr const char* kUser = R"({"uid":10001,"name":"Pelo","level":9,"wiseCoin":120,"expPoint":0})";

sim::LessonPlayer player() {
    return sim::LessonPlayer(sim::LessonPlayer::Options{kPack});
}

// Does no checking: the text must be valid JSON and hold `name` as an integer.
int64_t member(const std::string& json, const char* name) {
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    return doc[name].GetInt64();
}

// (taskid, ranking) pairs of a progress answer.
std::vector<std::pair<int64_t, int64_t>> progressOf(const std::string& json) {
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    std::vector<std::pair<int64_t, int64_t>> tasks;
    for (const rapidjson::Value& entry : doc["result"]["info"].GetArray()) {
        tasks.emplace_back(entry["taskid"].GetInt64(), entry["ranking"].GetInt64());
    }
    return tasks;
}

TEST(LessonPlayerTest, ALessonEndsWithWatchBackThenTheChangedProfileEachOnce) {
    sim::LessonPlayer lessons = player();
    lessons.start(kTemplate, 1, kDetails, 10.0);
    // Started at 10.0, the lesson gives 1000 at 12.0 and 1002 half a second later. The calls just
    // before and after each moment show that a signal is neither early nor repeated.
    EXPECT_TRUE(lessons.takeDueSignals(11.9).empty());
    EXPECT_EQ(lessons.takeDueSignals(12.0), std::vector<int32_t>{1000});
    EXPECT_TRUE(lessons.takeDueSignals(12.4).empty());
    EXPECT_EQ(lessons.takeDueSignals(12.5), std::vector<int32_t>{1002});
    EXPECT_TRUE(lessons.takeDueSignals(100.0).empty());
    EXPECT_EQ(lessons.lessonsPlayed(), 1);
}

TEST(LessonPlayerTest, TheProfileAndTheChannelsProgressCarryTheLessonsReward) {
    sim::LessonPlayer lessons = player();
    const std::string served = R"({"result":{"channelId":12,"info":[{"taskid":101,"ranking":1}]}})";
    // Before a lesson has been played, both texts come back unchanged to the byte.
    EXPECT_EQ(lessons.profile(kUser), kUser);
    EXPECT_EQ(lessons.withProgress("12", served), served);

    lessons.start(kTemplate, 2, kDetails, 0.0);
    lessons.takeDueSignals(5.0);
    const std::string user = lessons.profile(kUser);
    // The 120 coins served plus the template's 10.
    EXPECT_EQ(member(user, "wiseCoin"), 130);
    EXPECT_EQ(member(user, "level"), 10);
    // The served entry stays in front and the lesson's two tasks are appended with ranking 2, so
    // task 101 appears twice instead of being replaced.
    const std::vector<std::pair<int64_t, int64_t>> expected = {{101, 1}, {101, 2}, {102, 2}};
    EXPECT_EQ(progressOf(lessons.withProgress("12", served)), expected);
    EXPECT_EQ(lessons.withProgress("11", served), served) << "another channel's progress is not touched";
    EXPECT_EQ(lessons.withProgress("12", "<html>"), "<html>");
}

TEST(LessonPlayerTest, LessonsThatCannotBePlayedChangeNothing) {
    sim::LessonPlayer lessons = player();
    lessons.start(kTemplate, 1, "not json", 0.0);
    // Valid JSON, but without a channelId and a lessonId, so no lesson starts.
    lessons.start(kTemplate, 1, R"({"result":{"courseId":12001}})", 0.0);
    EXPECT_FALSE(lessons.playing());
    lessons.start(kTemplate, 1, kDetails, 0.0);
    lessons.start(12502, 2, kDetails, 1.0); // while the first plays
    // Ten seconds on, a single call yields 1000 alone and not 1002 as well, so one late call does
    // not deliver both signals.
    EXPECT_EQ(lessons.takeDueSignals(10.0), std::vector<int32_t>{1000});
    EXPECT_EQ(member(lessons.profile(kUser), "wiseCoin"), 130) << "only the first lesson was played";
}

} // namespace
