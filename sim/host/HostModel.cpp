#include "sim/host/HostModel.h"

#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "sim/host/AppEntry.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace sim {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<host::Value>;

constexpr const char* kApplication = "com/pelorin/main/BaseApplication";
constexpr const char* kPelorin = "com/pelorin/main/Pelorin";
constexpr const char* kJavaUtil = "com/pelorin/main/util/JavaUtil";
constexpr const char* kText = "()Ljava/lang/String;";

constexpr const char* kDefaultUser =
    R"({"uid":10001,"name":"Pelo","level":1,"wiseCoin":0,"expPoint":0,"isFirst":0,"preMinute":20})";
constexpr const char* kEmptyResult = R"({"result":{}})";
constexpr const char* kGarbage = "<html>502 Bad Gateway";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the host's file listing gives: full paths, in name order.
std::vector<std::string> listFolder(const std::string& folder, bool folders) {
    std::vector<std::string> paths;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_directory(error) == folders) {
            paths.push_back(entry.path().string());
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

host::Value done() {
    return host::Value::voidResult();
}

} // namespace

std::optional<RequestMode> requestModeByName(const std::string& name) {
    for (RequestMode mode :
         {RequestMode::Server, RequestMode::Late, RequestMode::Error, RequestMode::Garbage, RequestMode::Never}) {
        if (name == requestModeName(mode)) {
            return mode;
        }
    }
    return std::nullopt;
}

const char* requestModeName(RequestMode mode) {
    switch (mode) {
    case RequestMode::Server:
        return "server";
    case RequestMode::Late:
        return "late";
    case RequestMode::Error:
        return "error";
    case RequestMode::Garbage:
        return "garbage";
    case RequestMode::Never:
        return "never";
    }
    return "?";
}

HostModel::HostModel(HostModelOptions options) : options_(std::move(options)) {
    registerHandlers();
}

HostModel::~HostModel() {
    detach();
}

void HostModel::attach(engine::Scheduler* scheduler) {
    detach();
    scheduler_ = scheduler ? scheduler : engine::Director::getInstance()->getScheduler();
    sounds_ = std::make_unique<SoundHostModel>(*this, scheduler_.get());
    scheduler_->scheduleUpdate(this, 0, false, [this](float dt) { update(dt); });
}

void HostModel::detach() {
    if (scheduler_) {
        scheduler_->unscheduleUpdate(this);
    }
    sounds_.reset();
    scheduler_.reset();
}

void HostModel::reportFirstInstall() {
    // A later launch is not reported at all: the host calls the entry only after an install or an update.
    if (options_.firstInstall) {
        AppEntry::setFirstInstall(1);
    }
}

bool HostModel::logTo(const std::string& path) {
    std::ofstream file(path, std::ios::binary | std::ios::app);
    if (!file) {
        engine::logWarning("[sim] cannot write the host-call log %s", path.c_str());
        return false;
    }
    log_ = std::move(file);
    return true;
}

std::vector<std::string> HostModel::unansweredTriples() const {
    return unanswered_;
}

std::string HostModel::describe(const LoggedCall& logged) {
    const host::Call& call = logged.call;
    std::string line = "frame " + std::to_string(logged.frame) + " " + call.className + " " + call.method + " " +
                       call.signature + " (";
    for (size_t i = 0; i < call.args.size(); ++i) {
        line += (i ? ", " : "") + call.args[i].describe();
    }
    line += ")";
    if (!logged.answer.answered()) {
        line += " -> unanswered";
    } else if (logged.answer.type() != host::ValueType::Void) {
        line += " -> " + logged.answer.describe();
    }
    return line;
}

host::Value HostModel::invoke(const host::Call& call, const host::Signature& signature) {
    LoggedCall logged{frame_, call, RecordingHost::invoke(call, signature)};
    if (!logged.answer.answered()) {
        std::string triple = call.className + " " + call.method + " " + call.signature;
        if (unansweredSeen_.insert(triple).second) {
            unanswered_.push_back(std::move(triple));
        }
    }
    if (log_) {
        log_ << describe(logged) << '\n';
        log_.flush();
    }
    if (listener_) {
        listener_(logged);
    }
    return logged.answer;
}

