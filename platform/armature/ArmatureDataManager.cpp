/*
 * Holds the loaded armature files by path and two indexes that lead from an armature or animation
 * name to the key of the file supplying it. Direct and queued loads both pass through
 * `addArmatureFileInfo`, which registers a file's names once it has been read; a lookup goes from
 * name to key to the shared file data. The first file to bring a name keeps it until that file is
 * removed. Queued loads are taken one per scheduler tick, and the tick is unscheduled when the
 * queue runs empty.
 */
#include "armature/ArmatureDataManager.h"

#include "armature/ArmatureFileReader.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "engine/sprites/SpriteFrameCache.h"

#include <algorithm>

namespace armature {

namespace {

ArmatureDataManager* g_instance = nullptr;
constexpr const char* kTickKey = "armatureDataManagerAsync";

// Swaps the extension: "hero.plist" becomes "hero.png", and a name without a dot just gets ".png"
// added.
std::string pictureOf(const std::string& sheet) {
    const size_t dot = sheet.rfind('.');
    return (dot == std::string::npos ? sheet : sheet.substr(0, dot)) + ".png";
}

} // namespace

ArmatureDataManager* ArmatureDataManager::getInstance() {
    if (!g_instance) {
        g_instance = new ArmatureDataManager();
    }
    return g_instance;
}

void ArmatureDataManager::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

ArmatureDataManager::~ArmatureDataManager() {
    // The scheduled function captures `this`, so it must be gone before the manager is.
    unscheduleTick();
}

// Different spellings of one path share a key through the full path; a file that can't be resolved
// is keyed by the name as given.
std::string ArmatureDataManager::keyOf(const std::string& file) const {
    const std::string full = engine::FileUtils::getInstance()->fullPathForFilename(file);
    return full.empty() ? file : full;
}

bool ArmatureDataManager::addArmatureFileInfo(const std::string& file) {
    const std::string key = keyOf(file);
    // A file already loaded counts as success and is not read again.
    if (files_.count(key) != 0) {
        return true;
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!files->isFileExist(file)) {
        engine::logWarning("[armature] %s: no such file; nothing loaded", file.c_str());
        return false;
    }
    const std::string bytes = files->getStringFromFile(file);
    std::shared_ptr<const ArmatureFileData> data = readArmatureFile(bytes.data(), bytes.size(), file);
    // Nothing has been registered at this point, so a later call tries the file afresh.
    if (!data) {
        return false;
    }
    registerFile(key, std::move(data));
    return true;
}

void ArmatureDataManager::registerFile(const std::string& key, std::shared_ptr<const ArmatureFileData> data) {
    for (const ArmatureData& armature : data->armatures) {
        // `emplace` leaves an existing entry alone, which is what makes the first file win.
        if (!armatureFiles_.emplace(armature.name, key).second) {
            engine::logDebug("[armature] %s: armature %s is already known from %s; the first is kept", key.c_str(),
                             armature.name.c_str(), armatureFiles_[armature.name].c_str());
        }
    }
    for (const AnimationData& animation : data->animations) {
        animationFiles_.emplace(animation.name, key);
    }
    // The data is moved in last because both loops above still read through it.
    files_[key].data = std::move(data);
}

void ArmatureDataManager::removeArmatureFileInfo(const std::string& file) {
    const std::string key = keyOf(file);
    auto found = files_.find(key);
    // Covers an entry stored under the plain name because its path did not resolve when it was
    // loaded.
    if (found == files_.end()) {
        found = files_.find(file);
    }
    if (found == files_.end()) {
        return;
    }
    const std::string owner = found->first;
    // Erases just the names this file supplies; equal names it holds but lost to another file stay
    // with that file.
    for (auto* names : {&armatureFiles_, &animationFiles_}) {
        for (auto it = names->begin(); it != names->end();) {
            it = it->second == owner ? names->erase(it) : std::next(it);
        }
    }
    // A name the removed file had shadowed comes back from the file that also holds it.
    const std::vector<std::string> sheets = std::move(found->second.sheets);
    // Destroys the entry, which is why its sheet list was moved out first. Armatures built from
    // the data keep it alive through their own shared pointer.
    files_.erase(found);
    for (const auto& [otherKey, loaded] : files_) {
        for (const ArmatureData& armature : loaded.data->armatures) {
            // Has no effect on names that still have an owner, so just the freed ones find a new
            // file.
            armatureFiles_.emplace(armature.name, otherKey);
        }
        for (const AnimationData& animation : loaded.data->animations) {
            animationFiles_.emplace(animation.name, otherKey);
        }
    }
    for (const std::string& sheet : sheets) {
        engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(sheet);
    }
}

bool ArmatureDataManager::isArmatureFileLoaded(const std::string& file) const {
    return files_.count(keyOf(file)) != 0 || files_.count(file) != 0;
}

std::vector<std::string> ArmatureDataManager::getLoadedFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : files_) {
        names.push_back(entry.first);
    }
    return names;
}

