/*
 * Reads skeleton data, texture atlases, sprite sheets and pictures on worker threads, and stores
 * and reports them on the engine thread in the order they were asked for. A request waits in
 * `pending_`, moves to `running_` while a worker reads it and to `finished_` with its result; the
 * frame loop then takes it through `delivering_`, stores the data and tells the request's callback
 * or the listeners. `listMutex_` guards the first three lists, while `delivering_`, the listeners,
 * the frame store and the task count belong to the engine thread. A request for a file already on
 * its way becomes a follower, which no worker reads: it waits until the earlier request has been
 * delivered. The rest loads files synchronously, keeps sprite frames per sheet, builds armature
 * nodes and swaps skeleton data in and out.
 */
#include "resources/DBCCFactoryAsync.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "resources/DBCCSpriteFrameCache.h"
#include "resources/KWArmatureNode.h"
#include "resources/KWSlot.h"
#include "skeleton/SkeletonParser.h"
#include "skeleton/TextureAtlasParser.h"

#include <algorithm>
#include <chrono>
#include <limits>

// How many workers `startWorkers` brings up; values below 1 count as 1.
int g_nFactoryThreadCnt = 1;

namespace {

DBCCFactoryAsync* sharedFactory = nullptr;
const char* const kLoopKey = "dbccAsyncAddData_";

// Requests and stored frames go by the full path, so that one file asked for under two names is
// recognised as the same. A name the lookup cannot resolve is kept as given: its request still
// runs, and the failure shows when the file is read.
std::string fullPathOf(const std::string& name) {
    std::string full = engine::FileUtils::getInstance()->fullPathForFilename(name);
    return full.empty() ? name : full;
}

// Keeps the slash, so that a file name can be appended directly: "ui/hero.plist" gives "ui/", and
// "hero.plist" gives an empty folder.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A dot counts as the start of an extension only after the last slash: "ui/hero.plist" becomes
// "ui/hero.png", while "res.v2/hero" becomes "res.v2/hero.png" and keeps its folder whole.
std::string withExtension(const std::string& path, const char* extension) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? path.substr(0, dot) : path) + extension;
}

// Codes outside 1 to 6 give the default format; `addOneImageAsync` passes 0 on purpose when it has
// no atlas.
engine::PixelFormat formatFromAtlasCode(int code) {
    switch (code) {
    case 1:
        return engine::PixelFormat::RGBA8888;
    case 2:
        return engine::PixelFormat::BGRA8888;
    case 3:
        return engine::PixelFormat::RGBA4444;
    case 4:
        return engine::PixelFormat::RGB888;
    case 5:
        return engine::PixelFormat::RGB565;
    case 6:
        return engine::PixelFormat::RGB5A1;
    default:
        return engine::Texture2D::getDefaultPixelFormat();
    }
}

engine::TextureCache* textureCache() {
    return engine::Director::getInstance()->getTextureCache();
}

// The picture a sheet's frames lie on: the one given, else the one its metadata names beside it, else the sheet's
// name with ".png". False when the metadata's name leaves the sheet's folder. Any thread.
bool sheetPicture(const DBAsyncData& request, const engine::SpriteSheet& sheet, std::string& picture) {
    if (!request.imagePath.empty()) {
        picture = request.imagePath;
    } else if (!sheet.textureFileName.empty()) {
        if (!engine::FileUtils::isNameInsideFolder(sheet.textureFileName)) {
            return false;
        }
        // For a request "ui/hero.plist" whose metadata names "hero_0.png" this gives
        // "ui/hero_0.png".
        picture = folderOf(request.name) + sheet.textureFileName;
    } else {
        picture = withExtension(request.name, ".png");
    }
    return true;
}

// Null when the file is missing, empty or not a picture. It yields plain image data and no
// texture, so a worker can run it; `storeResult` and `sheetTexture` make the texture later on the
// engine thread.
std::unique_ptr<engine::Image> decodePicture(const std::string& path) {
    const std::vector<uint8_t> bytes = engine::FileUtils::getInstance()->getDataFromFile(path);
    auto image = std::make_unique<engine::Image>();
    if (bytes.empty() || !image->initWithImageData(bytes.data(), bytes.size(), path)) {
        return nullptr;
    }
    return image;
}

// The caller works out `full` once, before it takes the lock, and passes both forms, because a
// request keeps the name as given when no full path was found.
bool matchesName(const DBAsyncData& request, const std::string& name, const std::string& full) {
    return request.name == name || request.name == full;
}

// The request stays in its list and is still stored and counted. Without a callback its arrival
// goes to the listeners, and without a target it goes to all of them. Workers use neither field,
// so this can be done while the file is being read.
void strip(DBAsyncData& request) {
    request.callback = nullptr;
    request.target = nullptr;
}

} // namespace

DBCCFactoryAsync* DBCCFactoryAsync::getInstance() {
    if (!sharedFactory) {
        sharedFactory = new DBCCFactoryAsync();
    }
    return sharedFactory;
}

// Waits for the reads in progress, because the destructor joins the workers. A later `getInstance`
// makes a fresh factory with empty stores.
void DBCCFactoryAsync::destroyInstance() {
    delete sharedFactory;
    sharedFactory = nullptr;
}

DBCCFactoryAsync::DBCCFactoryAsync() = default;

// The order matters: listeners and the frame loop go first, so that nothing is reported any more,
// then the queues are emptied, so that no new read begins, and then the workers are stopped. A
// worker in the middle of a file finishes it and still adds its result, which is why `finished_`
// is cleared again after the joins.
DBCCFactoryAsync::~DBCCFactoryAsync() {
    removeAllKeepInfo(true, true);
    if (scheduler_) {
        scheduler_->unschedule(kLoopKey, this);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(listMutex_);
        pending_.clear();
        finished_.clear();
    }
    delivering_.clear();
    // Set before the wake: `wakeWorkers` raises the generation under `sleepMutex_`, so a worker
    // about to sleep notices and leaves its loop.
    quit_ = true;
    wakeWorkers();
    for (std::thread& worker : workers_) {
        worker.join();
    }
    // What the workers finished while stopping is dropped here, on the engine thread, with its callbacks.
    finished_.clear();
    running_.clear();
}

// --- admission --------------------------------------------------------------------------------------------------

