#pragma once

#include "host/RecordingHost.h"
#include "sim/host/LessonPlayer.h"
#include "sim/host/SoundHostModel.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace engine {
class Scheduler;
}

namespace sim {

/// How the modelled server answers the requests the system sends through the host.
enum class RequestMode {
    Server,  ///< a document of the content pack (or an empty result) after a short network delay
    Late,    ///< the same, but only after `lateSeconds` (past the request queue's time-out by default)
    Error,   ///< "error", as the host says when the network failed
    Garbage, ///< text that is no JSON
    Never,   ///< no answer at all
};

/// "server", "late", "error", "garbage", "never"; nothing for any other name.
std::optional<RequestMode> requestModeByName(const std::string& name);
const char* requestModeName(RequestMode mode);

struct HostModelOptions {
    /// The content pack (slashed): documents the host serves, sounds it plays, files it "downloads".
    std::string content;
    /// The host's sdcard folder (slashed); downloads land in its "download/" folder.
    std::string sandbox;
    /// What the host reports as a first install (getIsfirst, and the settings hand-over on the first setAllReady).
    bool firstInstall = true;
    RequestMode requests = RequestMode::Server;
    float serverSeconds = 0.2f;   ///< network delay of a Server answer
    float lateSeconds = 12.0f;    ///< delay of a Late answer
    float settingsSeconds = 1.0f; ///< how long the user spends in the host's settings view on a first install
    int64_t userId = 10001;
    std::string version = "6.6.1";
};

/// The host app modelled in C++ (the Java side of the real app) for the simulator and the road tests: it answers
/// every host operation the launch calls, keeps a log of every call, serves documents and sounds from the content
/// pack (sound ends are reported after each sound's real duration, see SoundHostModel), plays the host's settings
/// view on a first install (the first "setAllReady" shows it; closing it calls the `resetPeltoMainView` entry
/// point) and answers requests like a server, late, with "error", garbage or never (`RequestMode`), through the
/// `setUrlCallBack` entry point. It plays the lessons the system starts ("startBunchPlanting", see LessonPlayer):
/// the profile it reports and the task progress it serves then carry the lesson's rewards and done tasks.
///
/// The server: `host/user.json` is the user profile ("getAnalysisBaseData"). A path request ("channel/list") or a
/// numbered command (2001) is answered by the first of these documents of the pack that exists, where the name is
/// the path or the code in decimal and the selector is the request's "channelId" parameter, followed by "_" and its
/// "courseId" when it has one: `server/<name>/<selector>.json`, `server/<name>/<channelId>.json`,
/// `server/<name>.json`, `server/<request key>.json`; with none, an empty result `{"result":{}}`.
///
/// Course documents: the host keeps each channel's course line and task document and the task item table in its
/// sdcard folder ("line/<id>.data", "task/<id>.data", "taskunit/taskunit.data") and names them when asked; asking
/// refreshes the file from the pack's `server/course/line/<id>.json`, `server/course/task/<id>.json` and
/// `server/course/taskunit.json` (a file the pack lacks is left as it is). The mode of the asking operation
/// ("getChannelLineFilePath", "getChannelTaskFilePath", "getTaskuniturlPath") says what the host has: the
/// document (server, late), none (error, never: the file is removed) or garbage.
///
/// Downloads: the URL's path after the host name names a file or folder of the pack (a package is kept unpacked,
/// as a folder); it is copied to the request's local path and the answer is that path. A local path that is not
/// absolute is taken inside the download folder; one outside the download folder, or a URL path that climbs out
/// of the pack, is refused with "error" and a log line.
///
/// Modes: `setRequestMode(mode)` sets every request's; `setRequestMode(name, mode)` overrides it for the requests
/// of that key, path or code (decimal), and for the course document operations named above.
///
/// Time runs on the frame clock of the scheduler given to `attach` (delays, sound ends, the settings view), so a
/// run is the same on every machine. Calls and the model's own steps are engine-thread only (the system calls the
/// host there); the call log may be read from any thread.
class HostModel : public host::RecordingHost {
public:
    /// One logged call: the frame it came in, the call and the answer given (`Value()` when unanswered).
    struct LoggedCall {
        int64_t frame = 0;
        host::Call call;
        host::Value answer;
    };
    using Listener = std::function<void(const LoggedCall&)>;
    /// A request's answer (key, text) as the model hands it to the system.
    using AnswerListener = std::function<void(const std::string& key, const std::string& answer)>;

