#pragma once

#include <string>
#include <vector>

namespace sim {

/// A headless run of the engine's test scene: a coloured layer, a mascot stand-in that walks, fades and tints
/// under actions, a caption, a timer, and a tap delivered through the view as a device would. Runs `seconds` of
/// simulated time at 60 frames per second. When `screenshotPath` is not empty and a headless GL context can be
/// made, the last frame is drawn and saved there as PNG. Returns the lines it printed.
std::vector<std::string> runEngineTestScene(float seconds, const std::string& screenshotPath);

} // namespace sim
