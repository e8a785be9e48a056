#pragma once

#include "engine/base/RefPtr.h"
#include "host/InProcessHost.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Scheduler;
}

namespace sim {

/// The host's sound player ("com/pelorin/main/util/SoundUtil") modelled on an in-process host. A started sound
/// "plays" for its real duration, decoded with the engine's audio decoder, measured on the engine's frame clock
/// (the scheduler's dt, so a paused director pauses it too); when it ends, the model removes it and reports the
/// key through the plain `playSoundFinish` entry point, as the real host does. A sound that cannot be decoded
/// ends on the next frame (with a log line), so nobody waits for it forever. Stopping a sound reports nothing.
///
/// Positions and durations are whole milliseconds, volumes as given (1 at start). Starting a key that plays
/// already restarts it. Engine thread only; the handlers must be called there (the system does).
class SoundHostModel {
public:
    /// Registers the SoundUtil handlers on `host` and steps on `scheduler` (null: the current director's).
    /// `host` must outlive the model.
    explicit SoundHostModel(host::InProcessHost& host, engine::Scheduler* scheduler = nullptr);
    /// Removes the handlers and stops stepping; nothing more is reported.
    ~SoundHostModel();
    SoundHostModel(const SoundHostModel&) = delete;
    SoundHostModel& operator=(const SoundHostModel&) = delete;

    /// Keys of the sounds playing now, oldest first.
    std::vector<std::string> playingKeys() const;
    bool isPaused() const { return paused_; }

private:
    struct Sound {
        std::string key;
        double duration = 0.0; ///< seconds
        double elapsed = 0.0;  ///< seconds
        float volume = 1.0f;
    };

    /// Registers one SoundUtil handler and remembers it for the destructor.
    void on(const char* method, const char* signature, host::InProcessHost::Handler handler);
    void registerHandlers();
    void start(const std::string& path, const std::string& key);
    void update(float dt);
    Sound* find(const std::string& key);
    double durationOf(const std::string& path);

    host::InProcessHost& host_;
    std::vector<std::pair<std::string, std::string>> registered_; ///< method and signature of each handler
    engine::RefPtr<engine::Scheduler> scheduler_;
    std::vector<Sound> sounds_;
    std::map<std::string, double> durations_; ///< decoded lengths by path, seconds
    bool paused_ = false;
};

} // namespace sim
