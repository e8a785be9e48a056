#pragma once

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "net/PriorityLevel.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Scheduler;
}

/// One request to the host, as the course data model fills it. Plain data; copied freely.
struct DataInfo {
    /// Receives a copy of the record and the host's answer (exactly "error" when the host failed or never answered).
    /// Runs on the engine thread, while the record is still the queue's head: requests queued from here wait
    /// behind it and are sent once it is removed.
    using Callback = std::function<void(const DataInfo& record, const std::string& answer)>;

    static constexpr int32_t kTypeDownloadFile = 1; ///< `path` is the URL, `localPath` the destination
    static constexpr int32_t kTypeCommand = 4;      ///< numbered command `code` with `params`
    static constexpr int32_t kTypePathRequest = 5;  ///< request path `path` with `params`

    bool running = false; ///< handed to the host, awaiting its answer (the queue sets it)
    int32_t retries = 1;  ///< how many "error" answers are sent again before one is delivered
    int32_t type = 0;
    PriorityLevel priority = kDefaultPriorityLevel; ///< larger is served first
    std::string key;                                ///< request key, also the host's answer key
    Callback callback;                              ///< may be empty
    std::string path;
    std::string localPath;
    std::string params; ///< parameter JSON text
    int32_t code = 0;
    // Carried back to the callback untouched.
    int32_t channelId = 0;
    int32_t param1 = 0;
    int32_t courseId = 0;
    int32_t param2 = 0;
    int32_t activityId = 0;

    /// The same request: key, path, local path, params, code, channelId, param1, courseId and param2 all match
    /// (priority, retries, activityId and the callback do not count).
    bool isSameRequest(const DataInfo& other) const;
};

/// The request queue to the host: requests go out one at a time, head first, in priority order, with
/// de-duplication, one retry of an "error" answer and a time-out of 10 seconds (an engine scheduler timer, so it
/// advances with the frames). Each answer reaches the request's callback on the engine thread.
///
/// A reference-counted singleton created on first use; `destoryInstance` drops the singleton's reference (and the
/// queue with it, without calling callbacks). Engine thread only, except `postMsgBack`.
class DownLoadUtil : public engine::Ref {
public:
    /// Seconds a sent request waits for its answer before it is delivered as "error".
    static constexpr float kTimeoutSeconds = 10.0f;
    /// The answer text that means the host's request failed.
    static constexpr const char* kErrorAnswer = "error";

    static DownLoadUtil* getInstance();
    /// Releases the singleton; the next getInstance makes a new, empty queue. A queue destroyed from inside one of
    /// its callbacks stops after that callback returns.
    static void destoryInstance();

    /// Hands a host answer over to the queue: `setMsgBackInfo` then `startDoMsg` on the singleton. Nothing happens
    /// when no queue exists (so nothing can be waiting). Engine thread.
    static void msgBack(const std::string& key, const std::string& answer);
    /// The same from any thread: queues `msgBack` with its own copies of key and answer on `scheduler` (which must
    /// outlive the call), so the answer travels with the task and runs at the start of a later frame.
    static void postMsgBack(engine::Scheduler& scheduler, std::string key, std::string answer);

    /// Queues a request and sends the head if nothing is in flight. A request of unknown type is dropped with a log
    /// line. A request the same as one at the first two places, or as one of at least its priority, is dropped; a
    /// lower-priority same request further back is replaced by the new one. The new record goes before the first
    /// record that is waiting and has a lower priority (equal priorities keep arrival order).
    void setRequestDataAndBegin(const DataInfo& info);
    /// Sends the head when it is waiting, and (re)starts the time-out; nothing when the queue is empty or the head
    /// is already in flight.
    void startRequestServer();
    /// Stores the host's answer key and text for the next `startDoMsg`.
    void setMsgBackInfo(const std::string& key, const std::string& answer);
    /// Takes the stored answer as the in-flight head's (the stored key is not compared): an "error" with retries
    /// left sends the head again; anything else goes to its callback, then the head is removed and the next sent.
    /// Ignored when nothing is in flight.
    void startDoMsg();
    /// Whether a queued request (in flight or waiting) has this key.
    bool isServerRequestRunning(const std::string& key) const;
    /// Drops every record without calling a callback and stops the time-out.
    void clearQueue();
    /// Copies of the queued records, head first.
    std::vector<DataInfo> getDownLoadQueue() const;

    /// Host operations used for requests of type 4 and 5.
    void sendRequestCommand(int32_t code, const std::string& params, const std::string& key);
    void nativeReqCommand(const std::string& path, const std::string& params, const std::string& key);

    /// The last answer key and text handed over; the text is cleared once an answer is used.
    const std::string& getMsgBackKey() const { return msgBackKey_; }
    const std::string& getMsgBackText() const { return msgBackText_; }

private:
    struct Entry {
        uint64_t serial; // tells the record apart from an equal one queued while its callback runs
        DataInfo info;
    };

    DownLoadUtil();
    ~DownLoadUtil() override;

    void startTimeout();
    void stopTimeout();
    void onTimeout();

    static DownLoadUtil* instance_;

    std::deque<Entry> queue_;
    uint64_t nextSerial_ = 1;
    std::string msgBackKey_;
    std::string msgBackText_;
    bool delivering_ = false; // a callback of the head is running
    // Where the time-out was put, kept alive so that stopping it never reaches a dead director's scheduler.
    engine::RefPtr<engine::Scheduler> timeoutScheduler_;
};
