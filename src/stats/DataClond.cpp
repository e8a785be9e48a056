#include "stats/DataClond.h"

#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "engine/files/FileUtils.h"
#include "engine/files/UserDefault.h"
#include "engine/network/HttpClient.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "session/Utils.h"
#include "util/FileHelpers.h"
#include "util/JsonRead.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>

DataClond* DataClond::sharedInstance = nullptr;

namespace {

const char* const kLoopKey = "dataClondLoop";
const char* const kKeepKey = "KeepDataDeal";
const char* const kRetryKey = "uploadRetry";

DataClond::FileChangeObserver& fileChangeObserver() {
    static DataClond::FileChangeObserver observer;
    return observer;
}

engine::FileUtils* files() {
    return engine::FileUtils::getInstance();
}

void notifyChange(const std::string& path) {
    if (fileChangeObserver()) {
        fileChangeObserver()(path);
    }
}

/// A write's temporary may hold a whole upload file under a name of its own.
bool isUploadFileName(const std::string& name) {
    return name.find(".lt") != std::string::npos && !engine::FileUtils::isWriteTemporary(name);
}

std::string clondRoot() {
    return getSandboxRoot() + "clond/";
}

} // namespace

// --- lifetime ---------------------------------------------------------------------------------------------------

DataClond* DataClond::shareMgr() {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (sharedInstance == nullptr) {
        sharedInstance = new DataClond();
    }
    return sharedInstance;
}

void DataClond::destroyDataClond() {
    if (sharedInstance != nullptr) {
        DataClond* instance = sharedInstance;
        sharedInstance = nullptr;
        instance->release();
    }
}

void DataClond::setFileChangeObserver(FileChangeObserver observer) {
    fileChangeObserver() = std::move(observer);
}

DataClond::DataClond() : scheduler(engine::Director::getInstance()->getScheduler()) {
    DataClondSettings settings = getDataClondSettings();
    const std::string server =
        engine::UserDefault::getInstance()->getStringForKey(kStatsServerKey, settings.serverBaseUrl);
    if (server != settings.serverBaseUrl) {
        settings.serverBaseUrl = server;
        setDataClondSettings(settings);
        engine::logInfo("[stats] statistics server from the settings: \"%s\"", server.c_str());
    }
    clondPath = clondRoot();
    if (!files()->isDirectoryExist(clondPath)) {
        files()->createDirectory(clondPath + "temp/");
    }
    Utils* utils = Utils::GetInstance();
    udid = utils->getCurUdid();
    deviceId = utils->getCurDeviceId();
    version = utils->getPELVersion();
    uid = utils->getCurUid();
    st = et = engine::WallClock::now();

    const std::string keepFolder = clondPath + "keep/";
    if (!files()->isDirectoryExist(keepFolder)) {
        files()->createDirectory(keepFolder);
    }
    removeLeftoverTemporaries();
    for (const std::string& name : files()->listFilesInPackage(keepFolder)) {
        if (!engine::FileUtils::isWriteTemporary(name)) {
            keepFilesToLoad.push_back(name);
        }
    }
    scheduler->schedule([this](float dt) { KeepDataDeal(dt); }, this, kKeepInterval, false, kKeepKey);
    KeepDataDeal(0);
}

DataClond::~DataClond() {
    scheduler->unscheduleAllForTarget(this);
}

// A write killed before its rename leaves its temporary; nothing else of this process writes here yet.
void DataClond::removeLeftoverTemporaries() const {
    size_t removed = 0;
    for (const std::string& folder : {clondPath, clondPath + "temp/", clondPath + "keep/"}) {
        for (const std::string& path : files()->removeWriteTemporaries(folder)) {
            notifyChange(path);
            ++removed;
        }
    }
    if (removed > 0) {
        engine::logInfo("[stats] removed %zu temporary files left by a killed run in %s", removed, clondPath.c_str());
    }
}

// --- files ------------------------------------------------------------------------------------------------------

bool DataClond::readFile(const std::string& path, std::string& out) const {
    if (!files()->isFileExistRaw(path)) {
        return false;
    }
    out = files()->getStringFromFile(path);
    return true;
}

