#pragma once

#include "engine/base/RefPtr.h"
#include "engine/base/Value.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteSheet.h"
#include "skeleton/EngineFactory.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {
class Scheduler;
class SpriteFrameCache;
} // namespace engine

class DBCCSpriteFrameCache;
class KWArmatureNode;

/// Worker threads the factory starts (at least 1). Read when a request needs workers; raising it later starts the
/// missing ones. The loading scene sets 2 before its first load. Engine thread.
extern int g_nFactoryThreadCnt;

/// What an asynchronous-load callback is told about.
using dbAsyncType = int;
enum : int {
    DB_ASYNC_SKELETON = 0,
    DB_ASYNC_ATLAS = 1,
    DB_ASYNC_SPRITE_FRAMES = 2,
    DB_ASYNC_IMAGE = 3,
    DB_ASYNC_ALL_DONE = 4,
};

/// (type, name, object): name is the file's full path (empty for DB_ASYNC_ALL_DONE); object is the texture
/// (`engine::Texture2D*`, not retained for the callee) for DB_ASYNC_IMAGE and null otherwise. A file that could
/// not be read or parsed is still delivered (with a log line, and a null texture for pictures), so the all-done
/// notice always comes; ask the factory (`getSkeletonData`, `isHadLoadSpriteFile`, ...) whether it loaded.
using DBAsyncCallBack = std::function<void(dbAsyncType type, const std::string& name, void* object)>;

/// One request. Name, path, type, image path, pixel format and scale are fixed at admission (workers read them);
/// callback, target and the cancelled mark change only on the engine thread. `sheet` and `picture` are set on the
/// engine thread while no worker holds the request, just before it goes back to the list.
struct DBAsyncData {
    std::string name; ///< the full path, the key of the result
    std::string path; ///< the file to read
    dbAsyncType type = DB_ASYNC_SKELETON;
    std::string imagePath; ///< atlases and sheets: their picture (full path when known)
    engine::PixelFormat pixelFormat = engine::Texture2D::getDefaultPixelFormat();
    DBAsyncCallBack callback;
    const void* target = nullptr;
    float scale = 1.0f;
    int ownerThread = -1;   ///< the worker that took it (1, 2, ...), -1 while waiting
    uint64_t sequence = 0;  ///< admission order: results are delivered in this order
    bool immediate = false; ///< answered from what is already loaded, without a worker
    bool cancelled = false; ///< cancelled after a worker took it: its result is dropped unseen
    /// An earlier request of the same file and type is outstanding: no worker reads this one; it is delivered
    /// after that one, from what that one loaded. Under the list mutex.
    bool follows = false;
    /// A sheet read already, sent back to a worker for its picture (`picture`), which the texture cache lacked.
    std::unique_ptr<engine::SpriteSheet> sheet;
    std::string picture;
    bool pictureSought = false; ///< sent back once: a picture that fails then leaves the sheet unloaded
};

/// A finished request: what the worker read, at most one of the members filled (none when the file failed); a
/// sheet sent back for its picture comes with both `sheet` and `image`.
struct DBAsyncKeepData {
    dbAsyncType type = DB_ASYNC_SKELETON;
    std::string name;
    std::shared_ptr<const skeleton::SkeletonData> skeleton;
    std::shared_ptr<const skeleton::TextureAtlasData> atlas;
    std::unique_ptr<engine::Image> image;
    std::unique_ptr<engine::SpriteSheet> sheet; ///< the sprite-frame marker: the parsed sheet
    std::shared_ptr<DBAsyncData> request;
};

/// A registered listener.
struct dbOneCallBack {
    const void* target = nullptr;
    DBAsyncCallBack callback;
    uint64_t id = 0; ///< tells a listener removed during a notice from one added again
};

