#include "EngineTestScene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The simulator's main job. For now it runs the engine's test scene headless and prints what happened.
int main(int argc, char** argv) {
    float seconds = 3.0f;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = static_cast<float>(std::atof(argv[i + 1]));
        }
    }
    std::printf("pelorin-sim: engine test scene, headless, %.1f s\n", seconds);
    for (const std::string& line : sim::runEngineTestScene(seconds)) {
        std::printf("  %s\n", line.c_str());
    }
    return 0;
}
