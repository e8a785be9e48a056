/*
 * Loads skeleton files and sprite sheets in named groups through DBCCFactoryAsync and calls a
 * group's callable once its files are in. Each file has one record in files_, and a group waits on
 * record ids, so a file already known is reused instead of added twice. Arrivals come back through
 * asyncLoadDbDataCallBack, which updates the record and then the group; the factory's all-done
 * report settles groups that still wait. Removing a file only marks it, and a scheduled loop
 * unloads marked records while any record exists. The adding, removing and arrival paths assert
 * that they run on the engine thread.
 */
#include "resources/AsyncLoadRes.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "resources/ArmatureDataDeal.h"

#include <utility>

namespace {

AsyncLoadRes* sharedInstance = nullptr;
// Lives outside the instance, so numbering goes on after the loader is destroyed and created
// again.
int nextFileId = AsyncLoadRes::kFirstFileId;

bool endsWith(const std::string& text, const std::string& suffix) {
    // The length test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string sheetPicture(const std::string& sheet) {
    // Swaps the ending, "ui/a.plist" becoming "ui/a.png". The text must end in ".plist", which is
    // checked before a sheet gets a record.
    return sheet.substr(0, sheet.size() - std::string(".plist").size()) + ".png";
}

std::string fullPathOf(const std::string& path) {
    const std::string full = engine::FileUtils::getInstance()->fullPathForFilename(path);
    // A path that cannot be resolved is kept as given, so its record still has a name to be found
    // by.
    return full.empty() ? path : full;
}

int takeFileId() {
    const int id = nextFileId;
    // After the last id the count starts again at the first, so ids stay within the two limits.
    // addGroup relies on them being positive, as 0 and -1 mean there is nothing to wait for.
    nextFileId = id >= AsyncLoadRes::kLastFileId ? AsyncLoadRes::kFirstFileId : id + 1;
    return id;
}

engine::Scheduler* scheduler() {
    return engine::Director::getInstance()->getScheduler();
}

} // namespace

AsyncLoadRes* AsyncLoadRes::shareMgr() {
    if (sharedInstance == nullptr) {
        sharedInstance = new AsyncLoadRes();
    }
    return sharedInstance;
}

void AsyncLoadRes::destroyAsyncLoadRes() {
    if (sharedInstance == nullptr) {
        return;
    }
    // Cancels what can still be cancelled while the instance exists; the destructor then withdraws
    // the remaining requests by target and stops the loop.
    sharedInstance->removeAllFile();
    sharedInstance->groups_.clear();
    delete sharedInstance;
    sharedInstance = nullptr;
}

AsyncLoadRes::~AsyncLoadRes() {
    // Requests still being read are delivered later; without this they would call a loader that is gone.
    DBCCFactoryAsync::getInstance()->cancelOneAsyncFileLoadingByTarget(this);
    // The loop's lambda holds this pointer, so it must not outlive the object.
    scheduler()->unschedule(kLoopKey, this);
}

int AsyncLoadRes::getNextFileId() {
    return nextFileId;
}

void AsyncLoadRes::setNextFileId(int id) {
    nextFileId = id < kFirstFileId || id > kLastFileId ? kFirstFileId : id;
}

// --- adding -------------------------------------------------------------------------------------------------------

void AsyncLoadRes::addOneDirAsyncLoad(const std::string& folder, const std::string& listName, const std::string& key,
                                      LoadEndCallBack callback) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // A finished group stays in groups_ until it is dropped, so a second call with its key is
    // ignored, callable included, until cancelOneDirAsyncLoad has dropped it.
    if (!callback || folder.empty() || key.empty() || groups_.count(key) > 0) {
        return;
    }
    std::vector<std::string> plists;
    std::vector<std::string> xmls;
    ArmatureDataDeal::sharedDataDeal()->getFolderPlistAndXml(fullPathOf(folder), plists, xmls, listName);
    std::vector<std::string> paths;
    for (const std::string& xml : xmls) {
        paths.push_back(fullPathOf(xml));
    }
    for (const std::string& plist : plists) {
        paths.push_back(fullPathOf(plist));
    }
    addGroup(paths, key, std::move(callback));
}

