/*
 * Plays a named script, a road, against the app as if a new process of it had started, and gathers
 * what happened into a `RoadResult`. `runRoad` builds a `RoadRun`, whose `run` installs a host
 * model, starts the engine and then steps it frame by frame until the script is done, the frame
 * limit is reached or the window closes. After each step it reads the loading scene, turns what it
 * sees into named stages and takes a picture of each a few frames later. The engine and the app
 * keep their state in process-wide singletons, so these are destroyed both before a start and at
 * the end. `contactSheet` works apart from this, on the pictures alone.
 */
#include "sim/roads/Road.h"

#include "sim/roads/CourseSteps.h"

#include "app/AppStart.h"
#include "armature/ArmatureDataManager.h"
#include "course/LineData.h"
#include "course/voraScene.h"
#include "engine/app/AppRunner.h"
#include "engine/app/Application.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/files/UserDefault.h"
#include "engine/render/GLContext.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/sprites/AnimationCache.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "net/DownLoadUtil.h"
#include "resources/ArmatureDataDeal.h"
#include "resources/DBCCFactoryAsync.h"
#include "scenes/SoundUtil.h"
#include "scenes/Speak.h"
#include "session/Utils.h"
#include "session/pelStaticData.h"
#include "sim/host/AppEntry.h"
#include "sim/roads/BgSceneRoad.h"
#include "sim/roads/SimWindow.h"
#include "stats/DataClond.h"
#include "stats/DataClondFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <system_error>