void HostModel::registerHandlers() {
    const std::string sandbox = options_.sandbox;
    const std::string downloads = sandbox + "download/";

    // --- the application: sandbox and file listings ----------------------------------------------------------
    // The system appends "/HDRes/" itself, so the folder goes without its slash.
    std::string sdcard = sandbox;
    if (!sdcard.empty() && sdcard.back() == '/') {
        sdcard.pop_back();
    }
    answer(kApplication, "getSdcardPath", kText, host::Value(sdcard));
    on(kApplication, "getFileList", "(Ljava/lang/String;)[Ljava/lang/String;",
       [](const Args& args) { return host::Value(listFolder(args[0].asString(), false)); });
    on(kApplication, "changeFileName", "(Ljava/lang/String;Ljava/lang/String;)V", [](const Args& args) {
        std::error_code error;
        fs::rename(args[0].asString(), args[1].asString(), error);
        return done();
    });

    // --- the main activity ----------------------------------------------------------------------------------
    answer(kPelorin, "versionName", kText, host::Value(options_.version));
    on(kPelorin, "getPathDirs", "(Ljava/lang/String;)[Ljava/lang/String;",
       [](const Args& args) { return host::Value(listFolder(args[0].asString(), true)); });
    answer(kPelorin, "statisticsBaidu", "(Ljava/lang/String;Ljava/lang/String;)V", done());
    on(kPelorin, "setAllReady", "()V", [this](const Args&) {
        onAllReady();
        return done();
    });
    for (const char* method : {"startChangeTrain", "startSetting", "onKeyBackPressed", "stopCheckVoice",
                               "prepareAmrStorage", "uploadAfterSuccessPlay"}) {
        answer(kPelorin, method, "()V", done());
    }
    for (const char* method : {"startChannel", "showLoadingAnimation", "setRankState"}) {
        answer(kPelorin, method, "(I)V", done());
    }
    answer(kPelorin, "startBunchPlanting", "(IIIIIILjava/lang/String;)V", done());
    answer(kPelorin, "startIntoStudy", "(IIIIIILjava/lang/String;)V", done());
    answer(kPelorin, "startToWeb", "(ILjava/lang/String;)V", done());
    answer(kPelorin, "startCheckVoice", "(ILjava/lang/String;Ljava/lang/String;)V", done());
    answer(kPelorin, "startRecord", "(ILjava/lang/String;Ljava/lang/String;)Z", host::Value(true));
    answer(kPelorin, "stopRecord", "(Z)Z", host::Value(true));

    // --- the utility object: user, device, folders, requests ------------------------------------------------
    answer(kJavaUtil, "getUserId", "()J", host::Value(options_.userId));
    on(kJavaUtil, "getSvrtime", "()J", [](const Args&) { return host::Value(engine::WallClock::now()); });
    on(kJavaUtil, "getIsfirst", "()I", [this](const Args&) { return host::Value(options_.firstInstall ? 1 : 0); });
    answer(kJavaUtil, "getTrainId", "()I", host::Value(0));
    for (const char* suffix : {"GS", "GW", "TM", "XG", "XT"}) {
        answer(kJavaUtil, std::string("getMaxPubTime") + suffix, "()I", host::Value(0));
    }
    answer(kJavaUtil, "getAndroidId", kText, host::Value("sim-android-0001"));
    answer(kJavaUtil, "getDeviceId", kText, host::Value("sim-device-0001"));
    on(kJavaUtil, "getAnalysisBaseData", kText, [this](const Args&) {
        std::string user = readFile(options_.content + "host/user.json");
        return host::Value(user.empty() ? std::string(kDefaultUser) : user);
    });
    answer(kJavaUtil, "getZtoper", kText, host::Value("0"));
    answer(kJavaUtil, "getDownloadDirectory", kText, host::Value(downloads));
    answer(kJavaUtil, "getTaskuniturlPath", kText, host::Value(sandbox + "taskunit/"));
    on(kJavaUtil, "getChannelLineFilePath", "(I)Ljava/lang/String;", [sandbox](const Args& args) {
        return host::Value(sandbox + "line/" + std::to_string(args[0].asInt()) + ".data");
    });
    on(kJavaUtil, "getChannelTaskFilePath", "(I)Ljava/lang/String;", [sandbox](const Args& args) {
        return host::Value(sandbox + "task/" + std::to_string(args[0].asInt()) + ".data");
    });
    on(kJavaUtil, "sendRequestCommand", "(ILjava/lang/String;Ljava/lang/String;)V", [this](const Args& args) {
        answerRequest(args[2].asString(), serverDocument(args[2].asString()));
        return done();
    });
    on(kJavaUtil, "nativeReqCommand", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
       [this](const Args& args) {
           answerRequest(args[2].asString(), serverDocument(args[2].asString()));
           return done();
       });
    // (url, "menuinfo", local path, request key), as the request queue sends a file download.
    on(kJavaUtil, "startDownloadFile", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
       [this](const Args& args) {
           const std::string key = args[3].asString();
           std::string served = options_.requests == RequestMode::Server || options_.requests == RequestMode::Late
                                    ? download(args[0].asString(), args[2].asString())
                                    : std::string();
           answerRequest(key, served.empty() ? std::string("error") : served);
           return done();
       });
    answer(kJavaUtil, "refreshUserCoinExp", "()V", done());
    answer(kJavaUtil, "playMusic", "(Ljava/lang/String;)V", done());
    answer(kJavaUtil, "statisticsEvent", "(Ljava/lang/String;)V", done());
}