bool DataClond::writeFile(const std::string& path, const std::string& bytes) const {
    if (!files()->writeStringToFile(bytes, path)) {
        return false;
    }
    notifyChange(path);
    return true;
}

void DataClond::removeFile(const std::string& path) const {
    if (files()->removeFile(path)) {
        notifyChange(path);
    }
}

// --- session and events -----------------------------------------------------------------------------------------

DataClondSession DataClond::currentSession() const {
    DataClondSession session;
    session.version = version;
    session.udid = udid;
    session.deviceId = deviceId;
    session.uid = uid;
    session.st = st;
    session.et = et;
    session.event = curEvent;
    return session;
}

void DataClond::saveTempInfo() {
    if (recording && !savingHeld) {
        saveRecords();
    }
}

bool DataClond::writeTempFile() {
    const int64_t hostUid = Utils::GetInstance()->getCurUid();
    if (hostUid > 0 && hostUid != uid) {
        uid = hostUid;
    }
    std::string bytes = writeTempRecord(currentSession());
    scrambleWithKeyA(bytes);
    return writeFile(tempFilePath(), bytes);
}

// The list is rewritten whole (atomically) rather than appended to, so a kill never leaves half a record.
bool DataClond::writeUnsavedEvents() {
    if (unsavedEvents.empty()) {
        return true;
    }
    std::string list;
    readFile(listFilePath(), list);
    if (!list.empty() && list.back() != '\n') {
        list.push_back('\n');
    }
    for (const DataClondItem& event : unsavedEvents) {
        list += storedEventLine(event);
    }
    if (!writeFile(listFilePath(), list)) {
        return false;
    }
    unsavedEvents.clear();
    return true;
}

// A list without its temp file is taken for one already packed, so the list is written only once this run's temp
// file is on disk; after that the list goes first, and the serial tells a finished event from the same event still
// open in the temp file when a kill comes between the two writes.
bool DataClond::saveRecords() {
    if (tempSaved && !writeUnsavedEvents()) {
        return holdSaving();
    }
    if (!writeTempFile()) {
        return holdSaving();
    }
    tempSaved = true;
    if (!writeUnsavedEvents()) {
        return holdSaving();
    }
    if (savingHeld) {
        savingHeld = false;
        engine::logInfo("[stats] statistics saved in %s again (%zu finished events were dropped meanwhile)",
                        clondPath.c_str(), droppedEvents);
        droppedEvents = 0;
    }
    return true;
}

// On a full disk every save would fail again, each with its own log line: saves wait for the loop instead.
bool DataClond::holdSaving() {
    if (!savingHeld) {
        savingHeld = true;
        engine::logWarning("[stats] cannot save the statistics in %s; keeping up to %zu finished events in memory and "
                           "trying again every %.0f s",
                           clondPath.c_str(), kMaxUnsavedEvents, kLoopInterval);
    }
    return false;
}

void DataClond::keepFinished(DataClondItem event) {
    if (event.st <= 0) {
        return;
    }
    if (unsavedEvents.size() >= kMaxUnsavedEvents) {
        if (droppedEvents++ == 0) {
            engine::logWarning("[stats] more than %zu finished events wait to be saved in %s; dropping the oldest",
                               kMaxUnsavedEvents, clondPath.c_str());
        }
        unsavedEvents.erase(unsavedEvents.begin());
    }
    unsavedEvents.push_back(std::move(event));
}

void DataClond::beginEvent(int32_t tid, const std::string& pid, int64_t vt) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (curEvent.st > 0) {
        endEvent();
    }
    curEvent = DataClondItem();
    curEvent.tid = tid;
    curEvent.pid = pid;
    curEvent.vt = vt;
    curEvent.st = engine::WallClock::now();
    curEvent.serial = nextSerial++;
    saveTempInfo();
}

