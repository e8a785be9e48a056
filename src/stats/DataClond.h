#pragma once

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Scheduler.h"
#include "stats/DataClondFiles.h"
#include "stats/DataClondItem.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace engine {
struct HttpResponse;
}

/// The usage-statistics collector: records the running session (start and last-alive times) and timed events with
/// the controls touched inside them, keeps them in scrambled files under "clond/" so that a killed app loses at
/// most 30 seconds of session time, packs the previous run into one upload file per session at the next start and
/// uploads those files to the statistics server with retries. It also offers a reliable request: a JSON request
/// posted to a URL, optionally kept on disk until it succeeds and re-sent in the background, its answer handed to
/// the registered callbacks. File formats and settings (server, scrambler keys) are in `DataClondFiles.h`.
///
/// Every file is replaced atomically, and the steps are ordered so that a kill at any point neither loses nor
/// duplicates a finished event; uploads are at-least-once (a kill after the server accepted a file but before it
/// was deleted sends that file again at the next start).
///
/// Nothing is written before the first `startRecode`, so the previous run's files wait intact until they are
/// packed; events finished before it are kept in memory and recorded right after the packing.
///
/// When a save fails (a full disk, a folder that cannot be made), finished events wait in memory (at most
/// `kMaxUnsavedEvents`, the oldest dropped beyond) and saves wait for the 30-second loop, which tries again; one
/// warning tells of it. Temporary files left by a killed write are removed when the collector is created.
///
/// A singleton created on first use by `shareMgr` and destroyed by `destroyDataClond`. Engine thread only; timers
/// run on the director's scheduler and HTTP completions arrive on the engine thread. Times are whole seconds since
/// the epoch from engine::WallClock.
class DataClond : public engine::Ref {
public:
    /// (id, key, url, answer body (empty on failure), success); the result is ignored.
    using ReceiveDataCallBack = std::function<bool(int32_t id, const std::string& key, const std::string& url,
                                                   const std::string& answer, bool success)>;
    /// Told the full path of every file the collector has just written or removed (diagnostics and kill tests).
    using FileChangeObserver = std::function<void(const std::string& path)>;

    /// Settings-store key that, when present, replaces the statistics server (scheme and host; empty: no session
    /// upload), read when the collector is made. Lets a host or a test run keep statistics on the device.
    static constexpr const char* kStatsServerKey = "KEY_STATS_SERVER_URL";
    static constexpr const char* kLogEndpoint = "/log/write.v2.php";
    static constexpr const char* kBubbleEndpoint = "/log/bubble.php";
    static constexpr const char* kContentTypeHeader = "Content-Type: application/octet-stream;";
    static constexpr float kLoopInterval = 30.0f; ///< seconds between session saves
    static constexpr float kKeepInterval = 1.2f;  ///< seconds between background resend ticks
    static constexpr float kRetryStep = 45.0f;    ///< retry n waits n times this many seconds
    static constexpr int32_t kMaxUploadRetries = 8;
    /// An open event found in a killed run whose last save is not later than its start ends this much after it.
    static constexpr int64_t kOrphanEventLength = 10;
    /// Finished events kept in memory while they cannot be saved.
    static constexpr size_t kMaxUnsavedEvents = 1000;

    static DataClond* shareMgr();
    /// The collector when it has been created, else null; never creates it (for callers that only forward to a
    /// running collector, such as the app's background and foreground reactions).
    static DataClond* getExistingMgr() { return sharedInstance; }
    static void destroyDataClond();
    static void setFileChangeObserver(FileChangeObserver observer);

    /// Packs the previous run's records (or those of this process when called again) into an upload file, starts
    /// this run's session and the 30-second loop, and starts the upload. Called on the loading scene's first entry.
    void startRecode();

    // --- events --------------------------------------------------------------------------------------------------
    /// Ends an open event first; a new event starts now.
    void beginEvent(int32_t tid, const std::string& pid, int64_t vt);
    /// Records the open event as finished; answers its length in seconds, 0 when no event was open.
    int64_t endEvent();
    /// Adds to the open event; ignored (with a debug line) when no event is open.
    void addOneControlToEvent(const std::string& pt, const std::string& pid, int32_t pr, int32_t wt, int32_t st,
                              int32_t kt);
    /// Drops the open event without recording it.
    void clearBeginEventData();
    const std::vector<DataItemOneCon>& getCurEventControlList() const { return curEvent.controlList; }
    /// The open event (st 0 when none).
    const DataClondItem& getCurEvent() const { return curEvent; }

    // --- session loop --------------------------------------------------------------------------------------------
    /// The 30-second timer: the session is alive now; saved.
    void dataClondLoop(float dt);
    /// One loop step, then the loop does nothing until enterForeground.
    void enterBackGround();
    void enterForeground();
    int64_t getSessionStart() const { return st; }
    int64_t getSessionLastAlive() const { return et; }

    // --- upload --------------------------------------------------------------------------------------------------
    /// Queues every upload file under "clond/" and uploads them one by one (skipped while the server base URL is
    /// empty).
    void startUploadInfo();
    /// Uploads the first queued file unless one is on the wire or waiting for its retry.
    void CheckUploadData();
    /// Consecutive failed upload attempts (0-8).
    int32_t getUploadRetryCount() const { return uploadRetryCount; }