/// The process-wide skeletal factory: loaded skeleton data and atlases by name (full paths), armature nodes built
/// from them, and loading in the background.
///
/// Asynchronous loading: worker threads (`g_nFactoryThreadCnt`) only read files, parse skeleton XML, atlases and
/// sheet property lists and decode images. Everything that touches the factory's maps, the texture cache, the
/// frame caches or reference counts happens on the engine thread, in the per-frame loop that delivers results.
/// Results of files read by workers are delivered in the order the requests were admitted, whatever the number of
/// workers; requests answered from loaded data are delivered on the next frame. A file asked for again while an
/// earlier request of it is outstanding is read once: the later request waits for the earlier one's result and is
/// delivered in its own turn (when the earlier one is dropped unread, the later one is read after all). Each
/// delivery calls the request's callback (or, without one, the listeners of its target, or every listener without
/// a target); after the last outstanding task comes a DB_ASYNC_ALL_DONE notice. Callbacks run on the engine thread
/// and may call the factory again, including to cancel.
///
/// Targets are opaque keys, never dereferenced. Callbacks are kept until delivered or cancelled. Every member
/// function is for the engine thread.
class DBCCFactoryAsync : public skeleton::EngineFactory {
public:
    static DBCCFactoryAsync* getInstance();
    /// Cancels everything, joins the workers and drops the loaded data and stored frames.
    static void destroyInstance();

    // --- asynchronous loading (results come through the frame loop) -------------------------------------------
    void loadDragonBonesDataAsync(const std::string& file, float scale, DBAsyncCallBack callback, const void* target);
    /// The atlas and then its picture (`image`, else the atlas's image path beside the atlas file): two
    /// deliveries, DB_ASYNC_ATLAS then DB_ASYNC_IMAGE. An atlas loaded before gets the second only when its picture
    /// has left the texture cache and nobody has asked for it again yet.
    void loadTextureAtlasAsync(const std::string& atlasFile, const std::string& image, DBAsyncCallBack callback,
                               const void* target);
    void loadTextureByPixelFormatAsync(const std::string& image, engine::PixelFormat format, DBAsyncCallBack callback,
                                       const void* target);
    /// The picture (DB_ASYNC_IMAGE, when `image` is given) and then the sheet's frames (DB_ASYNC_SPRITE_FRAMES),
    /// which go to the store and to the shared frame cache. A picture not given, or gone from the texture cache
    /// when the frames arrive, is decoded by a worker too before the frames are delivered.
    void loadTextureByPlistAsync(const std::string& sheet, const std::string& image, engine::PixelFormat format,
                                 DBAsyncCallBack callback, const void* target);
    /// A picture decoded before other waiting work; nothing when it is cached, waiting or already requested.
    /// The pixel format follows `atlas`'s format code (the engine default without one).
    void addOneImageAsync(const std::string& image, const skeleton::TextureAtlasData* atlas, DBAsyncCallBack callback,
                          const void* target);

    // --- synchronous loading ----------------------------------------------------------------------------------
    /// Reads and parses now, under the full path; the loaded data when already there; null with a log line.
    std::shared_ptr<const skeleton::SkeletonData> loadDragonBonesData(const std::string& file);
    /// The texture (loaded with `format` when not cached) and the sheet's frames into the store and the shared
    /// frame cache. False with a log line when the picture or the sheet cannot be read.
    bool loadTextureByPlistAndImage(const std::string& sheet, const std::string& image,
                                    engine::PixelFormat format = engine::PixelFormat::Default);
    bool addSpriteFrameFromFile(const std::string& sheet, const std::string& image);

    // --- notification -----------------------------------------------------------------------------------------
    /// An empty callable is ignored. Listeners hear deliveries of requests without a callback.
    void addOneAsyncCallBack(DBAsyncCallBack callback, const void* target);
    void removeOneAsyncCallBack(const void* target);
    void removeAllAsyncCallBack();

