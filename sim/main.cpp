#include "app/AppStart.h"
#include "sim/roads/Road.h"
#include "sim/roads/SimWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

// The simulator, the main job: the app itself (its launch and loading scenes, driven the way the host's GL thread
// drives it) against the in-process model of the host app, on a content pack. Headless by default, pictures and
// the log of every host call under out/sim/.
namespace {

namespace fs = std::filesystem;

const char* const kUsage =
    "usage: pelorin-sim [--road NAME] [--content DIR] [--screenshot DIR] [--data DIR]\n"
    "                   [--requests server|late|error|garbage|never] [--max-frames N] [--window]\n"
    "  --road NAME       first-launch, launch, course, lesson or bg-scene; without it the main job runs all five,\n"
    "                    in that order\n"
    "  --content DIR     the content pack (default: the repository's assets/)\n"
    "  --screenshot DIR  pictures of the stages, the contact sheet and host-calls.log (default out/sim/);\n"
    "                    an empty DIR draws nothing and writes no files\n"
    "  --data DIR        the app's writable folder and the host's sdcard (default: a fresh temporary folder)\n"
    "  --requests MODE   how the modelled server answers requests (default server)\n"
    "  --max-frames N    frames of 1/60 s one road may take (default 2400)\n"
    "  --window          an SDL2 window, the mouse as touch; it stays open after the roads until closed\n";

// What a road did beyond the launch, and whether that is all it should have done.
struct Verdict {
    bool ok = true;
    std::string text;
};

Verdict verdictOf(const std::string& road, const sim::RoadResult& result) {
    if (road == "course") {
        return {result.lineShown, result.lineShown ? ", entered the channel and showed its line"
                                                   : ", showed no channel line"};
    }
    if (road == "lesson") {
        return {result.lessonDone, result.lessonDone ? ", played a lesson and moved on after its rewards"
                                                     : ", did not finish the lesson's rewards"};
    }
    if (road == "bg-scene") {
        return {result.sceneDone, result.sceneDone ? ", played the module's refreshes to the end"
                                                   : ", did not end the module"};
    }
    return {};
}

std::string slashed(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

void print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> roads;
    sim::RoadOptions options;
    options.content = slashed(PELORIN_ASSETS_DIR);
    options.pictures = "out/sim/";
    std::string data;
    bool window = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--window") {
            window = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (hasValue && arg == "--road") {
            roads.push_back(argv[++i]);
        } else if (hasValue && arg == "--content") {
            options.content = slashed(argv[++i]);
        } else if (hasValue && arg == "--screenshot") {
            options.pictures = slashed(argv[++i]);
        } else if (hasValue && arg == "--data") {
            data = slashed(argv[++i]);
        } else if (hasValue && arg == "--max-frames") {
            options.maxFrames = std::max(1, std::atoi(argv[++i]));
        } else if (hasValue && arg == "--requests") {
            const std::optional<sim::RequestMode> mode = sim::requestModeByName(argv[++i]);
            if (!mode) {
                std::fprintf(stderr, "pelorin-sim: unknown request mode %s\n%s", argv[i], kUsage);
                return 2;
            }
            options.requests = *mode;
        } else {
            std::fprintf(stderr, "pelorin-sim: unknown argument %s\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }
    if (roads.empty()) {
        roads = sim::roadNames();
    }
    std::error_code error;
    if (!fs::is_directory(options.content, error)) {
        std::fprintf(stderr, "pelorin-sim: no content pack at %s\n", options.content.c_str());
        return 2;
    }
    const bool temporaryData = data.empty();
    if (temporaryData) {
        data = slashed((fs::temp_directory_path(error) / ("pelorin-sim-" + std::to_string(getpid()))).string());
        fs::remove_all(data, error);
    }
    options.data = data;
    if (!options.pictures.empty()) {
        fs::create_directories(options.pictures, error);
        fs::remove(options.pictures + "host-calls.log", error);
    }

    std::unique_ptr<sim::SimWindow> simWindow;
    if (window) {
        simWindow = sim::SimWindow::open(options.width, options.height, AppStart::requestedGLContextAttrs());
        if (!simWindow) {
            std::fprintf(stderr, "pelorin-sim: no window can be opened here (see the log above)\n");
            return 1;
        }
        options.window = simWindow.get();
    }
    options.print = print;

    print("pelorin-sim: " + std::string(window ? "in a window" : "headless") + ", content " + options.content +
          (options.pictures.empty() ? ", no pictures" : ", pictures and host-calls.log in " + options.pictures));
    bool allReady = true;
    std::vector<sim::RoadStage> stages;
    for (size_t i = 0; i < roads.size(); ++i) {
        options.stayOpen = window && i + 1 == roads.size();
        sim::RoadResult result = sim::runRoad(roads[i], options);
        const Verdict verdict = verdictOf(roads[i], result);
        print("[" + roads[i] + "] " + (result.ready ? "reached \"setAllReady\"" : "did not reach \"setAllReady\"") +
              verdict.text + " in " + std::to_string(result.frames) + " frames");
        allReady = allReady && result.ready && verdict.ok;
        for (sim::RoadStage& stage : result.stages) {
            stages.push_back(std::move(stage));
        }
        if (result.closed) {
            break;
        }
    }
    const engine::Image sheet = sim::contactSheet(stages);
    if (!sheet.isEmpty() && sheet.saveToPNG(options.pictures + "contact_sheet.png", false)) {
        print("contact sheet of the stages: " + options.pictures + "contact_sheet.png");
    }
    if (!options.pictures.empty()) {
        print("log of every host call: " + options.pictures + "host-calls.log");
    }
    simWindow.reset();
    if (temporaryData) {
        fs::remove_all(data, error);
    }
    return allReady ? 0 : 1;
}
