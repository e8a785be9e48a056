#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

/// The host's side of a lesson, as the real app plays one in its own activity: "startBunchPlanting" starts it;
/// `lessonSeconds` later the server has marked the lesson's tasks done and granted its reward, and the host sends
/// signal 1000 ("watchBack"), then, `profileSeconds` after that, signal 1002 (the user data changed).
///
/// What the server grants: the template's "rewardvalue" coins when its "rewardtype" is 1 (none otherwise) and
/// `levelsPerLesson` levels, read from the pack's channel task document (`server/course/task/<channel>.json`).
/// The channel is the "channelId" of the lesson's details text. Done tasks are added to the task progress
/// answers of that channel with the template's position as their ranking.
///
/// Time is the host model's frame clock (seconds), handed to every call. Engine thread only.
class LessonPlayer {
public:
    struct Options {
        std::string content; ///< the content pack, slashed
        float lessonSeconds = 2.0f;
        float profileSeconds = 0.5f;
        int32_t levelsPerLesson = 1;
    };

    explicit LessonPlayer(Options options) : options_(std::move(options)) {}

    /// The "startBunchPlanting" arguments (template id, first task item, template position, course id, lesson id,
    /// complete flag, details). A lesson started while another plays is ignored; so is one whose details name no
    /// channel.
    void start(int32_t templateId, int32_t templatePosition, const std::string& details, double now);
    /// The signals due by `now`, in order (1000, then 1002), each once.
    std::vector<int32_t> takeDueSignals(double now);
    bool playing() const { return playing_.has_value(); }
    int lessonsPlayed() const { return lessonsPlayed_; }

    /// The user profile the host reports: `base` with the coins, levels and experience granted so far added.
    std::string profile(const std::string& base) const;
    /// A task progress answer of `channel` with the tasks done in played lessons added to its "info" list; `served`
    /// as it is when nothing was played there or it is no progress document.
    std::string withProgress(const std::string& channel, const std::string& served) const;

private:
    struct Playing {
        int32_t channel = 0;
        int32_t templateId = 0;
        int32_t position = 0;
        double endsAt = 0.0;
    };
    struct Done {
        int64_t taskId = 0;
        int32_t ranking = 0;
    };

    void finish(const Playing& lesson);

    Options options_;
    std::optional<Playing> playing_;
    std::optional<double> profileAt_;
    std::map<int32_t, std::vector<Done>> done_; ///< by channel
    int64_t coins_ = 0;
    int64_t levels_ = 0;
    int lessonsPlayed_ = 0;
};

} // namespace sim