namespace sim {
namespace {

namespace fs = std::filesystem;

constexpr float kFrameSeconds = 1.0f / 60.0f;
// Long enough for any worker to finish a file; a worker that takes longer is stuck, and the frame goes on anyway.
constexpr double kWorkerWaitSeconds = 30.0;

// What a road does beyond the plain start, worked out from its name by `scriptOf`. `run` tests
// these flags and not the name.
struct Script {
    bool firstInstall = true;
    /// After the first "setAllReady", open the main view again behind a later loading scene.
    bool reopen = false;
    /// After "setAllReady", open the course platform and enter a channel.
    bool course = false;
    /// In the channel, play its current lesson and follow the rewards.
    bool lesson = false;
    /// After "setAllReady", open the background-scene module behind a loading scene and play it.
    bool bgScene = false;
};

// Request keys whose answers the printout shows (shortened).
const std::set<std::string> kAnswersOfInterest = {"channellist", "getonechannelinfo", "taskprogress",
                                                  "channeluisource"};
constexpr size_t kAnswerPrintLength = 72;

// Host calls that come every frame or for every file; the log has them, the printout leaves them out.
const std::set<std::string> kQuietMethods = {"getCurrentPosition", "getSoundDuration", "getVolume",    "setVolume",
                                             "getFileList",        "getPathDirs",      "getSdcardPath"};

// Frames between the start of a stage and its picture, so the picture shows the stage under way.
int pictureDelay(const std::string& stage) {
    // The result is added to the frame the stage began in: a fly-in entered at frame 100 is due at
    // frame 120. A stage that ends sooner gets its picture early, from `enterStage`.
    if (stage == "welcome") {
        return 45;
    }
    if (stage == "fly-in" || stage == "fly-out") {
        return 20;
    }
    if (stage == "settings") {
        return 5;
    }
    if (stage == "platform") {
        return 10;
    }
    // The module's steps are pictured while they are under way.
    if (stage == "bg-scene") {
        return 20;
    }
    // The background's blur is pictured the frame it is whole.
    if (stage.compare(0, 3, "bg-") == 0 && stage != "bg-done" && stage != "bg-blur") {
        // "bg-scene" has returned already, so this covers the module's other stages. A stage not
        // named here falls through to 0 and is pictured in the frame it begins.
        return 12;
    }
    return 0;
}

// The stage the loading is in; "" keeps the stage it was in (the loading is done, the end is near).
std::string stateOf(const LoadingView& view) {
    // The order of the tests decides, as several flags can be set at once: the settings picture
    // wins over the welcome, and a welcome that still plays wins over a load that is already done.
    if (!view.present) {
        return "launch";
    }
    if (view.settingsShown) {
        return "settings";
    }
    if (view.firstLoading) {
        return view.welcomePlaying ? "welcome" : view.loadDone ? "" : "loading";
    }
    if (!view.flyInDone) {
        return "fly-in";
    }
    return view.loadDone ? "fly-out" : "loading";
}

// The state a new process of the app starts from: no engine, no caches, no singletons of the system; the files on
// disk stay.
void forgetProcess() {
    // Each singleton that holds state of the app has to be dropped here, or the next road in this
    // program would start with what the last one left. `startProcess` relies on this when it
    // fetches fresh instances straight afterwards.
    Speak::clearCfg();
    engine::AppRunner::reset();
    engine::Application::destroyInstance();
    engine::Director::destroyInstance();
    DataClond::destroyDataClond();
    if (!LineData::isInstanceNull()) {
        LineData::destoryLineData();
    }
    DownLoadUtil::destoryInstance();
    DBCCFactoryAsync::destroyInstance();
    armature::ArmatureDataManager::destroyInstance();
    engine::SpriteFrameCache::destroyInstance();
    engine::AnimationCache::destroyInstance();
    ArmatureDataDeal::destroyShareDataDeal();
    pelStaticData::destroyShareData();
    engine::UserDefault::destroyInstance();
    engine::FileUtils::destroyInstance();
    // The system's utilities live for the whole program; what a process asked the host or was told by it goes.
    Utils* utils = Utils::GetInstance();
    // This object is not destroyed, so its fields are reset one by one; a new field that carries
    // process state needs its reset here too.
    utils->downloadDir.clear();
    utils->initCurChannelId(0, 0);
    utils->removeAllChannelId();
    utils->lastSignal = 0;
    forgetLoading();
}

// The process ends: the host stops what it plays for the app, then everything the app had goes.
void endProcess() {
    // The stop comes first because it needs the system still in place; `finish` detaches the host
    // only after this function.
    SoundUtil::getInstance()->stop();
    forgetProcess();
}

// The order matters: `forgetProcess` destroys the file utilities and the director, so the paths
// and the host's scheduler can only be set on the instances made after it, and all of it must
// stand before the app runner starts. Returns false when the runner does not start.
bool startProcess(const RoadOptions& options, HostModel& host, bool draw) {
    forgetProcess();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setDefaultResourceRootPath(options.content);
    files->setWritablePath(options.data + "writable/");
    // The simulator never reaches the statistics server; the records stay in the writable folder.
    DataClondSettings offline;
    offline.serverBaseUrl.clear();
    setDataClondSettings(offline);
    host.attach(engine::Director::getInstance()->getScheduler());
    host.reportFirstInstall();
    AppStart::initHook();
    // The platform registers itself at library load only in binaries that reference it; this one may not.
    voraScene::registerWithApp();
    // The headless start is used only when pictures are wanted and there is no window to draw
    // into. A run without pictures takes the ordinary start, and `run` checks afterwards whether a
    // GL context exists.
    if (draw && !options.window) {
        return engine::AppRunner::startHeadless(options.width, options.height);
    }
    return engine::AppRunner::start(options.width, options.height);
}

// An unknown name gives a script with every flag off, so `run` turns such names away itself. For
// "lesson" both `lesson` and `course` are set, as the lesson is played inside the channel the
// course road enters; `lesson` must therefore be assigned first.
Script scriptOf(const std::string& name) {
    Script script;
    script.firstInstall = name == "first-launch";
    script.reopen = name == "launch";
    script.lesson = name == "lesson";
    script.course = name == "course" || script.lesson;
    script.bgScene = name == "bg-scene";
    return script;
}

bool knownRoad(const std::string& name) {
    const std::vector<std::string>& names = roadNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// An installed app has run before: without an earlier run in the folder, a quiet first launch makes one.
bool hasEarlierRun(const RoadOptions& options) {
    // The error code keeps `exists` from throwing. A folder that can't be read counts as one
    // without an earlier run.
    std::error_code error;
    return fs::exists(options.data + "writable/" + "UserDefault.xml", error);
}

// One run of one road; an object is good for a single `run`, since the result, the stage counter
// and the pending pictures are not reset. The callbacks given to the host, the course steps and
// the module capture `this`, so the object must not move while it runs.
class RoadRun {
public:
    RoadRun(const std::string& name, const RoadOptions& options, const std::function<void(const RoadFrame&)>& onFrame)
        : name_(name), options_(options), onFrame_(onFrame), script_(scriptOf(name)) {}

    // Returns early, with `ready` false, for an unknown road or a failed start. Otherwise the
    // frame loop ends in one of three ways: the script is complete, the frame limit is reached, or
    // the window is closed.
    RoadResult run() {
        result_.road = name_;
        if (!knownRoad(name_)) {
            print("no road named \"" + name_ + "\"");
            return result_;
        }
        std::error_code error;
        fs::create_directories(options_.data + "writable/", error);
        fs::create_directories(options_.data + "sdcard/", error);
        // The call to `runRoad` goes only one level deep, because "first-launch" sets none of
        // these three flags. The copied options keep the data folder, which is how the files of
        // the install reach this road, but drop window, pictures and printing.
        if ((script_.reopen || script_.course || script_.bgScene) && !hasEarlierRun(options_)) {
            print("no earlier run in " + options_.data + "; a quiet first launch installs the app first");
            RoadOptions quiet = options_;
            quiet.pictures.clear();
            quiet.window = nullptr;
            quiet.print = nullptr;
            runRoad("first-launch", quiet);
        }
        const bool files = !options_.pictures.empty();
        if (files) {
            fs::create_directories(options_.pictures, error);
        }
        HostModelOptions hostOptions;
        hostOptions.content = options_.content;
        hostOptions.sandbox = options_.data + "sdcard/";
        hostOptions.firstInstall = script_.firstInstall;
        hostOptions.requests = options_.requests;
        hostOptions.settingsSeconds = options_.settingsSeconds;
        HostModel host(hostOptions);
        // Every call goes into the result, the quiet ones too; the filter concerns the printout
        // alone. The method is printed by name, so only the part of the description from its first
        // bracket on is added.
        host.setListener([this](const HostModel::LoggedCall& logged) {
            result_.calls.push_back(logged);
            if (kQuietMethods.count(logged.call.method) == 0) {
                print("frame " + std::to_string(frame_) + ": host " + logged.call.method + " " +
                      HostModel::describe(logged).substr(HostModel::describe(logged).find('(')));
            }
        });
        host.setAnswerListener([this](const std::string& key, const std::string& answer) {
            if (kAnswersOfInterest.count(key) != 0) {
                print("frame " + std::to_string(frame_) + ": answer to " + key + ": " +
                      (answer.size() > kAnswerPrintLength ? answer.substr(0, kAnswerPrintLength) + "..." : answer));
            }
        });
        if (files) {
            host.logTo(options_.pictures + "host-calls.log");
        }
        // Declared after `host` and so destroyed before it; it stays in force through `finish`,
        // whose clean-up can still call the host.
        host::ScopedBridge bridge(host);
        print(std::string("a ") + (script_.firstInstall ? "first install" : "later launch") + " on " +
              options_.content + ", requests answered: " + requestModeName(options_.requests));
        // A failed start still goes through `finish`, because the singletons have been touched and
        // the host attached by then.
        if (!startProcess(options_, host, files)) {
            print("the app did not start");
            finish(host);
            return result_;
        }
        // Reading the screen needs both a picture folder and a current context. A windowed run
        // without a picture folder shows the app but reads nothing back.
        drawing_ = files && engine::GLContext::getCurrent() != nullptr;
        if (files && !drawing_) {
            print("no GL context here: the road runs without pictures");
        }

        // How many times the host must hear "setAllReady" before the road counts as ready. The
        // "launch" road raises it to 2 once the main view has been reopened; if reopening fails it
        // stays 1 and the first report is enough.
        int readyNeeded = 1;
        int lastReady = 0;
        bool courseFinished = false;
        std::string progress;
        const bool holding = options_.window && options_.stayOpen;
        // With `stayOpen` in a window the limit is lifted only after the road became ready. A road
        // that never gets there still gives up at `maxFrames`, which at the default 2400 is 40
        // seconds of app time.
        for (frame_ = 0; frame_ < options_.maxFrames || (holding && result_.ready); ++frame_) {
            if (options_.window && !options_.window->pumpEvents()) {
                result_.closed = true;
                print("the window was closed");
                break;
            }
            // Has to come before the step: if a file were still being worked on, the frame in
            // which the loading ends would depend on the speed of the machine.
            DBCCFactoryAsync::getInstance()->waitForWorkers(kWorkerWaitSeconds);
            if (course_) {
                course_->beforeFrame();
            }
            engine::AppRunner::stepFrame(kFrameSeconds);
            const LoadingView view = lookAtLoading();
            // Runs after the step and before any stage is entered below. At that point
            // `currentImage_` may already show the next stage, while `previousImage_` holds the
            // last frame of the old one, which `enterStage` uses.
            keepFrameWhilePending();

            if (bgScene_) {
                for (const std::string& stage : bgScene_->step(frame_)) {
                    enterStage(stage);
                }
            }
            const bool inModule = bgScene_ && bgScene_->isShown();
            const std::string state = stateOf(view);
            // On the platform and in the module the loading scene has gone; its stages are over.
            const bool onPlatform = course_ && course_->started();
            // `stage_` changes only with passing stages, so "progress" or "ready" in between does
            // not make the same loading stage start again.
            if (!state.empty() && state != stage_ && !onPlatform && !inModule) {
                enterStage(state);
            }
            if (onPlatform) {
                course_->afterFrame(frame_);
            }
            // The label is compared with the last one seen, so each change is printed once and
            // "100%" enters its stage once, not in every frame that still shows it.
            if (!onPlatform && !inModule && view.progressText != progress) {
                progress = view.progressText;
                if (!progress.empty()) {
                    print("frame " + std::to_string(frame_) + ": progress " + progress + " (" +
                          std::to_string(view.loaded) + " of " + std::to_string(view.total) + ")");
                }
                // Only the welcome shows its progress panel.
                if (progress == "100%" && view.firstLoading) {
                    enterStage("progress");
                }
            }
            // Several reports within one frame make one "ready" stage, as the count is taken over
            // whole.
            if (host.readyCount() > lastReady) {
                lastReady = host.readyCount();
                enterStage("ready");
                if (lastReady >= readyNeeded && script_.reopen && readyNeeded == 1) {
                    if (openMainViewBehindLoading()) {
                        print("frame " + std::to_string(frame_) + ": the main view opens again behind the loading");
                        readyNeeded = 2;
                    }
                }
            }
            // Follows all the stage changes of the frame, so a stage with no delay is pictured in
            // the frame it began.
            capturePending();
            if (onFrame_) {
                onFrame_(RoadFrame{frame_, view, stage_, host});
            }
            // The test of `sceneDone` makes this happen once: a held window keeps running frames
            // after the road is done and would otherwise print the line each time.
            if (bgScene_ && bgScene_->isDone() && !result_.sceneDone) {
                result_.sceneDone = true;
                if (holding) {
                    print("frame " + std::to_string(frame_) + ": the road is done; close the window to end");
                    continue;
                }
                // A `break` skips the loop's own increment, so the frame just run is counted by
                // hand: a road that ends in frame 599 reports 600 frames.
                ++frame_;
                break;
            }
            if (course_ && course_->finished() && !courseFinished) {
                courseFinished = true;
                result_.lineShown = course_->lineShown();
                result_.lessonDone = course_->lessonDone();
                if (holding) {
                    print("frame " + std::to_string(frame_) + ": the road is done; close the window to end");
                    continue;
                }
                ++frame_;
                break;
            }
            // Entered once per run. The course and module roads only begin here and go on with
            // `continue`; they end in the blocks above. A module that does not open falls through
            // and ends the road like a plain launch.
            if (lastReady >= readyNeeded && !result_.ready) {
                result_.ready = true;
                if (script_.course) {
                    course_.emplace(
                        options_, script_.lesson, host, [this](const std::string& line) { print(line); },
                        [this](const std::string& stage) { enterStage(stage); });
                    course_->open(frame_);
                    continue;
                }
                if (script_.bgScene) {
                    bgScene_ = std::make_unique<BgSceneRoad>([this](const std::string& line) { print(line); });
                    if (bgScene_->open()) {
                        continue;
                    }
                }
                if (holding) {
                    print("frame " + std::to_string(frame_) + ": the road is done; close the window to end");
                    continue;
                }
                ++frame_;
                break;
            }
        }
        // The messages go from the earliest failure to the latest, so a lesson road that never
        // became ready reports that and not the missing lesson. A closed window is not reported as
        // giving up.
        result_.frames = frame_;
        if (!result_.ready && !result_.closed) {
            print("gave up after " + std::to_string(frame_) + " frames without \"setAllReady\"");
        } else if (script_.lesson && !result_.lessonDone && !result_.closed) {
            print("gave up after " + std::to_string(frame_) + " frames before the line moved on after the lesson");
        } else if (script_.course && !result_.lineShown && !result_.closed) {
            print("gave up after " + std::to_string(frame_) + " frames without the line of channel " +
                  std::to_string(options_.courseChannel));
        }
        if (script_.bgScene && !result_.closed) {
            if (!result_.sceneDone) {
                print("gave up after " + std::to_string(frame_) + " frames before the module's last refresh ended");
            }
            // `bgScene_` is still null when the road never became ready, hence the empty defaults.
            result_.tapsAnswered = bgScene_ ? bgScene_->tapsAnswered() : 0;
            result_.tapAnswers = bgScene_ ? bgScene_->tapAnswers() : std::vector<std::string>();
            print("the module answered " + std::to_string(result_.tapsAnswered) + " taps");
        }
        if (script_.course) {
            // Must be read before `finish`, which destroys the app's data.
            result_.lessons = CourseSteps::lessonsOf(options_.courseChannel);
            print("the course data holds " + std::to_string(result_.lessons) + " lessons of channel " +
                  std::to_string(options_.courseChannel));
        }
        finish(host);
        return result_;
    }

private:
    void print(const std::string& line) const {
        if (options_.print) {
            options_.print("[" + name_ + "] " + line);
        }
    }

    // Stages the loading passes through have their picture a little later, or from the frame before the next one
    // when that comes first; the progress and "setAllReady" are pictured in the frame they happen.
    void enterStage(const std::string& stage) {
        // The module's scene is pictured once it has settled, whatever its first step does meanwhile.
        const bool passing = stage != "progress" && stage != "ready" && stage != "bg-scene";
        // Only one passing stage is under way at a time, so a new one settles those still pending.
        // If a fly-in entered at frame 100 is due at 120 but the loading begins at 110, its
        // picture is that of frame 109. Stages that are not passing stay pending and leave
        // `stage_` alone.
        if (passing) {
            // The index moves on only when nothing was taken, because `takePicture` erases the
            // entry and the next one slides into its place.
            for (size_t i = 0; i < pending_.size();) {
                if (pending_[i].passing) {
                    takePicture(i, previousImage_);
                } else {
                    ++i;
                }
            }
            stage_ = stage;
        }
        print("frame " + std::to_string(frame_) + ": stage " + stage);
        pending_.push_back(Pending{RoadStage{stage, frame_, std::string(), engine::Image()},
                                   frame_ + pictureDelay(stage), passing, ++stageCount_});
    }

    // Gives an empty image when nothing is drawn, which callers treat as a stage without a
    // picture.
    engine::Image readFrame() const {
        if (!drawing_) {
            return {};
        }
        if (options_.window) {
            return options_.window->screenshot();
        }
        engine::Renderer* renderer = engine::Director::getInstance()->getRenderer();
        return renderer ? renderer->readScreen() : engine::Image();
    }

    // The frame just drawn and the one before, while a picture is pending.
    void keepFrameWhilePending() {
        // The screen is read back only while a picture is pending. With none pending both images
        // become empty within two frames.
        previousImage_ = std::move(currentImage_);
        currentImage_ = !pending_.empty() && drawing_ ? readFrame() : engine::Image();
    }

    void capturePending() {
        for (size_t i = 0; i < pending_.size();) {
            if (frame_ >= pending_[i].at) {
                // A stage entered in this very frame may find `currentImage_` empty, as nothing
                // was pending when the frame was kept; the screen is then read now.
                takePicture(i, !currentImage_.isEmpty() ? currentImage_ : drawing_ ? readFrame() : engine::Image());
            } else {
                ++i;
            }
        }
    }

    // Moves one pending stage into the result, with or without an image. The image comes by value,
    // so `enterStage` can hand the same previous frame to several stages. Number and stage are
    // taken out before the erase, which would leave a reference to the entry pointing at another
    // one.
    void takePicture(size_t index, engine::Image image) {
        const int number = pending_[index].number;
        RoadStage stage = std::move(pending_[index].stage);
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
        stage.image = std::move(image);
        if (!stage.image.isEmpty()) {
            char file[64];
            // The third stage of "launch", a fly-in, becomes "launch_03_fly-in.png". The number
            // follows the order in which stages began, even when their pictures are taken in
            // another order. Should saving fail, the image stays in the result and the path stays
            // empty.
            std::snprintf(file, sizeof file, "%02d_%s.png", number, stage.name.c_str());
            const std::string path = options_.pictures + name_ + "_" + file;
            if (stage.image.saveToPNG(path, false)) {
                stage.picture = path;
                print("picture of " + stage.name + ": " + path);
            }
        }
        result_.stages.push_back(std::move(stage));
    }

    // Pictures not yet due are taken from the last frame, which has to happen while the renderer
    // exists, so before `endProcess`.
    void finish(HostModel& host) {
        while (!pending_.empty()) {
            takePicture(0, drawing_ ? readFrame() : engine::Image());
        }
        // Stages were added in the order of their pictures; the result lists them by the frame
        // they began in, and the stable sort keeps ties in picture order.
        std::stable_sort(result_.stages.begin(), result_.stages.end(),
                         [](const RoadStage& a, const RoadStage& b) { return a.frame < b.frame; });
        result_.unansweredTriples = host.unansweredTriples();
        for (const std::string& triple : result_.unansweredTriples) {
            print("unanswered host call: " + triple);
        }
        endProcess();
        host.detach();
    }

    const std::string name_;
    // Options and frame callback are held by reference and must outlive the run; `runRoad` sees to
    // it by building and running the object in one expression.
    const RoadOptions& options_;
    const std::function<void(const RoadFrame&)>& onFrame_;
    const Script script_;
    RoadResult result_;
    std::optional<CourseSteps> course_;
    std::unique_ptr<BgSceneRoad> bgScene_;
    int frame_ = 0;
    bool drawing_ = false;
    // The latest passing stage, also what `RoadFrame` shows to the callback.
    std::string stage_;
    struct Pending {
        RoadStage stage;
        int at = 0;           ///< the frame of its picture
        bool passing = false; ///< a stage the loading passes through (not a single moment)
        int number = 0;       ///< in the order the stages began
    };

    std::vector<Pending> pending_;
    int stageCount_ = 0;
    engine::Image previousImage_;
    engine::Image currentImage_;
};

// Box filter of one cell from `image`, written at (left, top) of `sheet` (RGBA rows).
void drawCell(std::vector<uint8_t>& sheet, int sheetWidth, int left, int top, const engine::Image& image, int width,
              int height) {
    // The image must hold four bytes per pixel in rows without padding, and must not be empty.
    // Scaling 1280x720 to 320x180 averages a block of 4 by 4 source pixels for each pixel written.
    const engine::PixelBuffer& pixels = image.getData();
    for (int y = 0; y < height; ++y) {
        const int y0 = y * image.getHeight() / height;
        // At least one source row is taken even when the cell is larger than the image, so the
        // count divided by below is never zero; the columns do the same.
        const int y1 = std::max(y0 + 1, (y + 1) * image.getHeight() / height);
        for (int x = 0; x < width; ++x) {
            const int x0 = x * image.getWidth() / width;
            const int x1 = std::max(x0 + 1, (x + 1) * image.getWidth() / width);
            unsigned sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                    const uint8_t* p = pixels.data() + (static_cast<size_t>(sy) * image.getWidth() + sx) * 4;
                    for (int c = 0; c < 4; ++c) {
                        sum[c] += p[c];
                    }
                }
            }
            const unsigned count = static_cast<unsigned>((y1 - y0) * (x1 - x0));
            uint8_t* out = sheet.data() + (static_cast<size_t>(top + y) * sheetWidth + left + x) * 4;
            for (int c = 0; c < 3; ++c) {
                out[c] = static_cast<uint8_t>(sum[c] / count);
            }
            // The sheet is opaque whatever the alpha of the source.
            out[3] = 255;
        }
    }
}

} // namespace

