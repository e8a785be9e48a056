/*
 * Plays the Java side of the app in a headless run. Handlers registered at construction serve the
 * system's calls through `invoke`, which also logs them and notes the ones nobody answers. A
 * request is not answered inside its call: `answerRequest` queues it with a due time, and `update`
 * delivers it through `AppEntry` once `clock_` gets there. Only `update` moves that clock, so
 * nothing is delivered until `attach` has put it on a scheduler. A `RequestMode`, chosen per
 * request, decides whether the pack's document, an error, garbage or nothing comes back.
 */
#include "sim/host/HostModel.h"

#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "sim/host/AppEntry.h"
#include "util/TextHelpers.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace sim {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<host::Value>;

// Class names in JNI form, with slashes. Together with method and signature they identify a
// handler, so a changed letter leaves the call unanswered.
constexpr const char* kApplication = "com/pelorin/main/BaseApplication";
constexpr const char* kPelorin = "com/pelorin/main/Pelorin";
constexpr const char* kJavaUtil = "com/pelorin/main/util/JavaUtil";
// JNI signature of a method without parameters that returns a string.
constexpr const char* kText = "()Ljava/lang/String;";

// Used only when the pack's `host/user.json` is missing or empty.
constexpr const char* kDefaultUser =
    R"({"uid":10001,"name":"Pelo","level":1,"wiseCoin":0,"expPoint":0,"isFirst":0,"preMinute":20})";
// The request whose answers carry the tasks done in lessons the host played.
constexpr const char* kTaskProgressPath = "task/getusertaskinfo";
// Valid JSON on purpose: a request the pack has no document for still gets an answer that parses.
constexpr const char* kEmptyResult = R"({"result":{}})";
// Deliberately not JSON, and cut short, for `RequestMode::Garbage`.
constexpr const char* kGarbage = "<html>502 Bad Gateway";

// A missing file and an empty one both give an empty string; callers take that as "no such
// document" and go on to their next choice.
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
    // With an error code the iterator does not throw: a folder that is missing or unreadable gives
    // an empty list. Subfolders are not entered.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        // `folders` true keeps directories alone; false keeps whatever is not a directory.
        if (entry.is_directory(error) == folders) {
            paths.push_back(entry.path().string());
        }
    }
    // Directory iteration has no defined order, so sorting makes runs repeatable.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// A void result still counts as an answer, so the call does not end up among the unanswered ones.
host::Value done() {
    return host::Value::voidResult();
}

bool writeFile(const fs::path& path, const std::string& bytes) {
    std::error_code error;
    // The error is not looked at here: without its folder the file cannot be opened, and the
    // stream then reports the failure.
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

/// A name piece that stays where it is put: letters, digits, "_", "-" and "." but not "." or "..".
bool isPlainPiece(const std::string& piece) {
    if (piece.empty() || piece == "." || piece == "..") {
        return false;
    }
    return std::all_of(piece.begin(), piece.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0 || c == '_' || c == '-' || c == '.'; });
}

/// A request path or code made of plain pieces separated by "/".
bool isPlainPath(const std::string& path) {
    size_t start = 0;
    // Checks each piece before a slash; the last one is left to the return below.
    // "task/getusertaskinfo" passes, while "/task", "task//a" and "task/" fail, since each has an
    // empty piece.
    for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
        if (!isPlainPiece(path.substr(start, slash - start))) {
            return false;
        }
    }
    return isPlainPiece(path.substr(start));
}

/// A request parameter as text (the system writes every value as a JSON string); empty when absent or unusable.
std::string parameter(const std::string& params, const char* name) {
    rapidjson::Document doc;
    doc.Parse(params.data(), params.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        return {};
    }
    auto member = doc.FindMember(name);
    if (member == doc.MemberEnd()) {
        return {};
    }
    std::string value;
    if (member->value.IsString()) {
        value.assign(member->value.GetString(), member->value.GetStringLength());
    } else if (member->value.IsInt64()) {
        value = std::to_string(member->value.GetInt64());
    }
    // The value becomes part of a file name, so one that is not a plain piece counts as absent.
    // {"channelId":"12"} and {"channelId":12} both give "12"; "1/2" gives an empty string.
    return isPlainPiece(value) ? value : std::string();
}