int64_t DataClond::endEvent() {
    if (curEvent.st <= 0) {
        return 0;
    }
    const int64_t now = engine::WallClock::now();
    et = curEvent.et = now;
    const int64_t start = curEvent.st;
    keepFinished(curEvent);
    curEvent = DataClondItem();
    saveTempInfo();
    return now - start;
}

void DataClond::addOneControlToEvent(const std::string& pt, const std::string& pid, int32_t pr, int32_t wt, int32_t st,
                                     int32_t kt) {
    if (curEvent.st <= 0) {
        engine::logDebug("[stats] control %s outside an event ignored", pid.c_str());
        return;
    }
    DataItemOneCon control;
    control.pt = pt;
    control.pid = pid;
    control.pr = pr;
    control.wt = wt;
    control.st = st;
    control.kt = kt;
    curEvent.controlList.push_back(std::move(control));
    saveTempInfo();
}

void DataClond::clearBeginEventData() {
    curEvent = DataClondItem();
    saveTempInfo();
}

void DataClond::dataClondLoop(float) {
    if (inBackground) {
        return;
    }
    et = engine::WallClock::now();
    if (recording) {
        saveRecords(); // also the retry of saves held back by a failed write
    }
}

void DataClond::scheduleLoop() {
    scheduler->schedule([this](float dt) { dataClondLoop(dt); }, this, kLoopInterval, false, kLoopKey);
}

void DataClond::enterBackGround() {
    dataClondLoop(0);
    inBackground = true;
}

void DataClond::enterForeground() {
    inBackground = false;
    if (recording) {
        scheduleLoop();
    }
}

// --- start of a run ---------------------------------------------------------------------------------------------

bool DataClond::packPreviousRun() {
    std::string temp;
    if (!readFile(tempFilePath(), temp)) {
        // A list without its temp file was packed by a run killed before it could remove the list.
        removeFile(listFilePath());
        return true;
    }
    scrambleWithKeyA(temp);
    DataClondSession old;
    if (!readTempRecord(temp, old)) {
        engine::logWarning("[stats] unreadable %s removed with its event list", tempFilePath().c_str());
        removeFile(tempFilePath());
        removeFile(listFilePath());
        return true;
    }
    std::string list;
    readFile(listFilePath(), list);
    size_t skipped = 0;
    std::vector<DataClondItem> events = readEventList(list, &skipped);
    if (skipped > 0) {
        engine::logWarning("[stats] %zu unreadable event records skipped in %s", skipped, listFilePath().c_str());
    }
    DataClondItem& open = old.event;
    const bool alreadyListed =
        open.serial > 0 &&
        std::any_of(events.begin(), events.end(), [&](const DataClondItem& e) { return e.serial == open.serial; });
    if (open.st > 0 && !alreadyListed) {
        open.et = old.et > open.st ? old.et : open.st + kOrphanEventLength;
        events.push_back(open);
    }
    std::string upload = writeUploadArray(old, events);
    scrambleWithKeyB(upload);
    // Same name and bytes if a kill makes the next start pack the same files again. The temp file goes before the
    // list: a list left alone is known to be packed already.
    if (!writeFile(clondPath + uploadFileName(old.st), upload)) {
        return false;
    }
    removeFile(tempFilePath());
    removeFile(listFilePath());
    return true;
}

void DataClond::startRecode() {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (recording && !unsavedEvents.empty()) {
        saveRecords(); // events held back by a failed save belong to the session being closed
    }
    st = et = engine::WallClock::now();
    scheduler->unschedule(kRetryKey, this);
    uploadRetryCount = 0;

    const bool wasRecording = recording;
    if (!packPreviousRun()) {
        // Recording over the unpacked files would lose them; they wait for a later start.
        engine::logWarning("[stats] cannot pack the previous run in %s; this run is not recorded", clondPath.c_str());
        recording = false;
        return;
    }
    if (wasRecording) {
        // The open event was on disk and has just been packed with the session.
        curEvent = DataClondItem();
    }
    // An upload file waiting under this second's name belongs to an earlier session.
    while (files()->isFileExistRaw(clondPath + uploadFileName(st))) {
        et = ++st;
    }
    recording = true;
    tempSaved = false;
    savingHeld = false;
    inBackground = false;
    saveRecords();
    scheduleLoop();
    startUploadInfo();
}