std::shared_ptr<DBAsyncData> DBCCFactoryAsync::makeRequest(dbAsyncType type, const std::string& name,
                                                           DBAsyncCallBack callback, const void* target) {
    ENGINE_ASSERT_ENGINE_THREAD();
    auto request = std::make_shared<DBAsyncData>();
    request->type = type;
    request->name = name;
    request->path = name;
    request->callback = std::move(callback);
    request->target = target;
    // The number follows the order of asking, whichever end of the queue the request enters.
    // Delivery order and the choice of leader go by it and not by the place in a list.
    request->sequence = nextSequence_++;
    return request;
}

void DBCCFactoryAsync::addOneDataToAsyncList(std::shared_ptr<DBAsyncData> request, bool front) {
    startWorkers();
    {
        std::lock_guard<std::recursive_mutex> lock(listMutex_);
        // Decided under the same lock as the insertion. Between the two, a worker could otherwise
        // move the leader from one list to another. `hasLeader` takes `listMutex_` again, which
        // works because the mutex is recursive.
        request->follows = hasLeader(*request);
        // The front place only makes a worker read the request sooner. Its sequence is still the
        // newest, so it is delivered after whatever was asked for earlier.
        if (front && !pending_.empty()) {
            pending_.push_front(std::move(request));
        } else {
            pending_.push_back(std::move(request));
        }
    }
    countTask();
    wakeWorkers();
}

// True when an earlier request of the same type and name will bring the data, so that this one
// need not be read. With requests 5, 6 and 7 for one sheet, 6 and 7 both follow 5. Followers and
// immediate requests cannot lead because they carry no data of their own, and a cancelled one
// cannot because its result is dropped. Scale and pixel format are not compared: the leader's
// apply.
bool DBCCFactoryAsync::hasLeader(const DBAsyncData& request) const {
    auto leads = [&request](const std::shared_ptr<DBAsyncData>& other) {
        return other.get() != &request && !other->follows && !other->cancelled && !other->immediate &&
               other->type == request.type && other->sequence < request.sequence && other->name == request.name;
    };
    auto resultLeads = [&leads](const DBAsyncKeepData& result) { return leads(result.request); };
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    return std::any_of(pending_.begin(), pending_.end(), leads) ||
           std::any_of(running_.begin(), running_.end(), leads) ||
           std::any_of(finished_.begin(), finished_.end(), resultLeads) ||
           std::any_of(delivering_.begin(), delivering_.end(), resultLeads);
}

// Call this after removing requests that others may follow. A follower without a leader would be
// delivered with no data, so it becomes a request that workers read. If 5 is removed while 6 and 7
// follow it, 6 finds no leader and is promoted; 7 then finds 6 and goes on following.
void DBCCFactoryAsync::promoteOrphans() {
    bool promoted = false;
    {
        std::lock_guard<std::recursive_mutex> lock(listMutex_);
        std::vector<DBAsyncData*> followers;
        for (const auto& request : pending_) {
            if (request->follows) {
                followers.push_back(request.get());
            }
        }
        // In admission order, so that the first of several followers becomes the one the others follow.
        std::sort(followers.begin(), followers.end(),
                  [](const DBAsyncData* a, const DBAsyncData* b) { return a->sequence < b->sequence; });
        for (DBAsyncData* request : followers) {
            if (!hasLeader(*request)) {
                request->follows = false;
                promoted = true;
            }
        }
    }
    if (promoted) {
        wakeWorkers();
    }
}

// For data that is there already. The result goes through `finished_` like the others, so the
// callback runs from the frame loop and not inside the load call. `immediate` lets it pass
// requests that are still being read, as it has nothing to wait for.
void DBCCFactoryAsync::queueLoaded(std::shared_ptr<DBAsyncData> request) {
    request->immediate = true;
    DBAsyncKeepData result;
    result.type = request->type;
    result.name = request->name;
    result.request = std::move(request);
    {
        std::lock_guard<std::recursive_mutex> lock(listMutex_);
        finished_.push_back(std::move(result));
    }
    countTask();
}

// Each admitted request is counted once, until it is delivered or cancelled; the frame loop stays
// scheduled as long as the count is above zero. Sending a sheet back for its picture does not
// count it again.
void DBCCFactoryAsync::countTask() {
    engine::Scheduler* current = engine::Director::getInstance()->getScheduler();
    // The director may have a different scheduler by now. The loop is taken off the old one, so
    // that it does not run twice.
    if (scheduler_.get() != current) {
        if (scheduler_) {
            scheduler_->unschedule(kLoopKey, this);
        }
        scheduler_ = current;
    }
    // Asking the scheduler as well covers a loop that has just changed schedulers, or was
    // unscheduled elsewhere, while tasks are still counted.
    if (taskCount_ == 0 || !scheduler_->isScheduled(kLoopKey, this)) {
        scheduler_->schedule([this](float dt) { loadAsyncLoop(dt); }, this, 0.0f, false, kLoopKey);
    }
    ++taskCount_;
}

// For cancelled requests. Unlike `scuessOneAsyncData` it sends no all-done notice, even when the
// count reaches zero here.
void DBCCFactoryAsync::uncountTask() {
    --taskCount_;
    if (taskCount_ < 1 && scheduler_) {
        scheduler_->unschedule(kLoopKey, this);
    }
}

// Runs with every queued request, so a change of `g_nFactoryThreadCnt` takes effect at the next
// one: with one worker running and the count set to 3, two more start. Lowering the count stops
// none; workers end in the destructor.
void DBCCFactoryAsync::startWorkers() {
    const size_t wanted = static_cast<size_t>(std::max(1, g_nFactoryThreadCnt));
    while (workers_.size() < wanted) {
        workers_.emplace_back(&DBCCFactoryAsync::workerMain, this, nextWorkerId_++);
    }
}

// The generation is what a worker waits on; the notification merely makes it look. Raising it
// under `sleepMutex_` keeps a wake from being lost between a worker's look at the queue and its
// sleep. Callers let go of `listMutex_` first, so the two mutexes are not held together.
void DBCCFactoryAsync::wakeWorkers() {
    {
        std::lock_guard<std::mutex> lock(sleepMutex_);
        ++wakeGeneration_;
    }
    wake_.notify_all();
}

// `scale` is applied while the file is parsed. It has no effect when the data is already loaded or
// another request for the file is on its way; what was parsed first stays.
void DBCCFactoryAsync::loadDragonBonesDataAsync(const std::string& file, float scale, DBAsyncCallBack callback,
                                                const void* target) {
    auto request = makeRequest(DB_ASYNC_SKELETON, fullPathOf(file), std::move(callback), target);
    request->scale = scale;
    if (getSkeletonData(request->name)) {
        queueLoaded(std::move(request));
    } else {
        addOneDataToAsyncList(std::move(request), false);
    }
}