/// Whether `path` names something strictly inside `folder`, by their names alone (nothing need exist).
bool isInsideFolder(const fs::path& path, const fs::path& folder) {
    // Normalising first resolves "." and "..", so "pack/../x" is compared as "x" and found to be
    // outside "pack".
    const fs::path inner = path.lexically_normal();
    fs::path outer = folder.lexically_normal();
    if (!outer.has_filename()) {
        outer = outer.parent_path(); // "a/b/" as "a/b"
    }
    auto b = inner.begin();
    // Whole pieces are compared, not characters: with folder "pack", "pack/line/5" goes on to the
    // next loop, but "packs/line" fails at its first piece.
    for (const fs::path& piece : outer) {
        if (b == inner.end() || *b != piece) {
            return false;
        }
        ++b;
    }
    // Something must be left after the folder's own pieces. "pack/" leaves only the empty piece
    // after its slash, so the folder does not count as inside itself.
    for (; b != inner.end(); ++b) {
        if (!b->empty()) {
            return true;
        }
    }
    return false;
}

} // namespace

// Compares with `requestModeName`, so the spellings stand in one place; a new mode must also be
// added to this list to be found. Case matters, and an unknown name gives `nullopt`.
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
    // Reached only by a value that is none of the enumerators. Without a `default` label the
    // compiler can warn when a new mode has no case.
    return "?";
}

// `lessons_` reads `options_.content` because the parameter has been moved from by then; this
// relies on `options_` being declared before `lessons_` in the class.
HostModel::HostModel(HostModelOptions options)
    : options_(std::move(options)), lessons_(LessonPlayer::Options{options_.content}) {
    registerHandlers();
}

// The scheduled callback holds `this`, so it has to be taken off the scheduler before the model
// goes away.
HostModel::~HostModel() {
    detach();
}

// Null means the director's scheduler. Detaching first keeps a second `attach` from leaving a
// callback on the earlier scheduler. `this` is the key under which `detach` later removes the
// callback.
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
    // The sound model was given a plain pointer to the scheduler, so it goes before the scheduler
    // is released. Calling `detach` twice does no harm.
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
    // Opened in a local first: when that fails, a log already in use stays in place. Append mode
    // keeps lines from earlier runs.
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
    // A void answer adds nothing after the parenthesis, so in the log it can be told from a call
    // that nobody answered.
    if (!logged.answer.answered()) {
        line += " -> unanswered";
    } else if (logged.answer.type() != host::ValueType::Void) {
        line += " -> " + logged.answer.describe();
    }
    return line;
}

// The registered handler runs first, so the log line and the listener see its answer. The value
// returned is the one that was logged.
host::Value HostModel::invoke(const host::Call& call, const host::Signature& signature) {
    LoggedCall logged{frame_, call, RecordingHost::invoke(call, signature)};
    if (!logged.answer.answered()) {
        std::string triple = call.className + " " + call.method + " " + call.signature;
        // The set lets each triple in once, while the vector keeps them in the order they first
        // turned up.
        if (unansweredSeen_.insert(triple).second) {
            unanswered_.push_back(std::move(triple));
        }
    }
    if (log_) {
        log_ << describe(logged) << '\n';
        // Flushed after each call, so that the log holds the calls made up to the moment a run
        // breaks off.
        log_.flush();
    }
    if (listener_) {
        listener_(logged);
    }
    return logged.answer;
}