// --- upload -----------------------------------------------------------------------------------------------------

void DataClond::startUploadInfo() {
    if (getDataClondSettings().serverBaseUrl.empty()) {
        engine::logInfo("[stats] no statistics server set; upload files stay in %s", clondPath.c_str());
        return;
    }
    for (const std::string& name : files()->listFilesInPackage(clondPath)) {
        if (isUploadFileName(name) &&
            std::find(pendingUploads.begin(), pendingUploads.end(), name) == pendingUploads.end()) {
            pendingUploads.push_back(name);
        }
    }
    CheckUploadData();
}

void DataClond::CheckUploadData() {
    if (uploadOnWire || scheduler->isScheduled(kRetryKey, this)) {
        return;
    }
    while (!pendingUploads.empty()) {
        const std::string name = pendingUploads.front();
        const std::string path = clondPath + name;
        std::string bytes;
        if (!readFile(path, bytes)) {
            pendingUploads.erase(pendingUploads.begin());
            continue;
        }
        std::string plain = bytes;
        scrambleWithKeyB(plain);
        if (!isUploadArray(plain)) {
            engine::logWarning("[stats] unreadable upload file %s removed", path.c_str());
            removeFile(path);
            pendingUploads.erase(pendingUploads.begin());
            continue;
        }
        sendUpload(name, bytes);
        return;
    }
}

void DataClond::sendUpload(const std::string& name, const std::string& bytes) {
    engine::HttpRequest request;
    request.url = getDataClondSettings().serverBaseUrl + kLogEndpoint;
    request.method = engine::HttpRequest::Method::Post;
    request.headers = {kContentTypeHeader};
    request.setBody(bytes);
    request.tag = name;
    std::weak_ptr<bool> living = alive;
    request.callback = [this, living, name](const engine::HttpResponse& response) {
        if (!living.expired()) {
            onUploadDone(name, response.succeeded);
        }
    };
    uploadOnWire = true;
    engine::HttpClient::getInstance()->send(std::move(request));
}

void DataClond::onUploadDone(const std::string& name, bool succeeded) {
    uploadOnWire = false;
    if (succeeded) {
        removeFile(clondPath + name);
        pendingUploads.erase(std::remove(pendingUploads.begin(), pendingUploads.end(), name), pendingUploads.end());
        uploadRetryCount = 0;
        CheckUploadData();
        return;
    }
    if (uploadRetryCount >= kMaxUploadRetries) {
        engine::logWarning("[stats] upload of %s failed %d times; it waits for the next start", name.c_str(),
                           uploadRetryCount + 1);
        return;
    }
    ++uploadRetryCount;
    engine::logInfo("[stats] upload of %s failed; retry %d in %.0f s", name.c_str(), uploadRetryCount,
                    uploadRetryCount * kRetryStep);
    scheduler->schedule([this](float) { CheckUploadData(); }, this, uploadRetryCount * kRetryStep, 0, 0.0f, false,
                        kRetryKey);
}

// --- reliable request -------------------------------------------------------------------------------------------

std::string DataClond::requestBody(const std::string& data, int32_t id) const {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("h");
    writer.StartArray();
    writer.String(udid.data(), static_cast<rapidjson::SizeType>(udid.size()));
    writer.String(deviceId.data(), static_cast<rapidjson::SizeType>(deviceId.size()));
    writer.Int64(uid);
    writer.String(version.data(), static_cast<rapidjson::SizeType>(version.size()));
    writer.Int(1);
    writer.Int64(engine::WallClock::now());
    writer.EndArray();
    writer.Key("n");
    writer.String(data.data(), static_cast<rapidjson::SizeType>(data.size()));
    writer.Key("av");
    writer.Int(id);
    writer.EndObject();
    std::string body(buffer.GetString(), buffer.GetSize());
    scrambleWithKeyB(body);
    return body;
}