// An empty `image` leaves the choice to the atlas, whose own picture name is looked up beside it
// on delivery. An atlas loaded before still passes through `storeResult`, which asks for its
// picture again if the texture is gone.
void DBCCFactoryAsync::loadTextureAtlasAsync(const std::string& atlasFile, const std::string& image,
                                             DBAsyncCallBack callback, const void* target) {
    auto request = makeRequest(DB_ASYNC_ATLAS, fullPathOf(atlasFile), std::move(callback), target);
    request->imagePath = image.empty() ? std::string() : fullPathOf(image);
    if (getTextureAtlas(request->name)) {
        queueLoaded(std::move(request));
    } else {
        addOneDataToAsyncList(std::move(request), false);
    }
}

// The lookup uses the full path because `storeResult` puts the texture into the cache under that
// name. `format` matters only if this request is the one that creates the texture.
void DBCCFactoryAsync::loadTextureByPixelFormatAsync(const std::string& image, engine::PixelFormat format,
                                                     DBAsyncCallBack callback, const void* target) {
    auto request = makeRequest(DB_ASYNC_IMAGE, fullPathOf(image), std::move(callback), target);
    request->pixelFormat = format;
    if (textureCache()->getTextureForKey(request->name)) {
        queueLoaded(std::move(request));
    } else {
        addOneDataToAsyncList(std::move(request), false);
    }
}

void DBCCFactoryAsync::loadTextureByPlistAsync(const std::string& sheet, const std::string& image,
                                               engine::PixelFormat format, DBAsyncCallBack callback,
                                               const void* target) {
    // With a picture given there are two requests, and the callback hears of both. The picture
    // goes first, so it has the lower sequence and its texture is in the cache when the sheet's
    // turn comes. The callback is copied here because the sheet's request takes it over below.
    if (!image.empty()) {
        loadTextureByPixelFormatAsync(image, format, callback, target);
    }
    auto request = makeRequest(DB_ASYNC_SPRITE_FRAMES, fullPathOf(sheet), std::move(callback), target);
    request->imagePath = image.empty() ? std::string() : fullPathOf(image);
    request->pixelFormat = format;
    // The frames go back to the shared cache at once, so the caller can use them before the
    // callback has run.
    if (findStored(request->name)) {
        addSpriteFrameToDefaultCache(request->name);
        queueLoaded(std::move(request));
    } else {
        addOneDataToAsyncList(std::move(request), false);
    }
}

// `storeResult` calls this for the picture of a delivered atlas. The callback is not run for a
// picture that is in the cache or already on its way. `atlas` is used only to choose the pixel
// format.
void DBCCFactoryAsync::addOneImageAsync(const std::string& image, const skeleton::TextureAtlasData* atlas,
                                        DBAsyncCallBack callback, const void* target) {
    const std::string name = fullPathOf(image);
    // A picture already asked for is decoded once; its first request carries the news.
    if (textureCache()->getTextureForKey(name) || IsInAsyncLoadByFileName(name)) {
        return;
    }
    auto request = makeRequest(DB_ASYNC_IMAGE, name, std::move(callback), target);
    request->pixelFormat = formatFromAtlasCode(atlas ? atlas->format : 0);
    addOneDataToAsyncList(std::move(request), true);
}

// --- workers ----------------------------------------------------------------------------------------------------

void DBCCFactoryAsync::workerMain(int id) {
    engine::PoolManager::ScopedPool pool;
    while (!quit_) {
        // Noted before looking at the queue. A request added after the look has raised the
        // generation, so the wait below ends at once; noted after the look, that request could lie
        // there with all workers asleep.
        uint64_t seen = 0;
        {
            std::lock_guard<std::mutex> lock(sleepMutex_);
            seen = wakeGeneration_;
        }
        std::shared_ptr<DBAsyncData> request = takeRequest(id);
        if (!request) {
            std::unique_lock<std::mutex> lock(sleepMutex_);
            wake_.wait(lock, [&] { return quit_ || wakeGeneration_ != seen; });
            continue;
        }
        // Runs without a lock, so that the engine thread and the other workers can use the lists
        // during a long read.
        DBAsyncKeepData result = readRequest(request);
        {
            std::lock_guard<std::recursive_mutex> lock(listMutex_);
            // Leaving one list and entering the other happens under one lock, so the request can
            // be found at any moment by whoever checks for a leader or computes the delivery
            // limit. The search surely succeeds: cancelling only marks running requests, and the
            // destructor clears this list after the joins.
            running_.erase(std::find(running_.begin(), running_.end(), request));
            finished_.push_back(std::move(result));
            // The request (and its callback) must die on the engine thread: let go while the lists still hold it.
            request.reset();
        }
        {
            std::lock_guard<std::mutex> lock(sleepMutex_);
            ++doneGeneration_;
        }
        readDone_.notify_all();
    }
}

// True once nothing is left to read, which does not mean delivered: the results still need a run
// of `loadAsyncLoop`. Followers do not count, as no worker reads them. The deadline is fixed at
// the start and covers all rounds of the loop.
bool DBCCFactoryAsync::waitForWorkers(double timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        // Noted before the lists are checked, for the same reason as in `workerMain`: a read that
        // ends between the check and the wait ends the wait too.
        uint64_t seen = 0;
        {
            std::lock_guard<std::mutex> lock(sleepMutex_);
            seen = doneGeneration_;
        }
        {
            std::lock_guard<std::recursive_mutex> lock(listMutex_);
            const bool readable = std::any_of(pending_.begin(), pending_.end(),
                                              [](const std::shared_ptr<DBAsyncData>& r) { return !r->follows; });
            if (!readable && running_.empty()) {
                return true;
            }
        }
        std::unique_lock<std::mutex> lock(sleepMutex_);
        if (!readDone_.wait_until(lock, deadline, [&] { return doneGeneration_ != seen; })) {
            return false;
        }
    }
}

// Null when there is nothing to read or the factory is stopping. Followers are skipped wherever
// they stand in the queue. The move to `running_` happens under the same lock, so the request is
// never out of sight.
std::shared_ptr<DBAsyncData> DBCCFactoryAsync::takeRequest(int id) {
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    const auto next = std::find_if(pending_.begin(), pending_.end(),
                                   [](const std::shared_ptr<DBAsyncData>& r) { return !r->follows; });
    if (quit_ || next == pending_.end()) {
        return nullptr;
    }
    std::shared_ptr<DBAsyncData> request = std::move(*next);
    pending_.erase(next);
    request->ownerThread = id;
    running_.push_back(request);
    return request;
}