    // --- queries ----------------------------------------------------------------------------------------------
    /// A request or an undelivered result of that file (as given or as a full path).
    bool IsInAsyncLoadByFileName(const std::string& name) const;
    /// An undelivered result of that file.
    bool IsInAsyncEndListByFileName(const std::string& name) const;
    /// Requests not yet notified.
    int getAsyncTaskCount() const { return taskCount_; }
    /// The first loaded skeleton data (in name order) holding the armature; null when none.
    const skeleton::ArmatureData* getArmatureData(const std::string& armatureName) const;
    /// The display of skeleton data `skeletonName` named like `imageName` without its extension, searched through
    /// every armature, skin and slot; null when absent.
    const skeleton::DisplayData* getDisplayData(const std::string& skeletonName, const std::string& imageName) const;
    /// The shared cache's frame "<name>.png", else "<name>"; null when neither exists.
    engine::SpriteFrame* getHadCustomDisplayFrameByName(const std::string& name) const;

    // --- cancellation (a cancelled request is never notified and never counts for the all-done notice) -------
    /// Cancels every request of that file, waiting, being read or read but undelivered. True when any was.
    bool cancelOneAsyncFileLoading(const std::string& name);
    /// Drops the waiting requests of `target`; those already being read or read still load, but are delivered
    /// without their callback and target. Null is ignored.
    void cancelOneAsyncFileLoadingByTarget(const void* target);
    /// With `dropPending` every waiting request is dropped; otherwise they still load. Either way nothing loaded
    /// afterwards reaches a request's callback. Then delivers what is ready at once.
    void cancelAllAsyncLoading(bool dropPending);

    // --- sprite-frame store (frames kept alive apart from the shared cache) -----------------------------------
    /// Stores the frames `cache` took from `sheet` (or, without a cache, the shared cache's frames named by the
    /// "frames" of `dict`), retained, under the sheet's full path. False when no frame was found.
    bool retainSpriteFrames(const std::string& sheet, DBCCSpriteFrameCache* cache,
                            const engine::ValueMap* dict = nullptr);
    void releaseSpriteFrames(const std::string& sheet);
    void releaseAllSpriteFrames();
    /// Releases every stored sheet whose path contains none of `names`.
    void releaseAllSpriteFramesWithoutFrameNames(const std::vector<std::string>& names);
    bool isHadLoadSpriteFile(const std::string& sheet) const;
    /// Puts the stored frames into the shared cache under their names. False when the sheet is not stored.
    bool addSpriteFrameToDefaultCache(const std::string& sheet);
    /// Removes the sheet's frames from the shared cache and from the store.
    void removeSpriteFrameFromFile(const std::string& sheet);
    void removeAllKeepInfo(bool frames, bool listeners);
    /// Frame names by stored sheet (tests, diagnostics).
    std::vector<std::string> getStoredFrameNames(const std::string& sheet) const;

    // --- building ---------------------------------------------------------------------------------------------
    /// `KWArmatureNode`s (slots are `KWSlot`s) posed at their setup, with the name of the skeleton data they come
    /// from recorded (the given one, else the first data in name order holding the armature). Autoreleased; null
    /// with a log line when the data or armature is missing.
    KWArmatureNode* buildArmatureNode(const std::string& armatureName);
    KWArmatureNode* buildArmatureNode(const std::string& armatureName, const std::string& skeletonName);
    KWArmatureNode* buildArmatureNode(const std::string& armatureName, const std::string& skinName,
                                      const std::string& animationName, const std::string& skeletonName,
                                      const std::string& atlasName);
    /// The armature from the first skeleton data (in name order) that has it, already playing movement `index`
    /// (fade-in 0, duration and plays as authored). Null for an index outside 0 … movement count − 1.
    KWArmatureNode* buildArmatureNode(int index, const std::string& armatureName);

    // --- data exchange ----------------------------------------------------------------------------------------
    /// Takes the data loaded under `oldName` out of the factory (deleted, or parked for a later exchange), then
    /// puts data parked under `newName` back under that name.
    void ExchangeDragonData(const std::string& oldName, const std::string& newName, bool deleteOld);
    /// Drops every parked data; with `alsoRestored` also removes the data restored from the store.
    void RemoveExchangeTempDragonData(bool alsoRestored);