    explicit HostModel(HostModelOptions options);
    ~HostModel() override;
    HostModel(const HostModel&) = delete;
    HostModel& operator=(const HostModel&) = delete;

    /// Starts the host's clock on `scheduler` (the current director's when null) with the sound player on it; a
    /// later call moves both to another scheduler (a new process). `detach` stops them; pending answers stay.
    void attach(engine::Scheduler* scheduler = nullptr);
    void detach();

    /// Reports the first-install flag to the system as the host does before the launch (`setFirstInstall`).
    void reportFirstInstall();
    /// Every later "setAllReady" is a ready main view; the first one of a first install opens the settings view.
    int readyCount() const { return readyCount_; }
    bool settingsShown() const { return settingsShown_; }

    /// Appends every call, as it comes, to `path` (one line each: frame, triple, arguments, answer). False when the
    /// file cannot be opened (nothing changes then).
    bool logTo(const std::string& path);
    /// Called for every call after it was answered.
    void setListener(Listener listener) { listener_ = std::move(listener); }
    /// Called for every request answer just before it goes to the `setUrlCallBack` entry point.
    void setAnswerListener(AnswerListener listener) { answerListener_ = std::move(listener); }
    /// The (class, method, signature) triples called that nobody answered, in order of first call.
    std::vector<std::string> unansweredTriples() const;
    /// Requests handed to the model and not yet answered.
    size_t pendingAnswers() const { return pending_.size(); }

    const HostModelOptions& options() const { return options_; }
    void setRequestMode(RequestMode mode) { options_.requests = mode; }
    /// The mode of the requests of one key, path or code (decimal), or of one course document operation.
    void setRequestMode(const std::string& name, RequestMode mode) { modes_[name] = mode; }
    void clearRequestModes() { modes_.clear(); }
    /// The mode that answers a request of this key and path or code text.
    RequestMode requestMode(const std::string& key, const std::string& name = std::string()) const;
    /// The host's download folder (slashed).
    std::string downloadFolder() const { return options_.sandbox + "download/"; }
    /// The host's side of the lessons it is asked to play.
    const LessonPlayer& lessons() const { return lessons_; }
    /// The sound player (null until `attach`).
    SoundHostModel* sounds() const { return sounds_.get(); }

    /// One line describing a call and its answer, as the log writes it.
    static std::string describe(const LoggedCall& logged);

protected:
    host::Value invoke(const host::Call& call, const host::Signature& signature) override;

private:
    struct Pending {
        double due = 0.0;
        std::string key;
        std::string answer;
    };

    void registerHandlers();
    void update(float dt);
    void answerRequest(const std::string& key, const std::string& name, const std::string& served);
    std::string serverDocument(const std::string& name, const std::string& params, const std::string& key) const;
    /// Puts the pack's `server/course/<document>` at `path` as the mode of `operation` says; answers `path`.
    std::string courseDocument(const std::string& operation, const std::string& document,
                               const std::string& path) const;
    std::string download(const std::string& url, const std::string& localPath) const;
    void onAllReady();

    HostModelOptions options_;
    engine::RefPtr<engine::Scheduler> scheduler_;
    std::unique_ptr<SoundHostModel> sounds_;
    LessonPlayer lessons_;
    std::vector<Pending> pending_;
    std::map<std::string, RequestMode> modes_;
    double clock_ = 0.0; ///< seconds of frame time since the first attach
    int64_t frame_ = 0;
    int readyCount_ = 0;
    bool settingsShown_ = false;
    std::optional<double> settingsCloseAt_;
    std::ofstream log_;
    Listener listener_;
    AnswerListener answerListener_;
    std::vector<std::string> unanswered_;
    std::set<std::string> unansweredSeen_;
};

} // namespace sim