// Runs on a worker without `listMutex_` and touches no store or texture cache. A failed read
// leaves the matching field of the result empty; `storeResult` turns that into a log line on the
// engine thread.
DBAsyncKeepData DBCCFactoryAsync::readRequest(const std::shared_ptr<DBAsyncData>& request) {
    DBAsyncKeepData result;
    result.type = request->type;
    result.name = request->name;
    result.request = request;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    switch (request->type) {
    case DB_ASYNC_SKELETON:
    case DB_ASYNC_ATLAS: {
        const std::vector<uint8_t> bytes = files->getDataFromFile(request->path);
        if (bytes.empty()) {
            break;
        }
        const char* text = reinterpret_cast<const char*>(bytes.data());
        if (request->type == DB_ASYNC_SKELETON) {
            result.skeleton = skeleton::parseSkeletonData(text, bytes.size(), request->path, request->scale);
        } else {
            result.atlas = skeleton::parseTextureAtlas(text, bytes.size(), request->path);
        }
        break;
    }
    case DB_ASYNC_SPRITE_FRAMES: {
        if (request->sheet) {
            // Back for the picture only: the sheet was read the first time.
            result.sheet = std::move(request->sheet);
            result.image = decodePicture(request->picture);
            break;
        }
        // The first pass reads the sheet alone. Whether its picture has to be decoded depends on
        // the texture cache, which `sendBackForPicture` asks on the engine thread.
        const engine::ValueMap dict = files->getValueMapFromFile(request->path);
        auto sheet = std::make_unique<engine::SpriteSheet>();
        if (!dict.empty() && engine::SpriteSheet::parse(dict, request->path, *sheet)) {
            result.sheet = std::move(sheet);
        }
        break;
    }
    case DB_ASYNC_IMAGE:
        result.image = decodePicture(request->path);
        break;
    default:
        break;
    }
    return result;
}

// --- delivery ---------------------------------------------------------------------------------------------------