void DataClond::uploadData(const std::string& data, const std::string& url, int32_t id, bool keep,
                           const std::string& key, int32_t cnt) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (url.empty()) {
        return;
    }
    DataCloudNormalInfo entry;
    entry.info = data;
    entry.url = url;
    entry.key = key;
    entry.id = id;
    entry.cnt = cnt;
    if (keep) {
        const std::string origin = requestOrigin(url);
        if (!origin.empty()) {
            keptOrigins.insert(origin);
        }
        addKeepInfo(entry);
    }
    sendRequest(entry, keep);
}

void DataClond::sendRequest(const DataCloudNormalInfo& entry, bool keep) {
    engine::HttpRequest request;
    request.url = entry.url;
    request.method = engine::HttpRequest::Method::Post;
    request.headers = {kContentTypeHeader};
    request.setBody(requestBody(entry.info, entry.id));
    request.tag = writeRequestTag(entry, keep);
    std::weak_ptr<bool> living = alive;
    request.callback = [this, living](const engine::HttpResponse& response) {
        if (!living.expired()) {
            onRequestDone(response);
        }
    };
    ++requestsOnWire;
    engine::HttpClient::getInstance()->send(std::move(request));
}

void DataClond::onRequestDone(const engine::HttpResponse& response) {
    // A callback may destroy the collector; it lives until this completion returns.
    engine::RefPtr<DataClond> self(this);
    // Only this request left the wire (each completes once): the resend tick must not post one still waiting.
    --requestsOnWire;
    DataCloudNormalInfo entry;
    bool kept = false;
    const bool tagRead = readRequestTag(response.tag, entry, kept);
    if (response.succeeded && kept) {
        removeKeepInfo(entry);
    }
    if (tagRead) {
        const std::string answer = response.succeeded ? response.bodyText() : std::string();
        const auto callbacks = receiveCallbacks; // callbacks may register or remove others
        for (const auto& owner : callbacks) {
            owner.second(entry.id, entry.key, entry.url, answer, response.succeeded);
        }
    }
}

void DataClond::addReceiveDataCallBack(ReceiveDataCallBack callback, const void* owner) {
    receiveCallbacks[owner] = std::move(callback);
}

void DataClond::removeReceiveDataCallBack(const void* owner) {
    receiveCallbacks.erase(owner);
}

void DataClond::removeAllReiceveDataCallBack() {
    receiveCallbacks.clear();
}

void DataClond::startUploadPopPaoPao(int32_t value, const std::string& text) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartArray();
    writer.Int(value);
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    writer.EndArray();
    const std::string base = getDataClondSettings().serverBaseUrl;
    if (base.empty()) {
        engine::logInfo("[stats] no statistics server set; bubble %d not sent", value);
        return;
    }
    uploadData(std::string(buffer.GetString(), buffer.GetSize()), base + kBubbleEndpoint, 1, false, "", 5);
}

// --- keep files -------------------------------------------------------------------------------------------------

std::vector<DataCloudNormalInfo>& DataClond::keepListOf(const std::string& key) {
    auto found = keepMap.find(key);
    if (found != keepMap.end()) {
        return found->second;
    }
    std::vector<DataCloudNormalInfo>& list = keepMap[key];
    std::string bytes;
    if (readFile(keepFilePath(key), bytes)) {
        scrambleWithKeyA(bytes);
        if (!readKeepList(bytes, list)) {
            engine::logWarning("[stats] unreadable keep file %s removed", keepFilePath(key).c_str());
            removeFile(keepFilePath(key));
        } else {
            dropRefusedEntries(keepFilePath(key), list);
        }
    }
    return list;
}

void DataClond::writeKeepFile(const std::string& key) {
    auto found = keepMap.find(key);
    if (found == keepMap.end() || found->second.empty()) {
        keepMap.erase(key);
        removeFile(keepFilePath(key));
        return;
    }
    saveKeepList(keepFilePath(key), found->second);
}

void DataClond::saveKeepList(const std::string& path, const std::vector<DataCloudNormalInfo>& entries) const {
    if (entries.empty()) {
        removeFile(path);
        return;
    }
    std::string bytes = writeKeepList(entries);
    scrambleWithKeyA(bytes);
    writeFile(path, bytes);
}

