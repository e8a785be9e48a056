#include "course/line/LinePictures.h"

#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/files/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "net/SourceManager.h"
#include "scenes/SoundUtil.h"
#include "session/pelStaticData.h"

#include <algorithm>
#include <random>
#include <vector>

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

namespace {

/// What this file put into the shared frame cache, and under which director's texture cache: the frame cache
/// outlives directors (tests make one each), whose textures and packages differ.
struct Registered {
    engine::RefPtr<engine::TextureCache> textures; ///< held, so that a later cache cannot take its address
    std::vector<std::string> names;
    std::string sheet; ///< full path of the sheet read, or empty
};

Registered& registered() {
    static Registered state;
    return state;
}

/// Drops the frames made under another director's texture cache.
void dropStale() {
    Registered& state = registered();
    engine::TextureCache* now = engine::Director::getInstance()->getTextureCache();
    if (state.textures.get() == now) {
        return;
    }
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    for (const std::string& name : state.names) {
        frames->removeSpriteFrameByName(name);
    }
    if (!state.sheet.empty()) {
        frames->removeSpriteFramesFromFile(state.sheet);
    }
    state = Registered();
    state.textures = now;
}

} // namespace

bool loadLineSheet() {
    dropStale();
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    if (frames->isSpriteFramesWithFileLoaded(kLineSheet)) {
        return true;
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!files->isFileExist(kLineSheet)) {
        static bool told = false;
        if (!told) {
            told = true;
            engine::logInfo("[course] no line sheet %s; the line's pictures load one by one", kLineSheet);
        }
        return false;
    }
    if (!frames->addSpriteFramesWithFile(kLineSheet)) {
        return false;
    }
    registered().sheet = files->fullPathForFilename(kLineSheet);
    return true;
}

engine::SpriteFrame* pictureFrame(const std::string& path) {
    if (path.empty()) {
        return nullptr; // no picture asked for
    }
    dropStale();
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    // The lookup that every cell refresh makes: a map search, nothing resolved or allocated.
    if (engine::SpriteFrame* frame = frames->getSpriteFrameByName(path)) {
        return frame;
    }
    if (loadLineSheet()) {
        if (engine::SpriteFrame* frame = frames->getSpriteFrameByName(path)) {
            return frame;
        }
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    engine::Texture2D* texture =
        files->isFileExist(path) ? engine::Director::getInstance()->getTextureCache()->addImage(path) : nullptr;
    if (!texture) {
        engine::logWarning("[course] line picture missing: %s", path.c_str());
        return nullptr;
    }
    engine::SpriteFrame* frame =
        engine::SpriteFrame::createWithTexture(texture, engine::Rect(engine::Vec2(), texture->getContentSize()));
    frames->addSpriteFrame(frame, path);
    std::vector<std::string>& names = registered().names;
    if (std::find(names.begin(), names.end(), path) == names.end()) {
        names.push_back(path); // a loading scene may have emptied the cache since the last time
    }
    return frame;
}

const std::string& framePicture(const std::string& path) {
    static const std::string none;
    return pictureFrame(path) ? path : none;
}

engine::Sprite* createSprite(const std::string& path) {
    engine::SpriteFrame* frame = pictureFrame(path);
    return frame ? engine::Sprite::createWithSpriteFrame(frame) : engine::Sprite::create();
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