// `knownRoad` accepts exactly these names, so a new road needs an entry here as well as its flags
// in `scriptOf`.
const std::vector<std::string>& roadNames() {
    static const std::vector<std::string> names = {"first-launch", "launch", "course", "lesson", "bg-scene"};
    return names;
}

RoadResult runRoad(const std::string& name, const RoadOptions& options,
                   const std::function<void(const RoadFrame&)>& onFrame) {
    return RoadRun(name, options, onFrame).run();
}

engine::Image contactSheet(const std::vector<RoadStage>& stages, int cellWidth) {
    // These point into `stages` and are used only within this call, so no image is copied.
    std::vector<const engine::Image*> images;
    for (const RoadStage& stage : stages) {
        if (!stage.image.isEmpty()) {
            images.push_back(&stage.image);
        }
    }
    engine::Image sheet;
    // Without this return the column count would be 0 and the division for the rows would fail.
    if (images.empty() || cellWidth <= 0) {
        return sheet;
    }
    constexpr int kGap = 8;
    constexpr int kColumns = 3;
    // The first picture sets the cell height for the whole sheet; one with another aspect ratio is
    // stretched to fit. Five pictures of 1280x720 at width 320 give cells 180 high in 3 columns
    // and 2 rows, so the sheet is 8 + 3 * 328 = 992 wide and 8 + 2 * 188 = 384 high.
    const int cellHeight = std::max(1, cellWidth * images[0]->getHeight() / std::max(1, images[0]->getWidth()));
    const int columns = std::min<int>(kColumns, static_cast<int>(images.size()));
    const int rows = (static_cast<int>(images.size()) + columns - 1) / columns;
    const int width = kGap + columns * (cellWidth + kGap);
    const int height = kGap + rows * (cellHeight + kGap);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = pixels[i + 1] = pixels[i + 2] = 48;
        pixels[i + 3] = 255;
    }
    for (size_t i = 0; i < images.size(); ++i) {
        const int column = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        drawCell(pixels, width, kGap + column * (cellWidth + kGap), kGap + row * (cellHeight + kGap), *images[i],
                 cellWidth, cellHeight);
    }
    sheet.initWithRawData(pixels.data(), width, height, true);
    return sheet;
}

} // namespace sim