bool DataClond::mayResendTo(const std::string& url) const {
    const std::string origin = requestOrigin(url);
    if (origin.empty()) {
        return false;
    }
    const DataClondSettings settings = getDataClondSettings();
    if (origin == requestOrigin(settings.serverBaseUrl) || keptOrigins.count(origin) > 0) {
        return true;
    }
    return std::any_of(settings.resendOrigins.begin(), settings.resendOrigins.end(),
                       [&](const std::string& allowed) { return requestOrigin(allowed) == origin; });
}

// The keep folder is on shared storage, where another app can plant a file: re-sending it as it stands would post
// this device's identity to whatever server the file names.
void DataClond::dropRefusedEntries(const std::string& path, std::vector<DataCloudNormalInfo>& entries) const {
    const size_t before = entries.size();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const DataCloudNormalInfo& entry) {
                                     if (mayResendTo(entry.url)) {
                                         return false;
                                     }
                                     const std::string origin = requestOrigin(entry.url);
                                     engine::logWarning("[stats] kept request %d in %s dropped unsent: %s is not an "
                                                        "origin this app sends to",
                                                        entry.id, path.c_str(),
                                                        origin.empty() ? "a URL with no http origin" : origin.c_str());
                                     return true;
                                 }),
                  entries.end());
    if (entries.size() != before) {
        saveKeepList(path, entries);
    }
}

void DataClond::addKeepInfo(const DataCloudNormalInfo& entry) {
    if (!isSafeKeepKey(entry.key)) {
        engine::logWarning("[stats] request to %s not kept: key \"%s\" cannot name a keep file", entry.url.c_str(),
                           entry.key.c_str());
        return;
    }
    std::vector<DataCloudNormalInfo>& list = keepListOf(entry.key);
    list.push_back(entry);
    while (!list.empty() && static_cast<int64_t>(list.size()) > entry.cnt) {
        list.erase(list.begin());
    }
    writeKeepFile(entry.key);
}

// The accepted request is removed, not simply the newest entry: a newer request kept while this one was on the
// wire must stay, and one already dropped by the entry limit removes nothing.
void DataClond::removeKeepInfo(const DataCloudNormalInfo& entry) {
    if (!isSafeKeepKey(entry.key)) {
        return;
    }
    std::vector<DataCloudNormalInfo>& list = keepListOf(entry.key);
    auto found = std::find(list.rbegin(), list.rend(), entry);
    if (found == list.rend()) {
        if (list.empty()) {
            keepMap.erase(entry.key);
        }
        return;
    }
    list.erase(std::next(found).base());
    writeKeepFile(entry.key);
}

void DataClond::KeepDataDeal(float) {
    if (keepFilesToLoad.empty() && keepMap.empty()) {
        return;
    }
    if (!keepFilesToLoad.empty()) {
        const std::string path = keepFilePath(keepFilesToLoad.back());
        keepFilesToLoad.pop_back();
        std::string bytes;
        if (readFile(path, bytes)) {
            scrambleWithKeyA(bytes);
            std::vector<DataCloudNormalInfo> entries;
            if (!readKeepList(bytes, entries)) {
                engine::logWarning("[stats] unreadable keep file %s removed", path.c_str());
                removeFile(path);
            } else if (!entries.empty() && !isSafeKeepKey(entries.front().key)) {
                engine::logWarning("[stats] keep file %s names no usable key; ignored", path.c_str());
            } else if (!entries.empty()) {
                const std::string key = entries.front().key;
                for (DataCloudNormalInfo& entry : entries) {
                    entry.key = key; // the whole file is one key's list
                }
                dropRefusedEntries(path, entries);
                if (!entries.empty()) {
                    keepMap[key] = std::move(entries);
                }
            }
        }
    }
    if (isRequestInFlight()) {
        return;
    }
    for (const auto& keyed : keepMap) {
        if (!keyed.second.empty()) {
            sendRequest(keyed.second.back(), true);
            return;
        }
    }
}
