#pragma once

#include <string>

namespace engine {
class Sprite;
class SpriteFrame;
} // namespace engine

/// Pictures and sounds shared by the course line view, the course line screen and the task panel.
///
/// The line's pictures come from one sprite sheet (kLineSheet) where the pack has it, so the stations, the task
/// panel and the back buttons draw with one texture; its frames are named by the single files' package paths
/// ("vora/img/newline/0/glass_cur.png"), and a picture the sheet lacks (a channel's own picture, or a pack without
/// the sheet) is its single file. Frames made under an earlier director are dropped when a new one is in charge.
/// Engine thread only.
namespace linepictures {

/// The folder of the line's channel pictures.
constexpr const char* kNewlineFolder = "vora/img/newline/";
/// The sheet of the shared line pictures.
constexpr const char* kLineSheet = "vora/img/newline/0/lineui.plist";
/// The folder of the coin panel's pictures.
constexpr const char* kMainFolder = "vora/img/main/0/";
constexpr const char* kClickSound = "vora/sounds/btnclick.mp3";

/// `name` of `folder` in the current channel's package when it has one, else in the shared fallback ("0/").
std::string channelPicture(const char* folder, const std::string& name);
/// channelPicture of kNewlineFolder.
std::string newlinePicture(const std::string& name);
/// `name` of kMainFolder (the shared pictures of the course screens).
std::string mainPicture(const std::string& name);
/// Reads kLineSheet into the shared sprite-frame cache unless it is there (a loading scene empties that cache).
/// False when the pack has no such sheet (once a log line): the pictures are then single files.
bool loadLineSheet();
/// The frame showing picture `path` (a package path such as newlinePicture gives): the sheet's frame of that name,
/// else a frame over the single file, which is kept in the shared sprite-frame cache under `path`, so a picture is
/// looked up, not loaded, from then on. Null when neither exists (one log line naming it) and for an empty path.
engine::SpriteFrame* pictureFrame(const std::string& path);
/// `path` when pictureFrame finds it, for an engine button's PLIST pictures; empty otherwise. The reference lives
/// as long as `path`.
const std::string& framePicture(const std::string& path);
/// A sprite showing pictureFrame(path); an empty sprite (size 0) when there is none. Autoreleased.
engine::Sprite* createSprite(const std::string& path);
/// Plays `path` through the audio adapter under its own path as key; nobody waits for its end.
void playSound(const std::string& path);
/// A uniform integer in [low, high].
int randomBetween(int low, int high);
/// "vora/audio/zov0" + a uniform integer in [low, high] + "/".
std::string mascotFolder(int low, int high);

} // namespace linepictures
