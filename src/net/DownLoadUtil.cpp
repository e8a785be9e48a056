/*
 * Sends requests to the host one at a time and brings each answer back to its callback.
 * setRequestDataAndBegin places a record in queue_, startRequestServer hands the head over and
 * starts the timer, and msgBack stores an answer and runs startDoMsg, which delivers it, removes
 * the record and sends the next. A time-out enters startDoMsg too, with the error text. The head
 * stays queued until its callback has returned, and delivering_ holds back further sends
 * meanwhile.
 */
#include "net/DownLoadUtil.h"

#include "app/JavaUtil.h"
#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "session/Utils.h"

#include <algorithm>
#include <utility>

namespace {

// Names the timer together with the object's address; startTimeout and stopTimeout must use the
// same pair.
const char kTimeoutKey[] = "DownLoadUtil.timeout";
const char kFileFolderName[] = "menuinfo";

// Keep in step with the switch in startRequestServer: a type accepted here without a case there
// would be marked running, sent nowhere, and end only by the time-out.
bool isKnownType(int32_t type) {
    return type == DataInfo::kTypeDownloadFile || type == DataInfo::kTypeCommand || type == DataInfo::kTypePathRequest;
}

} // namespace

// A field added to DataInfo takes part in de-duplication only once it is compared here.
bool DataInfo::isSameRequest(const DataInfo& other) const {
    return key == other.key && path == other.path && localPath == other.localPath && params == other.params &&
           code == other.code && channelId == other.channelId && param1 == other.param1 && courseId == other.courseId &&
           param2 == other.param2;
}

DownLoadUtil* DownLoadUtil::instance_ = nullptr;

DownLoadUtil* DownLoadUtil::getInstance() {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!instance_) {
        instance_ = new DownLoadUtil();
    }
    return instance_;
}

void DownLoadUtil::destoryInstance() {
    ENGINE_ASSERT_ENGINE_THREAD();
    // Clearing is explicit because the release may not delete the object: the `keep` in startDoMsg
    // can still hold it. That method sees the changed instance_ and stops.
    if (DownLoadUtil* util = std::exchange(instance_, nullptr)) {
        util->clearQueue();
        util->release();
    }
}

void DownLoadUtil::msgBack(const std::string& key, const std::string& answer) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!instance_) {
        engine::logInfo("[net] answer for key=%s arrived with no request queue; ignored", key.c_str());
        return;
    }
    // The callback run by startDoMsg may call destoryInstance; this reference keeps the object
    // alive until the call is over.
    engine::RefPtr<DownLoadUtil> keep(instance_);
    keep->setMsgBackInfo(key, answer);
    keep->startDoMsg();
}

// Key and answer travel in one task, and msgBack stores and uses them in one go, so answers posted
// close together do not overwrite each other.
void DownLoadUtil::postMsgBack(engine::Scheduler& scheduler, std::string key, std::string answer) {
    scheduler.performFunctionInEngineThread(
        [key = std::move(key), answer = std::move(answer)]() { DownLoadUtil::msgBack(key, answer); });
}

DownLoadUtil::DownLoadUtil() = default;

// The timer's lambda holds a bare `this`, so it must not outlive the object.
DownLoadUtil::~DownLoadUtil() {
    stopTimeout();
}

void DownLoadUtil::setRequestDataAndBegin(const DataInfo& info) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!isKnownType(info.type)) {
        engine::logWarning("[net] request key=%s has unknown type %d; dropped", info.key.c_str(), info.type);
        return;
    }
    for (size_t i = 0; i < queue_.size(); ++i) {
        const DataInfo& queued = queue_[i].info;
        if (!queued.isSameRequest(info)) {
            continue;
        }
        // The first two places are in flight or next; moving the request there would gain nothing.
        if (i < 2 || queued.priority >= info.priority) {
            engine::logDebug("[net] request key=%s already queued; dropped", info.key.c_str());
            return;
        }
        // The erase ends the life of the `queued` reference and shifts the later places, so the
        // loop has to stop here.
        queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }

    Entry entry{nextSerial_++, info};
    // A caller may pass on the record its callback received, where running is still true; left
    // set, it would look in flight and not be sent.
    entry.info.running = false;
    // With a head of priority 1 in flight and 5, 3, 3, 1 waiting, a new 3 goes before the waiting
    // 1. The head is passed over despite its lower priority because it is running.
    auto place = std::find_if(queue_.begin(), queue_.end(), [&](const Entry& queued) {
        return !queued.info.running && queued.info.priority < info.priority;
    });
    queue_.insert(place, std::move(entry));
    startRequestServer();
}

void DownLoadUtil::startRequestServer() {
    ENGINE_ASSERT_ENGINE_THREAD();
    // The delivering_ test matters when a callback clears the queue and adds a request: that new
    // head is not running, yet must wait until the callback returns.
    if (queue_.empty() || queue_.front().info.running || delivering_) {
        return;
    }
    DataInfo& head = queue_.front().info;
    // Set before the host call, so a nested call to this method stops at the check above instead
    // of sending the head twice.
    head.running = true;
    // Copies: a host call may re-enter the queue.
    const DataInfo request = head;
    switch (request.type) {
    case DataInfo::kTypeDownloadFile:
        Utils::GetInstance()->startDownLoadFile(request.path, kFileFolderName, request.localPath, request.key);
        break;
    case DataInfo::kTypeCommand:
        engine::logInfo("[net] sendRequestCommand start key=%s", request.key.c_str());
        sendRequestCommand(request.code, request.params, request.key);
        break;
    case DataInfo::kTypePathRequest:
        nativeReqCommand(request.path, request.params, request.key);
        break;
    default:
        break; // refused when queued
    }
    // A request sent again after an error passes here too and gets a full time-out of its own.
    startTimeout();
}

