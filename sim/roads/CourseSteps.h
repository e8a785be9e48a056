#pragma once

#include "sim/roads/Road.h"
#include "sim/roads/RoadTaps.h"

#include <functional>
#include <string>

namespace sim {

/// The course platform's part of a road, seen from the user's side: host signal 1001 opens the platform, the
/// channel list arrives and the transfer screen shows it, the user taps the road's channel and its line is shown.
/// With `lesson` the user then taps the current lesson and its task panel, the host plays the lesson, and the
/// road follows the return: the red flag, the coin dialog (tapped away), the level-up dialog when one comes, and
/// the line moving on to the next lesson.
///
/// Each step waits for what the app shows, at most `kStepFrames` frames; a step that times out ends the steps
/// with a line saying what was missing. Engine thread; one instance per road run.
class CourseSteps {
public:
    using Print = std::function<void(const std::string&)>;
    using EnterStage = std::function<void(const std::string&)>;

    static constexpr int kStepFrames = 900;

    CourseSteps(const RoadOptions& options, bool lesson, HostModel& host, Print print, EnterStage enterStage);

    /// Lessons (the head item not counted) of the channel's line in the course data model.
    static int lessonsOf(int32_t channelId);

    /// Signal 1001, as the host's course button sends it.
    void open(int frame);
    /// Before each frame is stepped: the finger's next report.
    void beforeFrame() { taps_.beforeFrame(); }
    /// After each frame: looks at what the app shows and takes the next step.
    void afterFrame(int frame);

    bool started() const { return step_ != Step::None; }
    /// Every step ran, or one timed out.
    bool finished() const { return step_ == Step::Done || step_ == Step::Failed; }
    /// The channel's line was shown with its lessons.
    bool lineShown() const { return lineShown_; }
    /// The lesson road: the line moved on after the rewards.
    bool lessonDone() const { return lessonDone_; }

private:
    enum class Step {
        None,
        Opening,
        Listing,
        Transfer,
        Entering,
        Line,
        Panel,
        Starting,
        Playing,
        Returning,
        RedFlag,
        CoinDialog,
        Counting,
        Advancing,
        Done,
        Failed,
    };

    void go(Step next, int frame);
    bool waited(int frames, int frame) const { return frame - since_ >= frames; }
    void enterChannel(int frame);
    void stepLesson(int frame);
    void print(int frame, const std::string& line) const;

    const RoadOptions& options_;
    const bool lesson_;
    HostModel& host_;
    Print print_;
    EnterStage enterStage_;
    RoadTaps taps_;
    Step step_ = Step::None;
    int since_ = 0; ///< the frame the current step began
    bool tapped_ = false;
    int currentBefore_ = -1;
    bool lineShown_ = false;
    bool lessonDone_ = false;
};

} // namespace sim