// `answer` fixes a value now, `on` runs a function at each call. Handlers are found by class,
// method and signature, so all three must match what the system asks for. `sandbox` and `content`
// are joined to names as plain text and so must end in a slash.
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
        // The call returns void, so a failed rename is not reported to the system.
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
    // Accepted without effect, so that these calls are not listed as unanswered.
    for (const char* method : {"startChangeTrain", "startSetting", "onKeyBackPressed", "stopCheckVoice",
                               "prepareAmrStorage", "uploadAfterSuccessPlay"}) {
        answer(kPelorin, method, "()V", done());
    }
    for (const char* method : {"startChannel", "showLoadingAnimation", "setRankState"}) {
        answer(kPelorin, method, "(I)V", done());
    }
    on(kPelorin, "startBunchPlanting", "(IIIIIILjava/lang/String;)V", [this](const Args& args) {
        // Only the first, third and last arguments are used. Passing `clock_` puts the lesson on
        // the model's time; the signals it causes are fetched in `update`.
        lessons_.start(args[0].asInt(), args[2].asInt(), args[6].asString(), clock_);
        return done();
    });
    answer(kPelorin, "startIntoStudy", "(IIIIIILjava/lang/String;)V", done());
    answer(kPelorin, "startToWeb", "(ILjava/lang/String;)V", done());
    answer(kPelorin, "startCheckVoice", "(ILjava/lang/String;Ljava/lang/String;)V", done());
    answer(kPelorin, "startRecord", "(ILjava/lang/String;Ljava/lang/String;)Z", host::Value(true));
    answer(kPelorin, "stopRecord", "(Z)Z", host::Value(true));

    // --- the utility object: user, device, folders, requests ------------------------------------------------
    answer(kJavaUtil, "getUserId", "()J", host::Value(options_.userId));
    // Read at each call, since a fixed answer would freeze the time at registration.
    on(kJavaUtil, "getSvrtime", "()J", [](const Args&) { return host::Value(engine::WallClock::now()); });
    on(kJavaUtil, "getIsfirst", "()I", [this](const Args&) { return host::Value(options_.firstInstall ? 1 : 0); });
    answer(kJavaUtil, "getTrainId", "()I", host::Value(0));
    for (const char* suffix : {"GS", "GW", "TM", "XG", "XT"}) {
        answer(kJavaUtil, std::string("getMaxPubTime") + suffix, "()I", host::Value(0));
    }
    answer(kJavaUtil, "getAndroidId", kText, host::Value("sim-android-0001"));
    answer(kJavaUtil, "getDeviceId", kText, host::Value("sim-device-0001"));
    on(kJavaUtil, "getAnalysisBaseData", kText, [this](const Args&) {
        // Read again at each call, then passed through `lessons_` before it is returned.
        std::string user = readFile(options_.content + "host/user.json");
        return host::Value(lessons_.profile(user.empty() ? std::string(kDefaultUser) : user));
    });
    answer(kJavaUtil, "getZtoper", kText, host::Value("0"));
    answer(kJavaUtil, "getDownloadDirectory", kText, host::Value(downloads));
    on(kJavaUtil, "getTaskuniturlPath", kText, [this, sandbox](const Args&) {
        return host::Value(courseDocument("getTaskuniturlPath", "taskunit.json", sandbox + "taskunit/taskunit.data"));
    });
    on(kJavaUtil, "getChannelLineFilePath", "(I)Ljava/lang/String;", [this, sandbox](const Args& args) {
        const std::string id = std::to_string(args[0].asInt());
        return host::Value(
            courseDocument("getChannelLineFilePath", "line/" + id + ".json", sandbox + "line/" + id + ".data"));
    });
    on(kJavaUtil, "getChannelTaskFilePath", "(I)Ljava/lang/String;", [this, sandbox](const Args& args) {
        const std::string id = std::to_string(args[0].asInt());
        return host::Value(
            courseDocument("getChannelTaskFilePath", "task/" + id + ".json", sandbox + "task/" + id + ".data"));
    });
    // (code, parameters, key) and (path, parameters, key), as the request queue sends them.
    on(kJavaUtil, "sendRequestCommand", "(ILjava/lang/String;Ljava/lang/String;)V", [this](const Args& args) {
        // The number becomes text and is then treated like a request path: code 42 looks for
        // `server/42.json`, and a mode can be set under the name "42".
        const std::string code = std::to_string(args[0].asInt());
        answerRequest(args[2].asString(), code, serverDocument(code, args[1].asString(), args[2].asString()));
        return done();
    });
    on(kJavaUtil, "nativeReqCommand", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
       [this](const Args& args) {
           const std::string path = args[0].asString();
           answerRequest(args[2].asString(), path, serverDocument(path, args[1].asString(), args[2].asString()));
           return done();
       });
    // (url, "menuinfo", local path, request key), as the request queue sends a file download.
    on(kJavaUtil, "startDownloadFile", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
       [this](const Args& args) {
           const std::string key = args[3].asString();
           // The mode is looked up before copying, so that no file appears in the download folder
           // for a request meant to fail or stay unanswered. `answerRequest` looks it up again by
           // the same key to set the time and the final text.
           const RequestMode mode = requestMode(key);
           std::string served = mode == RequestMode::Server || mode == RequestMode::Late
                                    ? download(args[0].asString(), args[2].asString())
                                    : std::string();
           // An empty result means the download was refused or the copy failed; the system then
           // gets "error" in place of a local path.
           answerRequest(key, std::string(), served.empty() ? std::string("error") : served);
           return done();
       });
    answer(kJavaUtil, "refreshUserCoinExp", "()V", done());
    answer(kJavaUtil, "playMusic", "(Ljava/lang/String;)V", done());
    answer(kJavaUtil, "statisticsEvent", "(Ljava/lang/String;)V", done());
}