    // --- reliable request ----------------------------------------------------------------------------------------
    /// Posts `data` (wrapped with this device's identity, scrambled with key B) to `url`. With `keep`, the request
    /// is stored under `key` (at most `cnt` entries, oldest dropped) until the server accepts it, and re-sent in
    /// the background. An empty URL does nothing; a keep without a plain key is sent but not kept.
    void uploadData(const std::string& data, const std::string& url, int32_t id, bool keep, const std::string& key,
                    int32_t cnt);
    /// Registers (or replaces) the callback of `owner`; callbacks run in owner order.
    void addReceiveDataCallBack(ReceiveDataCallBack callback, const void* owner);
    void removeReceiveDataCallBack(const void* owner);
    void removeAllReiceveDataCallBack();
    /// Posts [value, text] to the bubble endpoint (id 1, not kept).
    void startUploadPopPaoPao(int32_t value, const std::string& text);
    /// Whether any reliable request is waiting for its answer.
    bool isRequestInFlight() const { return requestsOnWire > 0; }
    /// Whether a kept request read back from the keep folder may go to `url`: its origin is the statistics
    /// server's, one of the settings' `resendOrigins`, or that of a request kept during this run. Kept entries
    /// naming any other origin are dropped unsent, with a log line, when their file is read.
    bool mayResendTo(const std::string& url) const;
    /// Kept entries per key, oldest first.
    const std::map<std::string, std::vector<DataCloudNormalInfo>>& getKeepMap() const { return keepMap; }

    /// "<root>/clond/", ending in "/".
    const std::string& getClondPath() const { return clondPath; }

private:
    DataClond();
    ~DataClond() override;

    static DataClond* sharedInstance;

    std::string tempFilePath() const { return clondPath + "temp/temp"; }
    std::string listFilePath() const { return clondPath + "temp/list"; }
    std::string keepFilePath(const std::string& key) const { return clondPath + "keep/" + key; }
    std::string uploadFileName(int64_t sessionStart) const { return std::to_string(sessionStart) + ".lt"; }

    // Files: every change goes through these, so each one is atomic and observed.
    bool readFile(const std::string& path, std::string& out) const;
    bool writeFile(const std::string& path, const std::string& bytes) const;
    void removeFile(const std::string& path) const;

    void removeLeftoverTemporaries() const;

    DataClondSession currentSession() const;
    /// After every event change: saves unless recording has not started or saves are held back.
    void saveTempInfo();
    /// Writes the temp file and the finished events not yet listed, in an order a kill cannot spoil; false (and
    /// saves held back until the loop) when a write fails.
    bool saveRecords();
    bool writeTempFile();
    bool writeUnsavedEvents();
    bool holdSaving();
    /// A finished event waits in memory until the list file holds it.
    void keepFinished(DataClondItem event);
    /// Packs the temp and list files into an upload file and removes them; false (files untouched) when the upload
    /// file cannot be written.
    bool packPreviousRun();
    void scheduleLoop();

    void sendUpload(const std::string& name, const std::string& bytes);
    void onUploadDone(const std::string& name, bool succeeded);

    std::string requestBody(const std::string& data, int32_t id) const;
    void sendRequest(const DataCloudNormalInfo& entry, bool keep);
    void onRequestDone(const engine::HttpResponse& response);
    void addKeepInfo(const DataCloudNormalInfo& entry);
    void removeKeepInfo(const DataCloudNormalInfo& entry);
    /// The key's list from memory, else from its file (an unreadable file is deleted).
    std::vector<DataCloudNormalInfo>& keepListOf(const std::string& key);
    void writeKeepFile(const std::string& key);
    /// Writes `entries` to the keep file at `path`; removes the file when there are none.
    void saveKeepList(const std::string& path, const std::vector<DataCloudNormalInfo>& entries) const;
    /// Drops (with a log line) the entries read from `path` that may not be re-sent, and rewrites the file when
    /// some went, so they never come back.
    void dropRefusedEntries(const std::string& path, std::vector<DataCloudNormalInfo>& entries) const;
    void KeepDataDeal(float dt);

    // Identity, read once.
    std::string udid;
    std::string deviceId;
    std::string version;
    int64_t uid = 0;

    int64_t st = 0;
    int64_t et = 0;
    DataClondItem curEvent;
    int64_t nextSerial = 1;
    /// Set by the first startRecode; until then nothing is written.
    bool recording = false;
    /// This run's temp file is on disk, so the list may be written.
    bool tempSaved = false;
    /// A save failed; the loop tries again.
    bool savingHeld = false;
    /// Finished events the list file does not hold yet, oldest first.
    std::vector<DataClondItem> unsavedEvents;
    size_t droppedEvents = 0;
    bool inBackground = false;

    std::string clondPath;
    /// The director's scheduler at creation; held so that timers are cancelled on it even after the director goes.
    engine::RefPtr<engine::Scheduler> scheduler;

    std::vector<std::string> pendingUploads; ///< file names under clondPath, in upload order
    bool uploadOnWire = false;
    int32_t uploadRetryCount = 0;

    std::map<std::string, std::vector<DataCloudNormalInfo>> keepMap;
    std::vector<std::string> keepFilesToLoad;
    /// Origins of the requests callers asked to keep during this run.
    std::set<std::string> keptOrigins;
    std::map<const void*, ReceiveDataCallBack> receiveCallbacks;
    /// Reliable requests waiting for their answers.
    size_t requestsOnWire = 0;
    /// Completions that arrive after destroyDataClond are dropped.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