std::string HostModel::serverDocument(const std::string& key) const {
    // A key is the server's name for the request; it never leaves the pack's server folder.
    if (key.empty() || key.find('/') != std::string::npos || key.find("..") != std::string::npos) {
        return kEmptyResult;
    }
    std::string document = readFile(options_.content + "server/" + key + ".json");
    return document.empty() ? std::string(kEmptyResult) : document;
}

std::string HostModel::download(const std::string& url, const std::string& localPath) const {
    // The URL's path after the host name names a file of the pack.
    std::string path = url;
    const size_t scheme = path.find("://");
    if (scheme != std::string::npos) {
        const size_t slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    }
    if (path.empty() || path.find("..") != std::string::npos || localPath.empty()) {
        return {};
    }
    std::error_code error;
    const fs::path from = options_.content + path;
    if (!fs::is_regular_file(from, error)) {
        return {};
    }
    fs::create_directories(fs::path(localPath).parent_path(), error);
    if (!fs::copy_file(from, localPath, fs::copy_options::overwrite_existing, error)) {
        return {};
    }
    return localPath;
}

void HostModel::answerRequest(const std::string& key, const std::string& served) {
    Pending pending;
    pending.key = key;
    switch (options_.requests) {
    case RequestMode::Server:
        pending.due = clock_ + options_.serverSeconds;
        pending.answer = served;
        break;
    case RequestMode::Late:
        pending.due = clock_ + options_.lateSeconds;
        pending.answer = served;
        break;
    case RequestMode::Error:
        pending.due = clock_ + options_.serverSeconds;
        pending.answer = "error";
        break;
    case RequestMode::Garbage:
        pending.due = clock_ + options_.serverSeconds;
        pending.answer = kGarbage;
        break;
    case RequestMode::Never:
        return;
    }
    pending_.push_back(std::move(pending));
}

void HostModel::onAllReady() {
    // On a first install the host shows its settings view before its main view; the user closes it a moment later.
    if (options_.firstInstall && !settingsShown_) {
        settingsShown_ = true;
        settingsCloseAt_ = clock_ + options_.settingsSeconds;
        return;
    }
    ++readyCount_;
}

void HostModel::update(float dt) {
    ++frame_;
    clock_ += dt;
    if (settingsCloseAt_ && clock_ >= *settingsCloseAt_) {
        settingsCloseAt_.reset();
        AppEntry::resetPeltoMainView(0);
    }
    // Answers leave the list before they are handed over: a new request may come in while one is delivered.
    std::vector<Pending> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->due <= clock_) {
            due.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (const Pending& pending : due) {
        AppEntry::setUrlCallBack(pending.key, pending.answer);
    }
}

} // namespace sim
