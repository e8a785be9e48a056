#pragma once

#include "resources/DBCCFactoryAsync.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

/// One animation file the loader knows, in the order files were added.
struct asyncLoadResData {
    /// 0 loading and wanted, 1 loading but no longer wanted, 2 loaded, 3 to be unloaded.
    int fileState = 0;
    std::string path;        ///< full path, the factory's name for it
    std::string key;         ///< the group that added it first; its arrival is reported to that group
    bool isSkeleton = false; ///< ".xml" skeleton data; else a ".plist" sprite sheet with its ".png"
    int id = 0;
    /// Its data reached the factory (delivered, or loaded at once by `noticeAllLoadEnd`).
    bool arrived = false;
    /// A factory request of it is outstanding, as far as the loader knows (false once cancelled there).
    bool requested = false;
};

/// A group of files a caller waits for, under the caller's key.
struct asyncLoadWaitData {
    std::map<int, int> pending; ///< file id -> index into `files`, for files not yet arrived
    std::vector<std::string> files;
    std::string key;
    std::function<void(const std::string& key)> callback;
};

/// Loads whole folders or lists of animation files (skeleton data ".xml", sprite sheets ".plist" with their ".png")
/// in the background through the asynchronous factory, tells a caller when its group has arrived, and unloads
/// files no longer wanted, one per frame.
///
/// Files are shared between groups and loaded once: a file a second group adds while it is still loading arrives
/// for the group that added it first; the second group completes when the factory reports that it has no work
/// left (`noticeAllLoadEnd`), which loads whatever is still pending at once. A group stays registered after its
/// callable ran; its key can be used again only after `cancelOneDirAsyncLoad(key, true)`.
///
/// Ids: a process-wide counter from 1000; after 100000000 it starts again at 1000. Unknown paths and keys are
/// ignored. The frame loop ("dbccAsyncResAddData_" on the director's scheduler) runs while the list holds files.
/// Callables run on the engine thread and may call the loader again. Engine thread only.
class AsyncLoadRes {
public:
    using LoadEndCallBack = std::function<void(const std::string& key)>;
    static constexpr const char* kLoopKey = "dbccAsyncResAddData_";
    static constexpr int kFirstFileId = 1000;
    static constexpr int kLastFileId = 100000000;

    /// The loader, created on first use.
    static AsyncLoadRes* shareMgr();
    /// `removeAllFile`, drops every group and deletes the loader; nothing it asked of the factory calls it back.
    static void destroyAsyncLoadRes();

    /// The folder's ".xml" and then ".plist" files (through the path list `listName` when given, see
    /// ArmatureDataDeal::getFolderPlistAndXml) as one group. An empty callable, folder or key, or a key already
    /// registered, does nothing. With nothing left to wait for, the callable runs at once (and no group is kept).
    void addOneDirAsyncLoad(const std::string& folder, const std::string& listName, const std::string& key,
                            LoadEndCallBack callback);
    /// The same for the given files, in their order; names that are neither ".xml" nor ".plist" are left out
    /// (log line). An empty list, key or callable does nothing.
    void addFileListAsyncLoad(const std::vector<std::string>& files, const std::string& key, LoadEndCallBack callback);
    /// Asks the factory for one file (full path) for group `key`: its id while it is on its way, -1 when it is
    /// loaded already. A known file is not asked for again unless it was cancelled before it arrived.
    int addOneFile(const std::string& path, const std::string& key);
    /// File `id` of group `key` arrived; the last one runs the group's callable.
    void judgeHadFinishLoad(const std::string& key, int id);
    /// The factory's callback for every file: skeleton data or sprite frames arrived (types 0 and 2), or the
    /// factory has no work left (type 4).
    void asyncLoadDbDataCallBack(dbAsyncType type, const std::string& name, void* object);
    /// Loads every still-pending file of every group at once and completes those groups.
    void noticeAllLoadEnd();
    /// The file is no longer wanted: unloaded by the frame loop, once it has arrived when it could not be
    /// cancelled.
    void removeOneFile(const std::string& path);
    void removeAllFile();
    /// `removeAllFile`, then unloads at once every file that can go (last added first).
    void clearAllFile();
    /// With `dropGroup`: `removeOneFile` for each of the group's files and the group forgotten. Without: the
    /// factory drops the requests of its pending files, and the group keeps waiting.
    void cancelOneDirAsyncLoad(const std::string& key, bool dropGroup);
    void cancelAllDirAsynLoad(bool dropGroups);
    /// The frame loop: unloads the first file to be unloaded.
    void dealDataLoop(float dt);

    // --- queries (tests, diagnostics) ---------------------------------------------------------------------------
    const std::vector<asyncLoadResData>& getFiles() const { return files_; }
    /// Null when the path (as given or as a full path) is not in the list. Valid until the list changes.
    const asyncLoadResData* findFile(const std::string& path) const;
    /// Null for an unknown key. Valid until the groups change.
    const asyncLoadWaitData* findGroup(const std::string& key) const;
    /// The id the next new file takes (tests set it to see the wrap).
    static int getNextFileId();
    static void setNextFileId(int id);

private:
    AsyncLoadRes() = default;
    ~AsyncLoadRes();

    int indexOfPath(const std::string& path) const;
    int indexOfId(int id) const;
    void request(asyncLoadResData& file);
    /// Marks the file arrived: 0 -> 2, 1 -> 3.
    static void markArrived(asyncLoadResData& file);
    void unload(const asyncLoadResData& file);
    void addGroup(const std::vector<std::string>& paths, const std::string& key, LoadEndCallBack callback);
    void stopLoopWhenEmpty();

    std::vector<asyncLoadResData> files_;
    std::map<std::string, asyncLoadWaitData> groups_;
};