void DBCCFactoryAsync::collectDeliverable() {
    std::vector<DBAsyncKeepData> ready;
    {
        std::lock_guard<std::recursive_mutex> lock(listMutex_);
        // A result waits for every earlier request still outstanding, so the order never depends on which worker
        // was faster.
        uint64_t limit = std::numeric_limits<uint64_t>::max();
        // Followers do not lower the limit: one that did would hold itself back for good.
        // Cancelled reads are left out below because nobody waits for their result.
        for (const auto& request : pending_) {
            if (!request->follows) {
                limit = std::min(limit, request->sequence);
            }
        }
        for (const auto& request : running_) {
            if (!request->cancelled) {
                limit = std::min(limit, request->sequence);
            }
        }
        // A follower's turn comes once its leader is delivered, which is earlier in the order.
        for (auto it = pending_.begin(); it != pending_.end();) {
            // While leader 5 is being read the limit is at most 5, so follower 6 stays. Once 5 is
            // finished both can be collected in the same pass, and the sort puts 5 first, so its
            // data is stored when 6 is reported.
            if ((*it)->follows && (*it)->sequence < limit) {
                DBAsyncKeepData result;
                result.type = (*it)->type;
                result.name = (*it)->name;
                result.request = std::move(*it);
                ready.push_back(std::move(result));
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = finished_.begin(); it != finished_.end();) {
            if (it->request->immediate || it->request->sequence < limit) {
                ready.push_back(std::move(*it));
                it = finished_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // `finished_` is in the order the reads ended and the followers were added ahead of it, so the
    // order of asking has to be restored.
    std::stable_sort(ready.begin(), ready.end(), [](const DBAsyncKeepData& a, const DBAsyncKeepData& b) {
        return a.request->sequence < b.request->sequence;
    });
    // Appended and not assigned: when a callback runs the loop again, earlier results may still be
    // waiting here.
    for (DBAsyncKeepData& result : ready) {
        delivering_.push_back(std::move(result));
    }
}

// Scheduled with an interval of zero while tasks are counted; `cancelAllAsyncLoading` also calls
// it directly. Results are stored before they are reported, so a callback finds its data in place.
void DBCCFactoryAsync::loadAsyncLoop(float) {
    ENGINE_ASSERT_ENGINE_THREAD();
    collectDeliverable();
    // A callback may cancel, run this loop again or load more: the queue is a member so that all of them see
    // what is still to be delivered, in order.
    while (!delivering_.empty()) {
        // Taken out before its callback runs, so that a loop run from inside that callback does
        // not deliver it a second time.
        DBAsyncKeepData result = std::move(delivering_.front());
        delivering_.pop_front();
        // Cancelled while it waited. `cancelOneAsyncFileLoading` has already taken it off the
        // count, so it must not be counted down here.
        if (result.request->cancelled) {
            continue;
        }
        if (sendBackForPicture(result)) {
            // The call has emptied `delivering_`; what stood behind this sheet comes back through
            // `collectDeliverable`.
            break;
        }
        void* object = storeResult(result);
        scuessOneAsyncData(*result.request, result.type, result.name, object);
    }
}

// True when the request went back to the workers and must not be stored yet. That happens for a
// parsed sheet whose frames are not stored and whose picture is neither decoded nor in the texture
// cache. A sheet whose picture name is refused returns false, and `storeResult` logs it.
bool DBCCFactoryAsync::sendBackForPicture(DBAsyncKeepData& result) {
    const std::shared_ptr<DBAsyncData>& request = result.request;
    std::string picture;
    if (result.type != DB_ASYNC_SPRITE_FRAMES || !result.sheet || result.image || request->pictureSought ||
        findStored(result.name) || !sheetPicture(*request, *result.sheet, picture) ||
        textureCache()->getTextureForKey(picture)) {
        return false;
    }
    // Decoding here would stall the frame: a worker decodes it, and the request keeps its place in the order, so
    // what was asked for after it waits again.
    request->sheet = std::move(result.sheet);
    request->picture = picture;
    // Allows one trip only. If the picture cannot be decoded, the sheet comes back without it, and
    // without this mark it would be sent round forever; now it goes on to `storeResult` and fails
    // there.
    request->pictureSought = true;
    request->ownerThread = -1;
    {
        std::lock_guard<std::recursive_mutex> lock(listMutex_);
        // The fields above must be set by now, because a worker may take the request as soon as
        // the lock is free. The task count stays as it is: the request is still outstanding.
        pending_.push_front(request);
        // Left in `delivering_`, these would overtake the sheet. In `finished_` they are held by
        // the limit, which is now at most the sheet's sequence; immediate ones leave at the next
        // run.
        for (DBAsyncKeepData& later : delivering_) {
            finished_.push_back(std::move(later));
        }
    }
    delivering_.clear();
    wakeWorkers();
    return true;
}

// Returns the object handed to the callback: the texture for a picture, null for the other types,
// whether they loaded or not. Data that is already there is kept and the new result dropped; this
// is also how followers and immediate requests get through without data of their own.
void* DBCCFactoryAsync::storeResult(DBAsyncKeepData& result) {
    const DBAsyncData& request = *result.request;
    const std::string& name = result.name;
    switch (result.type) {
    case DB_ASYNC_SKELETON:
        if (!getSkeletonData(name)) {
            if (result.skeleton) {
                addSkeletonData(result.skeleton, name);
            } else {
                engine::logWarning("[factory] skeleton data %s could not be loaded", name.c_str());
            }
        }
        return nullptr;
    case DB_ASYNC_ATLAS: {
        if (!getTextureAtlas(name)) {
            if (!result.atlas) {
                engine::logWarning("[factory] texture atlas %s could not be loaded", name.c_str());
                return nullptr;
            }
            // The picture given with the request comes before the one the atlas names, and only
            // the latter has to stay inside the atlas's folder.
            std::string image = request.imagePath;
            if (image.empty()) {
                if (!engine::FileUtils::isNameInsideFolder(result.atlas->imagePath)) {
                    engine::logWarning("[factory] texture atlas %s names picture '%s' outside its folder; refused",
                                       name.c_str(), result.atlas->imagePath.c_str());
                    return nullptr;
                }
                image = folderOf(name) + result.atlas->imagePath;
            }
            addTextureAtlas(result.atlas, name, image);
        }
        // Also for an atlas loaded before: its picture may have left the texture cache since.
        const std::string image = getTextureAtlasImagePath(name);
        if (!image.empty()) {
            // Done while the atlas itself is still counted. If a picture request is added, the
            // count goes from 1 to 2 and then back to 1 when the atlas is reported, so the
            // all-done notice waits for the picture.
            addOneImageAsync(image, getTextureAtlas(name).get(), request.callback, request.target);
        }
        return nullptr;
    }
    case DB_ASYNC_SPRITE_FRAMES:
        // A follower arrives without a sheet and relies on the frames its leader stored. If the
        // leader failed, they are missing, `texture` stays null, and the test below ends before it
        // touches the empty sheet.
        if (!findStored(name)) {
            engine::Texture2D* texture =
                result.sheet ? sheetTexture(request, *result.sheet, result.image.get()) : nullptr;
            if (!texture || !storeSheet(name, std::move(*result.sheet), texture)) {
                engine::logWarning("[factory] sprite sheet %s could not be loaded", name.c_str());
                return nullptr;
            }
        }
        addSpriteFrameToDefaultCache(name);
        return nullptr;
    case DB_ASYNC_IMAGE: {
        engine::Texture2D* texture = textureCache()->getTextureForKey(name);
        if (!texture && result.image) {
            texture = textureCache()->addImage(*result.image, name, request.pixelFormat);
        }
        if (!texture) {
            engine::logWarning("[factory] picture %s could not be loaded", name.c_str());
        }
        return texture;
    }
    default:
        return nullptr;
    }
}

// A texture already in the cache is preferred to the decoded image, which may be null. Null when
// there is neither or the picture's name is refused; the caller then gives the sheet up.
engine::Texture2D* DBCCFactoryAsync::sheetTexture(const DBAsyncData& request, const engine::SpriteSheet& sheet,
                                                  const engine::Image* decoded) const {
    std::string picture;
    if (!sheetPicture(request, sheet, picture)) {
        engine::logWarning("[factory] sprite sheet %s names picture '%s' outside its folder; refused",
                           request.name.c_str(), sheet.textureFileName.c_str());
        return nullptr;
    }
    engine::Texture2D* texture = textureCache()->getTextureForKey(picture);
    if (!texture && decoded) {
        texture = textureCache()->addImage(*decoded, picture, request.pixelFormat);
    }
    return texture;
}

// The frames are made in a cache of their own and taken from there into the store; the shared
// cache gets them separately through `addSpriteFrameToDefaultCache`. False when the sheet gave no
// frames.
bool DBCCFactoryAsync::storeSheet(const std::string& sheetPath, engine::SpriteSheet sheet, engine::Texture2D* texture) {
    engine::RefPtr<DBCCSpriteFrameCache> frames = DBCCSpriteFrameCache::create();
    frames->addSpriteFramesWithSheet(std::move(sheet), texture, sheetPath);
    const bool stored = retainSpriteFrames(sheetPath, frames.get());
    frames->removeBefore();
    return stored;
}

void DBCCFactoryAsync::scuessOneAsyncData(const DBAsyncData& request, dbAsyncType type, const std::string& name,
                                          void* object) {
    // Counted down before the callback, so that work the callback asks for raises the count from 0
    // to 1 and is seen in the test below.
    --taskCount_;
    const bool last = taskCount_ <= 0;
    NoticeAsyncInfo(type, name, object, request);
    // A callback that asked for more work postpones the all-done notice to the end of that work.
    if (last && taskCount_ <= 0) {
        NoticeAsyncInfo(DB_ASYNC_ALL_DONE, std::string(), nullptr, request);
        // The request's own callback takes the place of the listeners, so they have to be told
        // separately that all is done. Without a callback the line above has already told them.
        if (request.callback) {
            notifyListeners(DB_ASYNC_ALL_DONE, std::string(), nullptr, request.target);
        }
    }
    // Checked anew, because the all-done notice may itself have led to more loading, which needs
    // the loop.
    if (taskCount_ <= 0 && scheduler_) {
        scheduler_->unschedule(kLoopKey, this);
    }
}

// Either the request's callback or the listeners hear of a file, not both.
void DBCCFactoryAsync::NoticeAsyncInfo(dbAsyncType type, const std::string& name, void* object,
                                       const DBAsyncData& request) {
    if (request.callback) {
        const DBAsyncCallBack callback = request.callback;
        callback(type, name, object);
    } else {
        notifyListeners(type, name, object, request.target);
    }
}

// A null `target` reaches every listener; otherwise only those registered with that target are
// called. Listeners added during the walk are not in the copy and hear the next notice first.
void DBCCFactoryAsync::notifyListeners(dbAsyncType type, const std::string& name, void* object, const void* target) {
    // Listeners may remove themselves or others while being called: walk a copy, skipping the removed.
    const std::vector<dbOneCallBack> listeners = listeners_;
    for (const dbOneCallBack& listener : listeners) {
        if (target && listener.target != target) {
            continue;
        }
        // Compared by id because one target may have several listeners, of which each is a
        // separate entry.
        const bool stillThere = std::any_of(listeners_.begin(), listeners_.end(),
                                            [&](const dbOneCallBack& l) { return l.id == listener.id; });
        if (stillThere) {
            listener.callback(type, name, object);
        }
    }
}

// --- synchronous loading ----------------------------------------------------------------------------------------

std::shared_ptr<const skeleton::SkeletonData> DBCCFactoryAsync::loadDragonBonesData(const std::string& file) {
    const std::string name = fullPathOf(file);
    return loadSkeletonData(name, name);
}

// Loads on the calling thread. Without `image` the picture is the sheet's name with ".png"; a name
// in the sheet's metadata is not consulted here. The texture is fetched before the store is asked,
// so a missing picture gives false even for a sheet whose frames are kept.
bool DBCCFactoryAsync::loadTextureByPlistAndImage(const std::string& sheet, const std::string& image,
                                                  engine::PixelFormat format) {
    const std::string picture = image.empty() ? withExtension(sheet, ".png") : image;
    engine::Texture2D* texture = textureCache()->getTextureForKey(picture);
    if (!texture) {
        texture = textureCache()->addImage(picture, format);
    }
    if (!texture) {
        engine::logWarning("[factory] sprite sheet %s: no picture %s", sheet.c_str(), picture.c_str());
        return false;
    }
    if (findStored(sheet)) {
        return addSpriteFrameToDefaultCache(sheet);
    }
    engine::RefPtr<DBCCSpriteFrameCache> frames = DBCCSpriteFrameCache::create();
    if (!frames->addSpriteFramesWithFile(sheet, texture)) {
        return false;
    }
    const bool stored = retainSpriteFrames(sheet, frames.get());
    frames->removeBefore();
    return stored && addSpriteFrameToDefaultCache(sheet);
}

bool DBCCFactoryAsync::addSpriteFrameFromFile(const std::string& sheet, const std::string& image) {
    return loadTextureByPlistAndImage(sheet, image, engine::PixelFormat::Default);
}

// --- notification -----------------------------------------------------------------------------------------------

void DBCCFactoryAsync::addOneAsyncCallBack(DBAsyncCallBack callback, const void* target) {
    if (!callback) {
        return;
    }
    dbOneCallBack listener;
    listener.target = target;
    listener.callback = std::move(callback);
    listener.id = nextListenerId_++;
    listeners_.push_back(std::move(listener));
}

// Removes all listeners of the target. Null removes those registered without one, not everybody.
void DBCCFactoryAsync::removeOneAsyncCallBack(const void* target) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [target](const dbOneCallBack& l) { return l.target == target; }),
                     listeners_.end());
}

void DBCCFactoryAsync::removeAllAsyncCallBack() {
    listeners_.clear();
}

// --- queries ----------------------------------------------------------------------------------------------------

bool DBCCFactoryAsync::IsInAsyncLoadByFileName(const std::string& name) const {
    const std::string full = fullPathOf(name);
    auto match = [&](const std::shared_ptr<DBAsyncData>& r) { return !r->cancelled && matchesName(*r, name, full); };
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    // One lock spans all the checks; otherwise a request could change lists between two of them
    // and be missed. The call at the end locks again, which the recursive mutex allows.
    return std::any_of(pending_.begin(), pending_.end(), match) ||
           std::any_of(running_.begin(), running_.end(), match) || IsInAsyncEndListByFileName(name);
}

// True for results that are ready and wait for their turn, including those that needed no read.
bool DBCCFactoryAsync::IsInAsyncEndListByFileName(const std::string& name) const {
    const std::string full = fullPathOf(name);
    auto match = [&](const DBAsyncKeepData& r) { return !r.request->cancelled && matchesName(*r.request, name, full); };
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    return std::any_of(finished_.begin(), finished_.end(), match) ||
           std::any_of(delivering_.begin(), delivering_.end(), match);
}

// The first loaded skeleton data that has the armature wins. The pointer leads into that data and
// is good only as long as it stays loaded.
const skeleton::ArmatureData* DBCCFactoryAsync::getArmatureData(const std::string& armatureName) const {
    for (const auto& [name, data] : getAllSkeletonData()) {
        if (const skeleton::ArmatureData* armature = data->getArmature(armatureName)) {
            return armature;
        }
    }
    return nullptr;
}

// Searches all armatures, skins and slots in order and returns the first display of that name. The
// skeleton may be given by its stored name or by a path to resolve. The result points into the
// skeleton data, so it must not be kept after that is removed.
const skeleton::DisplayData* DBCCFactoryAsync::getDisplayData(const std::string& skeletonName,
                                                              const std::string& imageName) const {
    auto data = getSkeletonData(skeletonName);
    if (!data) {
        data = getSkeletonData(fullPathOf(skeletonName));
    }
    if (!data) {
        return nullptr;
    }
    // Displays are compared without the extension: "hero/arm.png" is looked up as "hero/arm".
    const size_t dot = imageName.rfind('.');
    const std::string bare = dot == std::string::npos ? imageName : imageName.substr(0, dot);
    for (const skeleton::ArmatureData& armature : data->armatures) {
        for (const skeleton::SkinData& skin : armature.skins) {
            for (const auto& slot : skin.slots) {
                for (const skeleton::DisplayData& display : slot.displays) {
                    if (display.name == bare) {
                        return &display;
                    }
                }
            }
        }
    }
    return nullptr;
}

// "arm" is tried as "arm.png" first and then as "arm"; null when the shared cache has neither.
engine::SpriteFrame* DBCCFactoryAsync::getHadCustomDisplayFrameByName(const std::string& name) const {
    engine::SpriteFrameCache* shared = engine::SpriteFrameCache::getInstance();
    engine::SpriteFrame* frame = shared->getSpriteFrameByName(name + ".png");
    return frame ? frame : shared->getSpriteFrameByName(name);
}

// --- cancellation -----------------------------------------------------------------------------------------------

bool DBCCFactoryAsync::cancelOneAsyncFileLoading(const std::string& name) {
    ENGINE_ASSERT_ENGINE_THREAD();
    const std::string full = fullPathOf(name);
    int cancelled = 0;
    // Requests a worker already took are marked rather than removed: the worker finishes, the result is dropped.
    auto mark = [&](DBAsyncData& request) {
        // The test for `cancelled` keeps a second call from counting a marked request again, which
        // would bring the task count too low.
        if (!request.cancelled && matchesName(request, name, full)) {
            request.cancelled = true;
            ++cancelled;
        }
    };
    {
        std::lock_guard<std::recursive_mutex> lock(listMutex_);
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (matchesName(**it, name, full)) {
                it = pending_.erase(it);
                ++cancelled;
            } else {
                ++it;
            }
        }
        for (auto& request : running_) {
            mark(*request);
        }
        for (auto& result : finished_) {
            mark(*result.request);
        }
    }
    for (auto& result : delivering_) {
        mark(*result.request);
    }
    for (int i = 0; i < cancelled; ++i) {
        uncountTask();
    }
    return cancelled > 0;
}