void AsyncLoadRes::addFileListAsyncLoad(const std::vector<std::string>& files, const std::string& key,
                                        LoadEndCallBack callback) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!callback || files.empty() || key.empty() || groups_.count(key) > 0) {
        return;
    }
    std::vector<std::string> paths;
    for (const std::string& file : files) {
        // A file of another kind is skipped and does not stop the rest. If none remain, addGroup
        // calls the callable at once.
        if (!endsWith(file, ".xml") && !endsWith(file, ".plist")) {
            engine::logWarning("[resources] %s is neither skeleton data nor a sprite sheet; not loaded for %s",
                               file.c_str(), key.c_str());
            continue;
        }
        paths.push_back(fullPathOf(file));
    }
    addGroup(paths, key, std::move(callback));
}

void AsyncLoadRes::addGroup(const std::vector<std::string>& paths, const std::string& key, LoadEndCallBack callback) {
    asyncLoadWaitData group;
    group.key = key;
    group.files = paths;
    group.callback = callback;
    for (size_t i = 0; i < paths.size(); ++i) {
        const int id = addOneFile(paths[i], key);
        // Only a positive id is waited for: 0 means the file was refused and -1 that it is already
        // loaded. The pending map leads from the id to the place in this group's own file list,
        // not in files_.
        if (id > 0) {
            group.pending[id] = int(i);
        }
    }
    // With nothing to wait for, the callable runs before this function returns and the group is
    // not stored, so findGroup will not know the key.
    if (group.pending.empty()) {
        callback(key);
        return;
    }
    groups_[key] = std::move(group);
}

int AsyncLoadRes::addOneFile(const std::string& path, const std::string& key) {
    ENGINE_ASSERT_ENGINE_THREAD();
    const std::string fullPath = fullPathOf(path);
    const bool skeleton = endsWith(fullPath, ".xml");
    if (!skeleton && !endsWith(fullPath, ".plist")) {
        engine::logWarning("[resources] %s is neither skeleton data nor a sprite sheet; not loaded", path.c_str());
        return 0;
    }
    // One record serves every request for the same full path. It keeps the key of the group that
    // first asked for it, and arrival is reported to that key.
    const int index = indexOfPath(fullPath);
    if (index >= 0) {
        asyncLoadResData& file = files_[size_t(index)];
        if (file.arrived) {
            // Also takes back a pending removal: a record in state 3 that the loop has not reached
            // yet returns to state 2 and stays loaded.
            file.fileState = 2;
            return -1;
        }
        // Still on its way, or cancelled before it came: then it has to be asked for again.
        file.fileState = 0;
        if (!file.requested) {
            request(file);
        }
        return file.id;
    }
    // The loop starts with the first record and stopLoopWhenEmpty ends it with the last, so it is
    // scheduled once however many files are added.
    if (files_.empty()) {
        scheduler()->schedule([this](float dt) { dealDataLoop(dt); }, this, 0.0f, false, kLoopKey);
    }
    asyncLoadResData file;
    file.path = fullPath;
    file.key = key;
    file.isSkeleton = skeleton;
    file.id = takeFileId();
    files_.push_back(file);
    // The request must be given the stored record, not the local one, because it sets the
    // requested flag on what it receives.
    request(files_.back());
    return file.id;
}

void AsyncLoadRes::request(asyncLoadResData& file) {
    file.requested = true;
    // The factory may answer from loaded data only on a later frame, so the record can be used after this call.
    const std::string path = file.path;
    DBAsyncCallBack callback = [this](dbAsyncType type, const std::string& name, void* object) {
        asyncLoadDbDataCallBack(type, name, object);
    };
    DBCCFactoryAsync* factory = DBCCFactoryAsync::getInstance();
    if (file.isSkeleton) {
        factory->loadDragonBonesDataAsync(path, 1.0f, callback, this);
    } else {
        factory->loadTextureByPlistAsync(path, sheetPicture(path), engine::Texture2D::getDefaultPixelFormat(), callback,
                                         this);
    }
}

// --- arrival ------------------------------------------------------------------------------------------------------

void AsyncLoadRes::judgeHadFinishLoad(const std::string& key, int id) {
    auto it = groups_.find(key);
    // The order of the tests matters: the id is erased only if the group exists, and emptiness is
    // judged after the erase. An id the group was not waiting for ends here, so a repeated arrival
    // does not call the callable twice.
    if (it == groups_.end() || it->second.pending.erase(id) == 0 || !it->second.pending.empty()) {
        return;
    }
    // The callable may drop this group or add others.
    const LoadEndCallBack callback = it->second.callback;
    callback(key);
}

