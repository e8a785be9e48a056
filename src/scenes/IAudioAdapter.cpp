/*
 * Handles background music by resolving each path to a full path and comparing it with
 * curBgMusicPath before calling the audio engine. Starting a track sets that member and stopping
 * clears it, while pausing and resuming leave it alone.
 */
#include "scenes/IAudioAdapter.h"

#include "engine/audio/SimpleAudioEngine.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "util/TextHelpers.h"

#include <vector>

namespace {

// An empty path skips the lookup. Callers that must tell "no path given" from "not found" also
// test the original path.
std::string fullPathOf(const std::string& path) {
    return path.empty() ? std::string() : engine::FileUtils::getInstance()->fullPathForFilename(path);
}

} // namespace

void IAudioAdapter::playBackgroundMusic(const std::string& path, bool loop, bool force) {
    std::string fullPath = fullPathOf(path);
    if (fullPath.empty() && !path.empty()) {
        engine::logWarning("[audio] background music \"%s\" is not found; the current track goes on", path.c_str());
    }
    if (!force && (fullPath.empty() || fullPath == curBgMusicPath)) {
        return;
    }
    engine::SimpleAudioEngine* audio = engine::SimpleAudioEngine::getInstance();
    audio->playBackgroundMusic(fullPath, loop);
    audio->setBackgroundMusicVolume(0.5f);
    curBgMusicPath = fullPath;
}

void IAudioAdapter::stopBackgroundMusic(const std::string& path, bool release) {
    std::string fullPath = fullPathOf(path);
    if (!fullPath.empty() && fullPath == curBgMusicPath) {
        stopBackgroundMusic(release);
    }
}

void IAudioAdapter::stopBackgroundMusicWithout(const std::string& path, bool release) {
    std::string fullPath = fullPathOf(path);
    if (!fullPath.empty() && fullPath != curBgMusicPath) {
        stopBackgroundMusic(release);
    }
}

void IAudioAdapter::stopBackgroundMusic(bool release) {
    engine::SimpleAudioEngine::getInstance()->stopBackgroundMusic(release);
    // Without this, an unforced request for the same track would be taken as already playing and
    // ignored.
    curBgMusicPath.clear();
}

void IAudioAdapter::pauseBackgroundMusic() {
    engine::SimpleAudioEngine::getInstance()->pauseBackgroundMusic();
}

void IAudioAdapter::resumeBackgroundMusic() {
    engine::SimpleAudioEngine::getInstance()->resumeBackgroundMusic();
}

void IAudioAdapter::setCurListenTips(const std::string& path) {
    std::vector<std::string> pieces = splitComponents(path, "/", true);
    // "a/b/c.mp3" gives "c.mp3"; "a/b/" gives "b", because the empty last piece is dropped.
    curListenTips = pieces.empty() ? std::string() : pieces.back();
}