// A mode set for the request's key wins over one set for its path or code, and `options_.requests`
// covers the rest. Empty strings are passed over, so a download, which has no name, cannot match
// an entry by accident.
RequestMode HostModel::requestMode(const std::string& key, const std::string& name) const {
    for (const std::string* which : {&key, &name}) {
        auto mode = modes_.find(*which);
        if (!which->empty() && mode != modes_.end()) {
            return mode->second;
        }
    }
    return options_.requests;
}

std::string HostModel::serverDocument(const std::string& name, const std::string& params,
                                      const std::string& key) const {
    // Names and selectors come from the request; none of them may lead out of the pack's server folder.
    const std::string server = options_.content + "server/";
    // Most specific first. For "task/getusertaskinfo" with channel 3 and course 7 the order is
    // "task/getusertaskinfo/3_7", "task/getusertaskinfo/3", "task/getusertaskinfo", then the key.
    // A course without a channel is ignored.
    std::vector<std::string> candidates;
    if (isPlainPath(name)) {
        const std::string channel = parameter(params, "channelId");
        const std::string course = parameter(params, "courseId");
        if (!channel.empty()) {
            if (!course.empty()) {
                candidates.push_back(name + "/" + channel + "_" + course);
            }
            candidates.push_back(name + "/" + channel);
        }
        candidates.push_back(name);
    }
    if (isPlainPiece(key)) {
        candidates.push_back(key);
    }
    for (const std::string& candidate : candidates) {
        std::string document = readFile(server + candidate + ".json");
        if (!document.empty()) {
            // Progress is added when the request is made, so a delayed answer shows the tasks as
            // they stood then, not at delivery.
            return name == kTaskProgressPath ? lessons_.withProgress(parameter(params, "channelId"), document)
                                             : document;
        }
    }
    return kEmptyResult;
}

// Unlike a request this answers within the call, so the mode acts on the file: `path` is returned
// in every mode, and what the system finds there differs. `operation` serves as the key for the
// mode.
std::string HostModel::courseDocument(const std::string& operation, const std::string& document,
                                      const std::string& path) const {
    switch (requestMode(operation)) {
    case RequestMode::Server:
    // Late equals Server here, as a returned path cannot be delayed. When the pack has no such
    // document, a file already at `path` is left as it is.
    case RequestMode::Late: {
        const std::string text = readFile(options_.content + "server/course/" + document);
        if (!text.empty() && !writeFile(path, text)) {
            engine::logWarning("[sim] cannot write the course document %s", path.c_str());
        }
        break;
    }
    case RequestMode::Error:
    case RequestMode::Never: {
        std::error_code error;
        // Removing the file keeps a copy written by an earlier call or run from being read as the
        // answer.
        fs::remove(path, error);
        break;
    }
    case RequestMode::Garbage:
        writeFile(path, kGarbage);
        break;
    }
    return path;
}