// fileState runs through four values: 0 wanted and not yet here, 1 removed while on its way, 2
// loaded and in use, 3 waiting to be unloaded. Arrival moves 0 to 2 and 1 to 3, so a file removed
// too late to cancel is unloaded after it comes. States 2 and 3 are left as they are.
void AsyncLoadRes::markArrived(asyncLoadResData& file) {
    file.arrived = true;
    file.requested = false;
    if (file.fileState == 0) {
        file.fileState = 2;
    } else if (file.fileState == 1) {
        file.fileState = 3;
    }
}

void AsyncLoadRes::asyncLoadDbDataCallBack(dbAsyncType type, const std::string& name, void* object) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (type == DB_ASYNC_SKELETON || type == DB_ASYNC_SPRITE_FRAMES) {
        const int index = indexOfPath(name);
        if (index < 0) {
            return;
        }
        asyncLoadResData& file = files_[size_t(index)];
        markArrived(file);
        // The key is copied because the callable may add or remove files, which can move or
        // destroy the record behind the reference.
        const std::string key = file.key;
        judgeHadFinishLoad(key, file.id);
    } else if (type == DB_ASYNC_ALL_DONE) {
        noticeAllLoadEnd();
    }
}

// Finishes the groups that still wait when the factory has nothing left to deliver: files that did
// not arrive are loaded directly, then the callable runs. This also ends the wait of a group
// sharing a file whose arrival was reported under another group's key.
void AsyncLoadRes::noticeAllLoadEnd() {
    ENGINE_ASSERT_ENGINE_THREAD();
    // Keys are gathered first because a callable may add or drop groups, which would upset a loop
    // running over the map itself.
    std::vector<std::string> keys;
    for (const auto& entry : groups_) {
        if (!entry.second.pending.empty()) {
            keys.push_back(entry.first);
        }
    }
    DBCCFactoryAsync* factory = DBCCFactoryAsync::getInstance();
    for (const std::string& key : keys) {
        auto it = groups_.find(key); // an earlier callable may have dropped it
        if (it == groups_.end() || it->second.pending.empty()) {
            continue;
        }
        const std::map<int, int> pending = std::move(it->second.pending);
        // A moved-from map has no promised content, so it is emptied explicitly. This happens
        // before the callable runs, so the group already counts as finished by then.
        it->second.pending.clear();
        for (const auto& [id, fileIndex] : pending) {
            const int index = indexOfId(id);
            if (index < 0) {
                continue; // unloaded meanwhile: loading it now would leave data nobody unloads
            }
            asyncLoadResData& file = files_[size_t(index)];
            if (!file.arrived) {
                if (file.isSkeleton) {
                    factory->loadDragonBonesData(file.path);
                } else {
                    factory->loadTextureByPlistAndImage(file.path, sheetPicture(file.path));
                }
            }
            markArrived(file);
        }
        const LoadEndCallBack callback = it->second.callback;
        callback(key);
    }
}

// --- letting go ---------------------------------------------------------------------------------------------------

void AsyncLoadRes::removeOneFile(const std::string& path) {
    ENGINE_ASSERT_ENGINE_THREAD();
    const int index = indexOfPath(path);
    if (index < 0) {
        return;
    }
    asyncLoadResData& file = files_[size_t(index)];
    // Cancelling is tried only for a file still on its way. If it is loaded, not requested or
    // successfully cancelled, it can go to state 3 at once; otherwise it waits in state 1 for
    // markArrived.
    if (file.fileState >= 2 || !file.requested ||
        DBCCFactoryAsync::getInstance()->cancelOneAsyncFileLoading(file.path)) {
        file.fileState = 3;
        file.requested = false;
    } else {
        file.fileState = 1;
    }
}

void AsyncLoadRes::removeAllFile() {
    ENGINE_ASSERT_ENGINE_THREAD();
    DBCCFactoryAsync* factory = DBCCFactoryAsync::getInstance();
    for (asyncLoadResData& file : files_) {
        if (file.fileState > 1 || !file.requested || factory->cancelOneAsyncFileLoading(file.path)) {
            file.fileState = 3;
            file.requested = false;
        } else {
            file.fileState = 1;
        }
    }
}

void AsyncLoadRes::clearAllFile() {
    ENGINE_ASSERT_ENGINE_THREAD();
    removeAllFile();
    // Going backwards keeps the lower indexes valid after an erase. Records in state 1 stay
    // behind, and the loop unloads them once they have arrived.
    for (size_t i = files_.size(); i-- > 0;) {
        if (files_[i].fileState == 3) {
            const asyncLoadResData file = files_[i];
            files_.erase(files_.begin() + long(i));
            unload(file);
        }
    }
    stopLoopWhenEmpty();
}