void DBCCFactoryAsync::cancelOneAsyncFileLoadingByTarget(const void* target) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // Requests made without a target hold null, so null would match all of those.
    if (!target) {
        return;
    }
    int removed = 0;
    // Whatever a worker already took still loads, but its callback (which may belong to the target) is dropped.
    auto detach = [target](DBAsyncData& request) {
        if (request.target == target) {
            strip(request);
        }
    };
    {
        std::lock_guard<std::recursive_mutex> lock(listMutex_);
        for (auto it = pending_.begin(); it != pending_.end();) {
            if ((*it)->target == target) {
                it = pending_.erase(it);
                ++removed;
            } else {
                ++it;
            }
        }
        for (auto& request : running_) {
            detach(*request);
        }
        for (auto& result : finished_) {
            detach(*result.request);
        }
    }
    for (auto& result : delivering_) {
        detach(*result.request);
    }
    if (removed > 0) {
        // Another target's request of a dropped file now has nothing to wait for.
        promoteOrphans();
    }
    for (int i = 0; i < removed; ++i) {
        uncountTask();
    }
}

// Takes the callbacks from all outstanding requests. With `dropPending` those no worker has taken
// are removed; without it they are still read and stored, and the listeners hear of them.
void DBCCFactoryAsync::cancelAllAsyncLoading(bool dropPending) {
    ENGINE_ASSERT_ENGINE_THREAD();
    int removed = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(listMutex_);
        if (dropPending) {
            removed = static_cast<int>(pending_.size());
            pending_.clear();
        } else {
            for (auto& request : pending_) {
                strip(*request);
            }
        }
        for (auto& request : running_) {
            strip(*request);
        }
        for (auto& result : finished_) {
            strip(*result.request);
        }
    }
    for (auto& result : delivering_) {
        strip(*result.request);
    }
    for (int i = 0; i < removed; ++i) {
        uncountTask();
    }
    if (taskCount_ < 1 && scheduler_) {
        scheduler_->unschedule(kLoopKey, this);
    }
    // Stores and reports what is finished right away, so listeners can be called before this
    // method returns.
    loadAsyncLoop(0.0f);
}

