#include "EngineTestScene.h"
#include "MascotScene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

// The simulator's main job, headless: the engine's test scene, then the mascot on the sample content pack; it
// prints what happened and saves pictures (--screenshot PATH, default out/sim/engine_test_scene.png, with the
// mascot's pictures beside it; an empty path draws nothing).
int main(int argc, char** argv) {
    float seconds = 3.0f;
    std::string screenshot = "out/sim/engine_test_scene.png";
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = static_cast<float>(std::atof(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--screenshot") == 0) {
            screenshot = argv[i + 1];
        }
    }
    std::printf("pelorin-sim: engine test scene, headless, %.1f s\n", seconds);
    for (const std::string& line : sim::runEngineTestScene(seconds, screenshot)) {
        std::printf("  %s\n", line.c_str());
    }
    std::string folder = screenshot.empty() ? std::string() : std::filesystem::path(screenshot).parent_path().string();
    std::printf("pelorin-sim: the mascot on the sample content pack, headless\n");
    for (const std::string& line : sim::runMascotScene(PELORIN_ASSETS_DIR, folder)) {
        std::printf("  %s\n", line.c_str());
    }
    return 0;
}
