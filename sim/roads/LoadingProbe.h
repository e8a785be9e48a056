#pragma once

#include <string>

namespace engine {
class Node;
}

namespace sim {

/// What the simulator sees of the loading scene running now; every road reads the scene through here.
struct LoadingView {
    bool present = false;       ///< a loading scene runs
    bool firstLoading = false;  ///< the welcome variant of the process's first loading
    bool settingsShown = false; ///< the picture of the settings hand-over is up
    bool welcomePlaying = false;
    bool flyInDone = false;
    bool loadDone = false;
    bool flyOutStarted = false;
    bool flyOutDone = false;
    int loaded = 0;
    int total = 0;
    std::string progressText;       ///< the progress label, "" without one
    engine::Node* mascot = nullptr; ///< the character a tap should reach (the greeting or the flying mascot)
};

/// The loading scene as it is now. Engine thread.
LoadingView lookAtLoading();

/// Opens the main view again behind a later loading scene, as the app does when the host comes back from a module:
/// the mascot flies in, the main view's resources load, the mascot flies out. False (with a log line) when this
/// build has no loading scene.
bool openMainViewBehindLoading();

/// Forgets the loading scene's process-wide module data, as a new process starts without it.
void forgetLoading();

} // namespace sim