    /// The frame loop (scheduled while tasks are outstanding): delivers what the workers finished.
    void loadAsyncLoop(float dt);
    /// Blocks until the workers have read every request admitted so far (true) or `timeoutSeconds` have passed
    /// (false). The results still arrive through the frame loop. For tests and benchmarks.
    bool waitForWorkers(double timeoutSeconds);

protected:
    std::unique_ptr<skeleton::Slot> generateSlot() override;
    /// A sprite of the frame anchored at the display's pivot, shown at scale 2: pictures are authored at half the
    /// size they show at.
    engine::Sprite* generateDisplayByFrame(engine::SpriteFrame* frame,
                                           const skeleton::DisplayData& display) const override;

private:
    using FrameMap = std::map<std::string, engine::RefPtr<engine::SpriteFrame>>;

    DBCCFactoryAsync();
    ~DBCCFactoryAsync() override;

    // Admission (engine thread).
    std::shared_ptr<DBAsyncData> makeRequest(dbAsyncType type, const std::string& name, DBAsyncCallBack callback,
                                             const void* target);
    void addOneDataToAsyncList(std::shared_ptr<DBAsyncData> request, bool front);
    void queueLoaded(std::shared_ptr<DBAsyncData> request);
    void countTask();
    void uncountTask();
    void startWorkers();
    void wakeWorkers();
    bool hasLeader(const DBAsyncData& request) const;
    void promoteOrphans();

    // Workers.
    void workerMain(int id);
    std::shared_ptr<DBAsyncData> takeRequest(int id);
    static DBAsyncKeepData readRequest(const std::shared_ptr<DBAsyncData>& request);

    // Delivery (engine thread).
    void collectDeliverable();
    bool sendBackForPicture(DBAsyncKeepData& result);
    void* storeResult(DBAsyncKeepData& result);
    void scuessOneAsyncData(const DBAsyncData& request, dbAsyncType type, const std::string& name, void* object);
    void NoticeAsyncInfo(dbAsyncType type, const std::string& name, void* object, const DBAsyncData& request);
    void notifyListeners(dbAsyncType type, const std::string& name, void* object, const void* target);
    engine::Texture2D* sheetTexture(const DBAsyncData& request, const engine::SpriteSheet& sheet,
                                    const engine::Image* decoded) const;
    bool storeSheet(const std::string& sheetPath, engine::SpriteSheet sheet, engine::Texture2D* texture);

    const FrameMap* findStored(const std::string& sheet) const;
    std::string storeKey(const std::string& sheet) const;

    // Lists shared with the workers, under `listMutex_`.
    mutable std::recursive_mutex listMutex_;
    std::list<std::shared_ptr<DBAsyncData>> pending_;
    std::vector<std::shared_ptr<DBAsyncData>> running_;
    std::list<DBAsyncKeepData> finished_;

    // Idle workers sleep on `wake_` until `wakeGeneration_` moves (no wake-up is lost between their look at the
    // lists and their wait).
    std::mutex sleepMutex_;
    std::condition_variable wake_;
    uint64_t wakeGeneration_ = 0;
    std::condition_variable readDone_; ///< a worker finished a request (`doneGeneration_` moved)
    uint64_t doneGeneration_ = 0;
    std::atomic<bool> quit_{false};
    std::vector<std::thread> workers_;
    int nextWorkerId_ = 1;

    // Engine thread only.
    uint64_t nextSequence_ = 1;
    int taskCount_ = 0;
    std::deque<DBAsyncKeepData> delivering_;
    std::vector<dbOneCallBack> listeners_;
    uint64_t nextListenerId_ = 1;
    std::map<std::string, FrameMap> spriteFrames_;
    std::map<std::string, std::shared_ptr<const skeleton::SkeletonData>> exchangeStore_;
    std::vector<std::string> restoredNames_;
    engine::RefPtr<engine::Scheduler> scheduler_;
};
