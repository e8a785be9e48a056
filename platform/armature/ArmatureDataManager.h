#pragma once

#include "armature/ArmatureData.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace armature {

/// The legacy module's registry of loaded armature files: armatures and animations by name, the sprite sheets
/// loaded for them, loading now or spread over frames, and removal by file.
///
/// Files are keyed by their full path (a name the search paths resolve, else the name as given); every operation
/// taking a file accepts either. An armature or animation name already known from another file keeps its first
/// file. Sheets go to the engine's shared sprite-frame cache, where the armatures' pictures come from.
///
/// Asynchronous loading reads one queued file per frame on the engine thread (the director's scheduler) and calls
/// its callback there with the outcome, in the order asked. The singleton lives until `destroyInstance`, which
/// drops queued loads without calling them. Engine thread only.
class ArmatureDataManager {
public:
    /// (file as asked, loaded).
    using LoadCallback = std::function<void(const std::string& file, bool loaded)>;

    static ArmatureDataManager* getInstance();
    static void destroyInstance();

    /// Reads and registers the file now. True when it is loaded (also when it was before); false with one log line
    /// when it cannot be read or is malformed (nothing registered).
    bool addArmatureFileInfo(const std::string& file);
    /// Queues the file; `callback` (may be empty) hears the outcome on a later frame. `target` is an opaque key
    /// for `cancelAsyncLoads`, never dereferenced.
    void addArmatureFileInfoAsync(const std::string& file, LoadCallback callback, const void* target = nullptr);
    /// Drops the queued loads of `target` without calling them (null: every queued load).
    void cancelAsyncLoads(const void* target);
    size_t getAsyncLoadCount() const { return queue_.size(); }
    /// Forgets the file's armatures and animations (armatures built from it keep their data) and removes the
    /// frames of the sheets loaded for it from the shared cache.
    void removeArmatureFileInfo(const std::string& file);
    bool isArmatureFileLoaded(const std::string& file) const;
    /// Full paths of the loaded files, sorted.
    std::vector<std::string> getLoadedFiles() const;

    /// Loads the sheet's frames into the shared frame cache over picture `image` (the sheet's ".png" when empty),
    /// recorded for `configFile` (when given) so that removing that file removes them. False with a log line.
    bool addSpriteFrameFromFile(const std::string& plist, const std::string& image,
                                const std::string& configFile = std::string());

    /// Null when no loaded file has it.
    const ArmatureData* getArmatureData(const std::string& name) const;
    const AnimationData* getAnimationData(const std::string& name) const;
    /// The file data holding armature `name` (keeps it alive), or null.
    std::shared_ptr<const ArmatureFileData> getFileOfArmature(const std::string& name) const;

private:
    struct Loaded {
        std::shared_ptr<const ArmatureFileData> data;
        std::vector<std::string> sheets;
    };
    struct Request {
        std::string file;
        LoadCallback callback;
        const void* target = nullptr;
    };

    ArmatureDataManager() = default;
    ~ArmatureDataManager();
    std::string keyOf(const std::string& file) const;
    void registerFile(const std::string& key, std::shared_ptr<const ArmatureFileData> data);
    void tick();
    void scheduleTick();
    void unscheduleTick();

    std::map<std::string, Loaded> files_;               ///< by full path
    std::map<std::string, std::string> armatureFiles_;  ///< armature name → file key
    std::map<std::string, std::string> animationFiles_; ///< animation name → file key
    std::vector<Request> queue_;
    bool ticking_ = false;
};

} // namespace armature
