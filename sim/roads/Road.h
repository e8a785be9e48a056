#pragma once

#include "engine/render/Image.h"
#include "sim/host/HostModel.h"
#include "sim/roads/LoadingProbe.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sim {

class SimWindow;

/// How a road runs.
struct RoadOptions {
    /// The content pack (the package root of the app), slashed.
    std::string content;
    /// Where the pictures of the stages, the contact sheet and the host-call log go, slashed; empty draws nothing
    /// and writes no files.
    std::string pictures;
    /// The app's writable folder and the host's sdcard live under here (slashed). Roads run one after the other
    /// on the same folder see what the earlier ones left, as later launches of an installed app do.
    std::string data;
    RequestMode requests = RequestMode::Server;
    /// How long the user of a first install stays in the host's settings view, seconds.
    float settingsSeconds = 1.0f;
    /// Frames (of 1/60 s) one road may take before it gives up, so every road ends.
    int maxFrames = 2400;
    /// The channel the "course" road enters.
    int32_t courseChannel = 12;
    int width = 1280;
    int height = 720;
    /// Draw into this window (mouse as touch) instead of off-screen; not owned.
    SimWindow* window = nullptr;
    /// In a window, keep the app running after the road (past `maxFrames`) until the window is closed.
    bool stayOpen = false;
    /// Every line the road prints (steps, host calls of interest, stages).
    std::function<void(const std::string&)> print;
};

/// One stage of a road and its picture.
struct RoadStage {
    std::string name;
    int frame = 0;
    std::string picture; ///< the file written, "" when none
    engine::Image image; ///< what was drawn, empty when nothing was
};

/// What the road does each frame, for tests that look or touch on the way.
struct RoadFrame {
    int frame = 0;
    const LoadingView& loading;
    /// The latest stage reached (its picture may still be pending).
    const std::string& stage;
    HostModel& host;
};

struct RoadResult {
    std::string road;
    bool ready = false;  ///< the host was told "setAllReady" as often as the road needs
    bool closed = false; ///< the window was closed on the way
    /// The "course" road: the entered channel's line was shown with its lessons before the road ended.
    bool lineShown = false;
    /// The "lesson" road: the line moved on to the next lesson after the played lesson's rewards.
    bool lessonDone = false;
    /// The "course" road: lessons (head item not counted) of the entered channel's line in the course data model
    /// when the road ended.
    int lessons = 0;
    /// The "bg-scene" road: the module's controller reported that its last refresh ended.
    bool sceneDone = false;
    /// The "bg-scene" road: taps on NPCs the module's controller answered.
    int tapsAnswered = 0;
    /// The "bg-scene" road: each tapped NPC with the movement it played in answer ("npc:movement").
    std::vector<std::string> tapAnswers;
    int frames = 0;
    std::vector<RoadStage> stages;
    std::vector<std::string> unansweredTriples;
    std::vector<HostModel::LoggedCall> calls;
};

/// The roads by name, in the order the main job runs them.
const std::vector<std::string>& roadNames();

/// Runs road `name` ("first-launch": a first install from the welcome to "setAllReady", with the settings
/// hand-over; "launch": a later launch on what an earlier run left, then the main view opened again behind the
/// mascot's fly-in and fly-out; "course": a later launch, then host signal 1001 opens the course platform, the
/// channel list is answered, and host signal 1016 enters `RoadOptions::courseChannel` until its line is shown;
/// "bg-scene": a later launch, then the background-scene module opens behind a loading scene and plays its
/// refreshes, with taps on a skeletal and a legacy NPC, an outline and a growing background blur on the way)
/// as a new process of the app against a fresh host model. Frames are 1/60 s, the
/// skeletal factory's workers finish what they hold before each frame, so every run draws the same pictures.
/// `onFrame` runs after every frame. Engine thread.
RoadResult runRoad(const std::string& name, const RoadOptions& options,
                   const std::function<void(const RoadFrame&)>& onFrame = {});

/// A grid of the stage pictures, each scaled to `cellWidth` pixels wide (empty without pictures).
engine::Image contactSheet(const std::vector<RoadStage>& stages, int cellWidth = 320);

} // namespace sim
