#pragma once

#include <string>

/// Pictures and sounds shared by the course line view, the course line screen and the task panel.
namespace linepictures {

/// The folder of the line's channel pictures.
constexpr const char* kNewlineFolder = "vora/img/newline/";
/// The folder of the coin panel's pictures.
constexpr const char* kMainFolder = "vora/img/main/0/";
constexpr const char* kClickSound = "vora/sounds/btnclick.mp3";

/// `name` of `folder` in the current channel's package when it has one, else in the shared fallback ("0/").
std::string channelPicture(const char* folder, const std::string& name);
/// channelPicture of kNewlineFolder.
std::string newlinePicture(const std::string& name);
/// `name` of kMainFolder (the shared pictures of the course screens).
std::string mainPicture(const std::string& name);
/// Plays `path` through the audio adapter under its own path as key; nobody waits for its end.
void playSound(const std::string& path);
/// A uniform integer in [low, high].
int randomBetween(int low, int high);
/// "vora/audio/zov0" + a uniform integer in [low, high] + "/".
std::string mascotFolder(int low, int high);

} // namespace linepictures