bool ArmatureDataManager::addSpriteFrameFromFile(const std::string& plist, const std::string& image,
                                                 const std::string& configFile) {
    const std::string picture = image.empty() ? pictureOf(plist) : image;
    if (!engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist, picture)) {
        engine::logWarning("[armature] sprite sheet %s over %s not loaded", plist.c_str(), picture.c_str());
        return false;
    }
    // The sheet is tied to the configuration file only if that file is already loaded. Otherwise
    // its frames are still cached, but removing the file later won't take them out.
    if (!configFile.empty()) {
        auto found = files_.find(keyOf(configFile));
        if (found != files_.end()) {
            found->second.sheets.push_back(plist);
        }
    }
    return true;
}

// The raw pointer doesn't keep the data alive; a caller that holds on to it past the file's
// removal also needs the shared pointer from `getFileOfArmature`.
const ArmatureData* ArmatureDataManager::getArmatureData(const std::string& name) const {
    const auto file = getFileOfArmature(name);
    return file ? file->getArmature(name) : nullptr;
}

const AnimationData* ArmatureDataManager::getAnimationData(const std::string& name) const {
    const auto found = animationFiles_.find(name);
    if (found == animationFiles_.end()) {
        return nullptr;
    }
    const auto file = files_.find(found->second);
    return file == files_.end() ? nullptr : file->second.data->getAnimation(name);
}

std::shared_ptr<const ArmatureFileData> ArmatureDataManager::getFileOfArmature(const std::string& name) const {
    const auto found = armatureFiles_.find(name);
    if (found == armatureFiles_.end()) {
        return nullptr;
    }
    const auto file = files_.find(found->second);
    return file == files_.end() ? nullptr : file->second.data;
}

// --- loading over frames ----------------------------------------------------------------------------------------

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& file, LoadCallback callback, const void* target) {
    queue_.push_back({file, std::move(callback), target});
    scheduleTick();
}

void ArmatureDataManager::cancelAsyncLoads(const void* target) {
    // A null `target` drops every request; requests queued without a target can be dropped only
    // that way.
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                [target](const Request& r) { return !target || r.target == target; }),
                 queue_.end());
    if (queue_.empty()) {
        unscheduleTick();
    }
}

void ArmatureDataManager::scheduleTick() {
    // Scheduling again is harmless (the key is kept), and reaches a director made since the last load.
    engine::Director::getInstance()->getScheduler()->schedule([this](float) { tick(); }, this, 0.0f, false, kTickKey);
    ticking_ = true;
}

void ArmatureDataManager::unscheduleTick() {
    // The flag spares the director a call when nothing is scheduled, including from the
    // destructor.
    if (ticking_) {
        engine::Director::getInstance()->getScheduler()->unschedule(kTickKey, this);
        ticking_ = false;
    }
}

void ArmatureDataManager::tick() {
    if (queue_.empty()) {
        unscheduleTick();
        return;
    }
    // Taken out of the queue before loading, so the request and its callback stay intact whatever
    // the callback does to the queue.
    Request request = std::move(queue_.front());
    queue_.erase(queue_.begin());
    const bool loaded = addArmatureFileInfo(request.file);
    // Must precede the callback, after which no member may be touched; a callback that queues
    // another file schedules the tick again.
    if (queue_.empty()) {
        unscheduleTick();
    }
    // Last: the callback may queue, cancel or even destroy the manager.
    if (request.callback) {
        request.callback(request.file, loaded);
    }
}

} // namespace armature
