#pragma once

#include <string>
#include <vector>

namespace sim {

/// The system's own road on the sample content pack, headless: the in-process host (with its sound model)
/// answers the library, the skeletal factory loads the mascot from `assetsRoot`, and a touchable character
/// flies in, is tapped and plays its magic movement with its frame-event effects and sounds. Frames are
/// stepped at 60 per second; when `screenshotFolder` is not empty and a headless GL context can be made, one
/// picture per stage is saved there. Returns the lines it printed.
std::vector<std::string> runMascotScene(const std::string& assetsRoot, const std::string& screenshotFolder);

} // namespace sim
