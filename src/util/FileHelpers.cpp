#include "util/FileHelpers.h"

#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "engine/files/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "resources/ArmatureDataDeal.h"

#include <cstdio>

namespace {

const long kMaxDebugLogBytes = 1024000;
// Pictures from the server beyond this are refused before decoding (just under 1025 KiB).
const int64_t kMaxPictureBytes = 1049599;

} // namespace

std::string GetFileData(const std::string& path) {
    return engine::FileUtils::getInstance()->getStringFromFile(path);
}

std::string GetFileData(const char* path) {
    return path ? GetFileData(std::string(path)) : std::string();
}

bool isImgLicit(const std::string& path, engine::TextureCache* cache) {
    if (!cache) {
        engine::logWarning("[app] no texture cache to test the picture %s", path.c_str());
        return false;
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!files->isFileExist(path) || files->getFileSize(path) > kMaxPictureBytes) {
        return false;
    }
    return cache->addImage(path) != nullptr;
}

std::string getSandboxRoot() {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::string root = ArmatureDataDeal::sharedDataDeal()->getRealOnlyPathByRelPath("", PATH_SANDBOX_ONLY);
    // A relative root would land wherever the process happens to run.
    if (root.empty() || !files->isAbsolutePath(root)) {
        engine::logInfo("[app] the host gives no sandbox folder; the writable folder stands in for it");
        root = files->getWritablePath();
    }
    if (root.back() != '/') {
        root.push_back('/');
    }
    return root;
}

std::string getDebugLogPath() {
    return getSandboxRoot() + "kwLog.txt";
}

void writeToFile(const std::string& text) {
    const std::string path = getDebugLogPath();
    // The server time of the log entries is the device clock (no offset applied).
    const std::string entry = "\n" + std::to_string(engine::WallClock::now()) + ">> " + text;

    const char* mode = engine::FileUtils::getInstance()->getFileSize(path) > kMaxDebugLogBytes ? "wb" : "ab";
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (!file) {
        engine::logWarning("[app] cannot open the debug log %s", path.c_str());
        return;
    }
    if (std::fwrite(entry.data(), 1, entry.size(), file) != entry.size()) {
        engine::logWarning("[app] cannot append to the debug log %s", path.c_str());
    }
    std::fclose(file);
}

bool isImgLicit(const std::string& path) {
    return isImgLicit(path, engine::Director::getInstance()->getTextureCache());
}