void AsyncLoadRes::cancelOneDirAsyncLoad(const std::string& key, bool dropGroup) {
    ENGINE_ASSERT_ENGINE_THREAD();
    auto it = groups_.find(key);
    if (it == groups_.end()) {
        return;
    }
    if (dropGroup) {
        // The list is copied because erasing the group destroys it, and the group goes first so
        // that a late arrival finds no callable to run.
        const std::vector<std::string> files = it->second.files;
        groups_.erase(it);
        for (const std::string& path : files) {
            removeOneFile(path);
        }
        return;
    }
    DBCCFactoryAsync* factory = DBCCFactoryAsync::getInstance();
    // Without dropping, the group keeps its pending ids and only the requests are withdrawn. Such
    // a file is asked for again if it is added anew, or loaded directly when noticeAllLoadEnd
    // runs.
    for (const auto& [id, fileIndex] : it->second.pending) {
        const int index = indexOfId(id);
        if (index >= 0 && files_[size_t(index)].requested &&
            factory->cancelOneAsyncFileLoading(files_[size_t(index)].path)) {
            files_[size_t(index)].requested = false;
        }
    }
}

void AsyncLoadRes::cancelAllDirAsynLoad(bool dropGroups) {
    // Dropping a group erases it from the map, so the keys are collected before the first call.
    std::vector<std::string> keys;
    for (const auto& entry : groups_) {
        keys.push_back(entry.first);
    }
    for (const std::string& key : keys) {
        cancelOneDirAsyncLoad(key, dropGroups);
    }
}

void AsyncLoadRes::dealDataLoop(float) {
    for (size_t i = 0; i < files_.size(); ++i) {
        if (files_[i].fileState == 3) {
            const asyncLoadResData file = files_[i];
            files_.erase(files_.begin() + long(i));
            unload(file);
            // At most one file is unloaded per call, which spreads the work over several frames;
            // clearAllFile is the way to unload all marked files at once.
            break;
        }
    }
    stopLoopWhenEmpty();
}

void AsyncLoadRes::unload(const asyncLoadResData& file) {
    if (!file.arrived) {
        return; // cancelled before it came: nothing of it is loaded
    }
    DBCCFactoryAsync* factory = DBCCFactoryAsync::getInstance();
    if (file.isSkeleton) {
        factory->removeSkeletonData(file.path);
        return;
    }
    // The frames have to go before the texture is looked at, since each of them holds a reference
    // that would keep its count above 1.
    factory->removeSpriteFrameFromFile(file.path);
    // Frames just dropped may still sit in the pool, holding the texture.
    engine::PoolManager::getInstance().getCurrentPool()->clear();
    engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
    engine::Texture2D* texture = textures->getTextureForKey(sheetPicture(file.path));
    // A count of 1 means that the cache alone holds the texture. If something else still uses it,
    // it stays in the cache.
    if (texture != nullptr && texture->getReferenceCount() == 1) {
        textures->removeTexture(texture);
    }
}

void AsyncLoadRes::stopLoopWhenEmpty() {
    if (files_.empty()) {
        scheduler()->unschedule(kLoopKey, this);
    }
}

// --- lookups ------------------------------------------------------------------------------------------------------

int AsyncLoadRes::indexOfPath(const std::string& path) const {
    for (size_t i = 0; i < files_.size(); ++i) {
        if (files_[i].path == path) {
            return int(i);
        }
    }
    if (path.empty()) {
        return -1;
    }
    // Records hold full paths, so a short name misses in the loop above and is searched again once
    // resolved. The recursion ends when resolving gives nothing new.
    const std::string full = engine::FileUtils::getInstance()->fullPathForFilename(path);
    if (full.empty() || full == path) {
        return -1;
    }
    return indexOfPath(full);
}

int AsyncLoadRes::indexOfId(int id) const {
    // Positions in files_ shift whenever a record is erased, which is why groups remember ids and
    // look the position up each time.
    for (size_t i = 0; i < files_.size(); ++i) {
        if (files_[i].id == id) {
            return int(i);
        }
    }
    return -1;
}

const asyncLoadResData* AsyncLoadRes::findFile(const std::string& path) const {
    const int index = indexOfPath(path);
    // The pointer leads into the vector and is good only until files are next added or erased.
    return index < 0 ? nullptr : &files_[size_t(index)];
}

const asyncLoadWaitData* AsyncLoadRes::findGroup(const std::string& key) const {
    auto it = groups_.find(key);
    // Finished groups are found too, with an empty pending map, until they are dropped.
    return it == groups_.end() ? nullptr : &it->second;
}
