#include "course/line/LinePictures.h"

#include "net/SourceManager.h"
#include "scenes/SoundUtil.h"
#include "session/pelStaticData.h"

#include <random>

namespace linepictures {

std::string channelPicture(const char* folder, const std::string& name) {
    const int32_t channelId = pelStaticData::shareData()->getCurChannelInfo().channelId;
    return SourceManager::getInstance()->getLocalFilePath(folder, name, channelId, 0);
}

std::string newlinePicture(const std::string& name) {
    return channelPicture(kNewlineFolder, name);
}

std::string mainPicture(const std::string& name) {
    return SourceManager::getInstance()->getLocalFilePath(kMainFolder, name);
}

void playSound(const std::string& path) {
    SoundUtil::getInstance()->play(path, path);
}

int randomBetween(int low, int high) {
    static std::mt19937 source{std::random_device{}()};
    return std::uniform_int_distribution<int>(low, high)(source);
}

std::string mascotFolder(int low, int high) {
    return "vora/audio/zov0" + std::to_string(randomBetween(low, high)) + "/";
}

} // namespace linepictures
