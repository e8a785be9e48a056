/*
 * Drives the course platform as a user would, through a state machine polled once per frame. After
 * open has sent the first signal, afterFrame looks at what the app shows, reports a stage name
 * through the enterStage callback and moves on with go, which also restarts the frame count behind
 * every wait and the time limit. It handles the way to the channel's line itself and leaves the
 * lesson and its rewards to stepLesson. Taps go through one shared RoadTaps, and no step is taken
 * while that is busy.
 */
#include "sim/roads/CourseSteps.h"

#include "course/LineData.h"
#include "course/dialogs/CoinRewardDialog.h"
#include "course/dialogs/voraDialog.h"
#include "course/line/CourseLineLayer.h"
#include "course/line/LessonButton.h"
#include "course/line/SigleLineLayer.h"
#include "course/tasks/TaskItem.h"
#include "course/tasks/TaskPanel.h"
#include "course/transfer/ChannelButton.h"
#include "course/transfer/TransferLayer.h"
#include "course/voraScene.h"
#include "course/widgets/LabelButton.h"
#include "engine/scene/Director.h"
#include "net/DownLoadUtil.h"
#include "sim/host/AppEntry.h"

#include <algorithm>
#include <cstdio>

namespace sim {
namespace {

// The request key of the channel list, as the course data model sends it.
const char* const kChannelListKey = "channellist";
// Frames the covers of the channel list take to arrive, and a screen to settle before its picture or a tap.
constexpr int kSettleFrames = 40;
// After the line moved on: its scroll (1 s) and the level-change effect (1.3 s later).
constexpr int kAdvanceFrames = 150;

// Null when there is no scene, when no child has the tag, or when the child is of another type, so
// callers treat all three as "not shown yet".
template <typename Screen>
Screen* screenOf(int tag) {
    voraScene* scene = voraScene::getInstance();
    return scene ? dynamic_cast<Screen*>(scene->getChildByTag(tag)) : nullptr;
}

SigleLineLayer* lineView() {
    CourseLineLayer* screen = screenOf<CourseLineLayer>(voraScene::kCourseLineTag);
    return screen ? screen->getLineView() : nullptr;
}

// The centre of `node` when it is shown and inside the window.
std::optional<engine::Vec2> tappable(const engine::Node* node) {
    const std::optional<engine::Vec2> centre = RoadTaps::centreOf(node);
    const engine::Size window = engine::Director::getInstance()->getVisibleSize();
    // The edges count as inside: in a window 960 wide, x = 960 can be tapped and x = 961 cannot.
    if (!centre || centre->x < 0 || centre->y < 0 || centre->x > window.width || centre->y > window.height) {
        return std::nullopt;
    }
    return centre;
}

// Whole numbers for the log: (120.4, 300.6) reads "(120, 301)".
std::string at(const engine::Vec2& point) {
    char text[48];
    std::snprintf(text, sizeof text, "(%.0f, %.0f)", point.x, point.y);
    return text;
}

} // namespace

// The options and the host are kept by reference and must outlive this object. An empty print
// callback is tolerated, but enterStage is called unchecked and must be set.
CourseSteps::CourseSteps(const RoadOptions& options, bool lesson, HostModel& host, Print print,
                         EnterStage enterStage)
    : options_(options), lesson_(lesson), host_(host), print_(std::move(print)), enterStage_(std::move(enterStage)) {}

int CourseSteps::lessonsOf(int32_t channelId) {
    // Without a data model the count is 0, which keeps the Entering step waiting.
    if (LineData::isInstanceNull()) {
        return 0;
    }
    const LineChannelItem line = LineData::getInstance()->getChannelCourse(channelId);
    // Items of other kinds are skipped: a line of five items, one of them not a lesson, gives 4.
    return static_cast<int>(std::count_if(line.courses.begin(), line.courses.end(), [](const LineCourseItem& item) {
        return item.kind == LineCourseItem::kKindLesson;
    }));
}

void CourseSteps::open(int frame) {
    print(frame, "host signal 1001 (transSignalToNative): open the course platform");
    AppEntry::transSignalToNative(1001, std::string());
    go(Step::Opening, frame);
}

// Every change of step must come through here: a stale start frame would let waits pass at once
// and the time limit strike early.
void CourseSteps::go(Step next, int frame) {
    step_ = next;
    since_ = frame;
    tapped_ = false;
}

void CourseSteps::afterFrame(int frame) {
    // Frames spent on a tap still count towards the waits and the limit, because the start frame
    // is not shifted.
    if (!started() || finished() || taps_.busy()) {
        return;
    }
    voraScene* scene = voraScene::getInstance();
    switch (step_) {
    case Step::Opening:
        if (scene) {
            enterStage_("platform");
            go(Step::Listing, frame);
        }
        break;
    case Step::Listing:
        // The list counts as arrived once its request no longer runs; whether the channel has
        // lessons is checked in Entering.
        if (!DownLoadUtil::getInstance()->isServerRequestRunning(kChannelListKey)) {
            enterStage_("channel-list");
            go(Step::Transfer, frame);
        }
        break;
    case Step::Transfer:
        // Entered at frame 100, this step acts at frame 140. The stage is reported before the tap,
        // while the screen is still untouched.
        if (waited(kSettleFrames, frame)) {
            enterStage_("transfer");
            enterChannel(frame);
            go(Step::Entering, frame);
        }
        break;
    case Step::Entering:
        // The screen can be in front before its data has come, so both the current layer and at
        // least one lesson are required.
        if (scene && scene->getCurShowLayerTag() == voraScene::kCourseLineTag &&
            lessonsOf(options_.courseChannel) > 0) {
            enterStage_("channel");
            lineShown_ = true;
            go(lesson_ ? Step::Line : Step::Done, frame);
        }
        break;
    // Line to Advancing arrive here; None, Done and Failed have already returned above.
    default:
        stepLesson(frame);
        break;
    }
    // A step entered at frame 100 may still succeed at 1000 and fails at 1001. One that has just
    // moved on has waited 0 frames, so it cannot fail in the same call.
    if (!finished() && step_ != Step::None && frame - since_ > kStepFrames) {
        print(frame, "gave up waiting: the course steps stopped after " + std::to_string(kStepFrames) + " frames");
        step_ = Step::Failed;
    }
}

// The channel's button on the transfer screen when it is in sight; otherwise the host's own way in, signal 1016.
void CourseSteps::enterChannel(int frame) {
    const int32_t channel = options_.courseChannel;
    if (TransferLayer* transfer = screenOf<TransferLayer>(voraScene::kTransferTag)) {
        for (const auto* row : {&transfer->getFirstRowButtons(), &transfer->getSecondRowButtons()}) {
            for (const engine::RefPtr<ChannelButton>& button : *row) {
                if (button->getChannelInfo().channelId != channel) {
                    continue;
                }
                // A matching button outside the window does not end the search; if no other match
                // can be tapped, the signal below is used.
                if (const std::optional<engine::Vec2> centre = tappable(button.get())) {
                    print(frame, "tap channel " + std::to_string(channel) + " at " + at(*centre));
                    taps_.tap(*centre);
                    return;
                }
            }
        }
    }
    const std::string text = "{\"channelId\":" + std::to_string(channel) + "}";
    print(frame, "channel " + std::to_string(channel) + " is not in sight on the transfer screen: host signal 1016 " +
                     text + " enters it");
    AppEntry::transSignalToNative(1016, text);
}

void CourseSteps::stepLesson(int frame) {
    // Everything is looked up afresh each frame, since screens and dialogs come and go between
    // steps; any of these may be null.
    SigleLineLayer* line = lineView();
    CourseLineLayer* screen = screenOf<CourseLineLayer>(voraScene::kCourseLineTag);
    TaskPanel* panel = TaskPanel::current();
    TaskItem* item = panel && panel->isVisible() ? panel->getItem() : nullptr;
    voraDialog* levelUp = voraDialog::current();
    switch (step_) {
    case Step::Line:
        if (line && waited(kSettleFrames * 2, frame)) {
            // If the button cannot be tapped yet, the step stays and tries again each frame until
            // the time limit.
            if (const std::optional<engine::Vec2> centre = tappable(line->getCurCourseButton())) {
                print(frame, "tap the current lesson at " + at(*centre));
                taps_.tap(*centre);
                go(Step::Panel, frame);
            }
        }
        break;
    case Step::Panel:
        if (item && waited(kSettleFrames, frame)) {
            enterStage_("task-panel");
            if (const std::optional<engine::Vec2> centre = tappable(item)) {
                print(frame, "tap the lesson's task panel at " + at(*centre));
                // Taken before the tap, because Counting recognises progress by comparing the
                // line's index with this one.
                currentBefore_ = line ? line->getCurCourseIndex() : -1;
                taps_.tap(*centre);
                go(Step::Starting, frame);
            }
        }
        break;
    case Step::Starting:
        if (host_.lessons().playing()) {
            enterStage_("lesson");
            go(Step::Playing, frame);
        }
        break;
    case Step::Playing:
        // Any count above zero ends the step, so the host must not have finished a lesson before
        // this one.
        if (host_.lessons().lessonsPlayed() > 0) {
            enterStage_("watch-back");
            go(Step::Returning, frame);
        }
        break;
    case Step::Returning:
        if (item && item->getChildByTag(TaskItem::kRedFlagTag)) {
            enterStage_("red-flag");
            // The coin dialog can be there without the flag having been seen; the next step is the
            // same, only the red-flag stage goes unreported.
            go(Step::RedFlag, frame);
        } else if (screen && screen->getCoinRewardDialog()) {
            go(Step::RedFlag, frame);
        }
        break;
    case Step::RedFlag:
        // As long as a coin dialog exists, even a hidden one, the level-up dialog is not
        // considered.
        if (auto* dialog = screen ? dynamic_cast<CoinRewardDialog*>(screen->getCoinRewardDialog()) : nullptr) {
            if (dialog->isVisible() && waited(kSettleFrames, frame)) {
                enterStage_("coin-dialog");
                if (const std::optional<engine::Vec2> centre = tappable(dialog->getActionButton())) {
                    print(frame, "tap the coin dialog's button at " + at(*centre));
                    taps_.tap(*centre);
                    go(Step::CoinDialog, frame);
                }
            }
        } else if (levelUp && levelUp->isVisible()) {
            go(Step::Counting, frame); // no coins: straight to the level-up dialog
        }
        break;
    case Step::CoinDialog:
        if (screen && screen->isCoinCounting()) {
            enterStage_("coin-count");
            go(Step::Counting, frame);
        } else if (waited(kSettleFrames, frame)) {
            go(Step::Counting, frame); // the dialog closed without a coin increase to count
        }
        break;
    case Step::Counting:
        // A visible level-up dialog is dealt with before the line is looked at. Once tapped, the
        // flag sends later frames to the index check below, even while the dialog is still
        // closing, so it is tapped only once.
        if (levelUp && levelUp->isVisible() && !tapped_) {
            if (waited(kSettleFrames, frame)) {
                enterStage_("level-up");
                if (const std::optional<engine::Vec2> centre = tappable(levelUp->getGetButton())) {
                    print(frame, "tap the level-up dialog's button at " + at(*centre));
                    taps_.tap(*centre);
                    tapped_ = true;
                }
            }
        } else if (line && line->getCurCourseIndex() != currentBefore_) {
            // For example, item 3 before the lesson and 4 now means the line has moved on.
            print(frame, "the line moves on from item " + std::to_string(currentBefore_) + " to " +
                             std::to_string(line->getCurCourseIndex()));
            go(Step::Advancing, frame);
        }
        break;
    case Step::Advancing:
        // At 60 frames a second this is 2.5 s, enough for the scroll and the effect to finish.
        if (waited(kAdvanceFrames, frame)) {
            enterStage_("advanced");
            lessonDone_ = true;
            go(Step::Done, frame);
        }
        break;
    default:
        break;
    }
}

void CourseSteps::print(int frame, const std::string& line) const {
    if (print_) {
        print_("frame " + std::to_string(frame) + ": " + line);
    }
}

} // namespace sim
