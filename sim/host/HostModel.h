#pragma once

#include "host/RecordingHost.h"
#include "sim/host/SoundHostModel.h"

#include <cstdint>
#include <fstream>
#include <functional>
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
/// `setUrlCallBack` entry point.
///
/// Documents: `host/user.json` is the user profile ("getAnalysisBaseData"); `server/<request key>.json` answers
/// the request of that key (an empty result `{"result":{}}` when the pack has none); a download of a URL whose path
/// names a file of the pack copies that file to the request's local path and answers the path.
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
    /// The (class, method, signature) triples called that nobody answered, in order of first call.
    std::vector<std::string> unansweredTriples() const;
    /// Requests handed to the model and not yet answered.
    size_t pendingAnswers() const { return pending_.size(); }

    const HostModelOptions& options() const { return options_; }
    void setRequestMode(RequestMode mode) { options_.requests = mode; }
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
    void answerRequest(const std::string& key, const std::string& served);
    std::string serverDocument(const std::string& key) const;
    std::string download(const std::string& url, const std::string& localPath) const;
    void onAllReady();

    HostModelOptions options_;
    engine::RefPtr<engine::Scheduler> scheduler_;
    std::unique_ptr<SoundHostModel> sounds_;
    std::vector<Pending> pending_;
    double clock_ = 0.0; ///< seconds of frame time since the first attach
    int64_t frame_ = 0;
    int readyCount_ = 0;
    bool settingsShown_ = false;
    std::optional<double> settingsCloseAt_;
    std::ofstream log_;
    Listener listener_;
    std::vector<std::string> unanswered_;
    std::set<std::string> unansweredSeen_;
};

} // namespace sim