// --- sprite-frame store -----------------------------------------------------------------------------------------

std::string DBCCFactoryAsync::storeKey(const std::string& sheet) const {
    return fullPathOf(sheet);
}

// The name as given is tried first, which spares the path lookup for callers that already hold a
// full path. The pointer is valid until the sheet is released.
const DBCCFactoryAsync::FrameMap* DBCCFactoryAsync::findStored(const std::string& sheet) const {
    auto it = spriteFrames_.find(sheet);
    if (it == spriteFrames_.end()) {
        it = spriteFrames_.find(storeKey(sheet));
    }
    return it == spriteFrames_.end() ? nullptr : &it->second;
}

// Takes the sheet's frames from `cache` when there is one, else the frames that `dict` lists from
// the shared cache, leaving out names it lacks. `sheet` must be the name under which the frames
// were added to `cache`; the store itself uses the full path.
bool DBCCFactoryAsync::retainSpriteFrames(const std::string& sheet, DBCCSpriteFrameCache* cache,
                                          const engine::ValueMap* dict) {
    FrameMap frames;
    if (cache) {
        for (const std::string& name : cache->getSpriteFrameNamesFromFile(sheet)) {
            if (DBCCSpriteFrame* frame = cache->getSpriteFrameByName(name)) {
                frames.emplace(name, frame);
            }
        }
    } else if (dict) {
        const auto found = dict->find("frames");
        if (found != dict->end() && found->second.getType() == engine::Value::Type::Map) {
            engine::SpriteFrameCache* shared = engine::SpriteFrameCache::getInstance();
            for (const auto& entry : found->second.asValueMap()) {
                if (engine::SpriteFrame* frame = shared->getSpriteFrameByName(entry.first)) {
                    frames.emplace(entry.first, frame);
                }
            }
        }
    }
    // Checked before the store is touched: an empty entry would make `findStored` report the sheet
    // as loaded.
    if (frames.empty()) {
        engine::logWarning("[factory] sprite sheet %s gave no frames to keep", sheet.c_str());
        return false;
    }
    FrameMap& stored = spriteFrames_[storeKey(sheet)];
    // Merged into what is kept already: a frame of the same name is replaced and the others stay.
    for (auto& [name, frame] : frames) {
        stored[name] = std::move(frame);
    }
    return true;
}

// Drops the store's references only; what the shared cache holds stays there.
// `removeSpriteFrameFromFile` clears both.
void DBCCFactoryAsync::releaseSpriteFrames(const std::string& sheet) {
    if (spriteFrames_.erase(sheet) == 0) {
        spriteFrames_.erase(storeKey(sheet));
    }
}

void DBCCFactoryAsync::releaseAllSpriteFrames() {
    spriteFrames_.clear();
}

// The names are matched as parts of the path: "hero" keeps "ui/hero.plist" and also
// "ui/heroine.plist". An empty list releases everything.
void DBCCFactoryAsync::releaseAllSpriteFramesWithoutFrameNames(const std::vector<std::string>& names) {
    for (auto it = spriteFrames_.begin(); it != spriteFrames_.end();) {
        const std::string& path = it->first;
        const bool kept = std::any_of(names.begin(), names.end(),
                                      [&](const std::string& n) { return path.find(n) != std::string::npos; });
        it = kept ? std::next(it) : spriteFrames_.erase(it);
    }
}

bool DBCCFactoryAsync::isHadLoadSpriteFile(const std::string& sheet) const {
    return findStored(sheet) != nullptr;
}