std::string HostModel::download(const std::string& url, const std::string& localPath) const {
    // The URL's path after the host name names a file or folder of the pack.
    std::string path = url.substr(0, url.find_first_of("?#"));
    // Cuts the scheme and host name, up to the first slash after "://". An address with nothing
    // behind its host gives an empty path, which is refused below. Without a scheme the whole text
    // is the path.
    const size_t scheme = path.find("://");
    if (scheme != std::string::npos) {
        const size_t slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    }
    // Decoded after the query is cut, so that an encoded "?" stays part of the name, and before
    // the checks, so that they judge the name that will be opened.
    path = percentDecoded(path);
    const fs::path content(options_.content);
    const fs::path from = content / path;
    const fs::path relative(path);
    const bool climbs =
        std::any_of(relative.begin(), relative.end(), [](const fs::path& piece) { return piece == ".."; });
    // An absolute path would replace `content` when joined to it, hence the separate test. A ".."
    // is refused even where it would lead back inside, as in "a/../b", and so is a path that means
    // the pack folder itself.
    if (path.empty() || climbs || path.find('\\') != std::string::npos || relative.is_absolute() ||
        !isInsideFolder(from, content)) {
        engine::logWarning("[sim] download %s names no file of the pack; refused", url.c_str());
        return {};
    }
    // What the system names as the destination must stay in the host's download folder.
    const fs::path downloads(downloadFolder());
    fs::path to(localPath);
    // A relative destination counts from the download folder, not from the working directory of
    // the process.
    if (!localPath.empty() && to.is_relative()) {
        to = downloads / to;
    }
    if (localPath.empty() || !isInsideFolder(to, downloads)) {
        engine::logWarning("[sim] download %s: destination \"%s\" is outside the download folder; refused", url.c_str(),
                           localPath.c_str());
        return {};
    }
    to = to.lexically_normal();
    std::error_code error;
    if (fs::is_directory(from, error)) {
        // A channel package: the host unpacks it into the destination folder.
        fs::create_directories(to, error);
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
        return error ? std::string() : to.string();
    }
    if (!fs::is_regular_file(from, error)) {
        return {};
    }
    fs::create_directories(to.parent_path(), error);
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, error)) {
        return {};
    }
    return to.string();
}

// The due time counts from the moment of the request: at `clock_` 2.0 with `serverSeconds` 0.5 the
// answer is due at 2.5 and goes out in the first `update` that reaches it. Even with no delay it
// waits for an `update`.
void HostModel::answerRequest(const std::string& key, const std::string& name, const std::string& served) {
    Pending pending;
    pending.key = key;
    switch (requestMode(key, name)) {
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
        // Nothing is queued, so the system waits for as long as it cares to.
        return;
    }
    pending_.push_back(std::move(pending));
}

void HostModel::onAllReady() {
    // On a first install the host shows its settings view before its main view; the user closes it a moment later.
    if (options_.firstInstall && !settingsShown_) {
        // Set once and not cleared here, so only the first call opens the settings view; later
        // ones are counted as ready.
        settingsShown_ = true;
        settingsCloseAt_ = clock_ + options_.settingsSeconds;
        return;
    }
    ++readyCount_;
}

void HostModel::update(float dt) {
    ++frame_;
    // The clock moves before anything is compared with it, so what falls due during this step goes
    // out in this frame.
    clock_ += dt;
    if (settingsCloseAt_ && clock_ >= *settingsCloseAt_) {
        // Cleared before the call, so that the view is closed once and not again in the next
        // frame.
        settingsCloseAt_.reset();
        AppEntry::resetPeltoMainView(0);
    }
    // Answers leave the list before they are handed over: a new request may come in while one is delivered.
    std::vector<Pending> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->due <= clock_) {
            due.push_back(std::move(*it));
            // `erase` returns the next element, so the iterator moves on only in the other branch.
            // Answers due in the same frame keep the order of their requests, whatever their due
            // times.
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (const Pending& pending : due) {
        // The listener hears of an answer before the system does.
        if (answerListener_) {
            answerListener_(pending.key, pending.answer);
        }
        AppEntry::setUrlCallBack(pending.key, pending.answer);
    }
    // Comes after the answers, so a signal due in the same frame reaches the system behind them.
    // These signals carry no text.
    for (int32_t signal : lessons_.takeDueSignals(clock_)) {
        AppEntry::transSignalToNative(signal, std::string());
    }
}

} // namespace sim
