#pragma once

#include <string>
#include <vector>

namespace sim {

/// A headless run of the engine's test scene: a coloured layer, a mascot stand-in that walks, fades and tints
/// under actions, a timer, and a tap delivered through the view as a device would. Returns the lines it printed.
/// `seconds` of simulated time at 60 frames per second.
std::vector<std::string> runEngineTestScene(float seconds);

} // namespace sim