void DownLoadUtil::setMsgBackInfo(const std::string& key, const std::string& answer) {
    ENGINE_ASSERT_ENGINE_THREAD();
    msgBackKey_ = key;
    msgBackText_ = answer;
}

void DownLoadUtil::startDoMsg() {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (delivering_) {
        engine::logWarning("[net] answer key=%s arrived while the previous one is delivered; ignored",
                           msgBackKey_.c_str());
        return;
    }
    if (queue_.empty() || !queue_.front().info.running) {
        engine::logInfo("[net] answer key=%s arrived with nothing in flight; ignored", msgBackKey_.c_str());
        return;
    }
    stopTimeout();
    Entry& head = queue_.front();
    const std::string answer = std::exchange(msgBackText_, std::string());
    // With the default of one retry, the first "error" lowers retries to 0 and sends again; a
    // second "error" goes to the callback.
    if (answer == kErrorAnswer && head.info.retries > 0) {
        engine::logInfo("[net] request key=%s answered error; sending again", head.info.key.c_str());
        // Both fields must change before the send: a head still marked running would not go out,
        // and a nested answer must see the lowered count.
        head.info.running = false;
        --head.info.retries;
        startRequestServer();
        return;
    }

    // If the callback of serial 7 clears the queue and adds an equal request as serial 8, the
    // search below finds no 7, and the new record stays to be sent.
    const uint64_t serial = head.serial;
    const DataInfo record = head.info; // the callback may clear or destroy the queue
    if (record.callback) {
        engine::RefPtr<DownLoadUtil> keep(this);
        delivering_ = true;
        record.callback(record, answer);
        delivering_ = false;
        // Also true when the callback has already caused a new singleton to be made; that one runs
        // its own queue.
        if (instance_ != this) {
            return; // destroyed from the callback; its queue is gone
        }
    }
    auto done = std::find_if(queue_.begin(), queue_.end(), [serial](const Entry& e) { return e.serial == serial; });
    if (done != queue_.end()) {
        queue_.erase(done);
    }
    startRequestServer();
}

// The head leaves the queue only after its callback, so a callback asking about its own key
// normally gets true.
bool DownLoadUtil::isServerRequestRunning(const std::string& key) const {
    ENGINE_ASSERT_ENGINE_THREAD();
    return std::any_of(queue_.begin(), queue_.end(), [&](const Entry& e) { return e.info.key == key; });
}

// delivering_ is left alone: when called from a callback, startDoMsg resets it afterwards and
// sends whatever was queued since.
void DownLoadUtil::clearQueue() {
    ENGINE_ASSERT_ENGINE_THREAD();
    queue_.clear();
    msgBackText_.clear();
    stopTimeout();
}

std::vector<DataInfo> DownLoadUtil::getDownLoadQueue() const {
    ENGINE_ASSERT_ENGINE_THREAD();
    std::vector<DataInfo> records;
    records.reserve(queue_.size());
    for (const Entry& e : queue_) {
        records.push_back(e.info);
    }
    return records;
}

void DownLoadUtil::sendRequestCommand(int32_t code, const std::string& params, const std::string& key) {
    JavaUtil::getInstance()->sendRequestCommand(code, params, key);
}

void DownLoadUtil::nativeReqCommand(const std::string& path, const std::string& params, const std::string& key) {
    JavaUtil::getInstance()->nativeReqCommand(path, params, key);
}

// Stopping first leaves at most one timer per queue, counting from the latest send.
void DownLoadUtil::startTimeout() {
    stopTimeout();
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    timeoutScheduler_ = scheduler;
    scheduler->schedule([this](float) { onTimeout(); }, this, kTimeoutSeconds, 0, 0.0f, false, kTimeoutKey);
}

void DownLoadUtil::stopTimeout() {
    if (engine::RefPtr<engine::Scheduler> scheduler = std::move(timeoutScheduler_)) {
        scheduler->unschedule(kTimeoutKey, this);
    }
}

void DownLoadUtil::onTimeout() {
    timeoutScheduler_.reset(); // a one-shot timer is gone once it runs
    if (queue_.empty() || !queue_.front().info.running) {
        return;
    }
    DataInfo& head = queue_.front().info;
    engine::logWarning("[net] request key=%s got no answer in %.0f s; delivered as error", head.key.c_str(),
                       static_cast<double>(kTimeoutSeconds));
    msgBackText_ = kErrorAnswer;
    // A time-out is not retried: with retries at 0, startDoMsg delivers the error text even if a
    // retry was left.
    head.retries = 0;
    engine::RefPtr<DownLoadUtil> keep(this);
    startDoMsg();
}