// Puts the kept frames into the shared cache without reading a file, so it can also bring them
// back after that cache was emptied. False when the sheet is not stored.
bool DBCCFactoryAsync::addSpriteFrameToDefaultCache(const std::string& sheet) {
    const FrameMap* stored = findStored(sheet);
    if (!stored) {
        return false;
    }
    engine::SpriteFrameCache* shared = engine::SpriteFrameCache::getInstance();
    for (const auto& [name, frame] : *stored) {
        shared->addSpriteFrame(frame.get(), name);
    }
    return true;
}

void DBCCFactoryAsync::removeSpriteFrameFromFile(const std::string& sheet) {
    const FrameMap* stored = findStored(sheet);
    if (!stored) {
        return;
    }
    engine::SpriteFrameCache* shared = engine::SpriteFrameCache::getInstance();
    for (const auto& [name, frame] : *stored) {
        // Another sheet's frame of the same name stays.
        if (shared->getSpriteFrameByName(name) == frame.get()) {
            shared->removeSpriteFrameByName(name);
        }
    }
    // Comes last because `stored` points into the entry that this erases.
    releaseSpriteFrames(sheet);
}

void DBCCFactoryAsync::removeAllKeepInfo(bool frames, bool listeners) {
    if (frames) {
        releaseAllSpriteFrames();
    }
    if (listeners) {
        removeAllAsyncCallBack();
    }
}

std::vector<std::string> DBCCFactoryAsync::getStoredFrameNames(const std::string& sheet) const {
    std::vector<std::string> names;
    if (const FrameMap* stored = findStored(sheet)) {
        for (const auto& entry : *stored) {
            names.push_back(entry.first);
        }
    }
    return names;
}

// --- building ---------------------------------------------------------------------------------------------------

std::unique_ptr<skeleton::Slot> DBCCFactoryAsync::generateSlot() {
    return KWSlot::create();
}

// Sprites made here are set to twice their size; a null from the base class is passed on.
engine::Sprite* DBCCFactoryAsync::generateDisplayByFrame(engine::SpriteFrame* frame,
                                                         const skeleton::DisplayData& display) const {
    engine::Sprite* sprite = EngineFactory::generateDisplayByFrame(frame, display);
    if (sprite) {
        sprite->setScale(2.0f);
    }
    return sprite;
}

KWArmatureNode* DBCCFactoryAsync::buildArmatureNode(const std::string& armatureName) {
    return buildArmatureNode(armatureName, std::string(), std::string(), std::string(), std::string());
}

KWArmatureNode* DBCCFactoryAsync::buildArmatureNode(const std::string& armatureName, const std::string& skeletonName) {
    return buildArmatureNode(armatureName, std::string(), std::string(), skeletonName, std::string());
}

KWArmatureNode* DBCCFactoryAsync::buildArmatureNode(const std::string& armatureName, const std::string& skinName,
                                                    const std::string& animationName, const std::string& skeletonName,
                                                    const std::string& atlasName) {
    // The names go over in a different order: `buildArmature` takes the skeleton before skin and
    // animation. All are strings, so the compiler would not notice a swap.
    skeleton::Armature* armature = buildArmature(armatureName, skeletonName, skinName, animationName, atlasName);
    if (!armature) {
        return nullptr;
    }
    // The node is told which skeleton data it came from. When the caller named none, the first
    // loaded data with this armature is used; the loop stops once a name is set.
    std::string dataName = skeletonName;
    for (auto it = getAllSkeletonData().begin(); dataName.empty() && it != getAllSkeletonData().end(); ++it) {
        if (it->second->getArmature(armatureName)) {
            dataName = it->first;
        }
    }
    armature->setName(armatureName);
    KWArmatureNode* node = KWArmatureNode::create(armature, dataName);
    // A step of zero seconds updates the armature without moving its animation on.
    armature->advanceTime(0.0f);
    return node;
}

// `index` is the position in the armature's list of animations: with three of them 0 to 2 are
// valid, and -1 or 3 gives null and a log line. The first skeleton data that has the armature
// decides, and the index is checked before anything is built.
KWArmatureNode* DBCCFactoryAsync::buildArmatureNode(int index, const std::string& armatureName) {
    for (const auto& [skeletonName, data] : getAllSkeletonData()) {
        const skeleton::ArmatureData* armature = data->getArmature(armatureName);
        if (!armature) {
            continue;
        }
        // The test for negative values comes first, since the cast would turn -1 into a huge
        // number.
        if (index < 0 || static_cast<size_t>(index) >= armature->animations.size()) {
            engine::logWarning("[factory] armature '%s' has %zu movements; none at index %d", armatureName.c_str(),
                               armature->animations.size(), index);
            return nullptr;
        }
        KWArmatureNode* node = buildArmatureNode(armatureName, skeletonName);
        if (!node) {
            return nullptr;
        }
        skeleton::Animation& animation = node->getArmature()->getAnimation();
        // An animation that the build has already started is left running; `index` then chooses
        // nothing.
        if (!animation.isPlaying()) {
            animation.gotoAndPlay(animation.getAnimationName(static_cast<size_t>(index)), 0.0f, -1.0f, -1, 0);
        }
        node->getArmature()->advanceTime(0.0f);
        return node;
    }
    engine::logWarning("[factory] no armature '%s' in the loaded skeleton data", armatureName.c_str());
    return nullptr;
}

// --- data exchange ----------------------------------------------------------------------------------------------

void DBCCFactoryAsync::ExchangeDragonData(const std::string& oldName, const std::string& newName, bool deleteOld) {
    const std::string from = fullPathOf(oldName);
    const std::string to = fullPathOf(newName);
    if (auto loaded = getSkeletonData(from)) {
        if (!deleteOld) {
            exchangeStore_[from] = loaded;
        }
        removeSkeletonData(from);
        // No longer loaded, so `RemoveExchangeTempDragonData` must not remove it by name later,
        // when it may have been loaded again in another way.
        restoredNames_.erase(std::remove(restoredNames_.begin(), restoredNames_.end(), from), restoredNames_.end());
    }
    auto parked = exchangeStore_.find(to);
    if (parked != exchangeStore_.end()) {
        addSkeletonData(parked->second, to);
        exchangeStore_.erase(parked);
        restoredNames_.push_back(to);
    }
}

// Forgets the parked data. With `alsoRestored` it also unloads what an exchange brought back and
// no later exchange took out.
void DBCCFactoryAsync::RemoveExchangeTempDragonData(bool alsoRestored) {
    exchangeStore_.clear();
    if (alsoRestored) {
        for (const std::string& name : restoredNames_) {
            removeSkeletonData(name);
        }
        restoredNames_.clear();
    }
}
