/*
 * Answers the Java sound class's calls from C++ and keeps time for sounds that are never actually
 * heard. Handlers registered on the host start, query, seek and stop entries in sounds_, while a
 * scheduled update advances them by the frame time. When an entry reaches its decoded duration it
 * is removed and playSoundFinish is called with its key. Time therefore moves only when the
 * scheduler is stepped, which keeps sounds in line with simulated frames.
 */
#include "SoundHostModel.h"

#include "engine/audio/AudioDecoder.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "scenes/SoundUtil.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sim {
namespace {

constexpr const char* kSoundUtil = "com/pelorin/main/util/SoundUtil";

// Rounds to the nearest millisecond, so 0.0167 s gives 17 where a plain cast would give 16.
int milliseconds(double seconds) {
    return static_cast<int>(std::lround(seconds * 1000.0));
}

} // namespace

// The handlers and the scheduled update capture `this`, so the object must stay at one address for
// its whole life, and the host and scheduler must outlive it.
SoundHostModel::SoundHostModel(host::InProcessHost& host, engine::Scheduler* scheduler)
    : host_(host), scheduler_(scheduler ? scheduler : engine::Director::getInstance()->getScheduler()) {
    registerHandlers();
    scheduler_->scheduleUpdate(this, 0, false, [this](float dt) { update(dt); });
}

SoundHostModel::~SoundHostModel() {
    scheduler_->unscheduleUpdate(this);
    for (const auto& [method, signature] : registered_) {
        host_.remove(kSoundUtil, method, signature);
    }
}

// Records the pair so that the destructor removes just what was added. The signature is part of it
// because "stop" is registered twice, with and without a key.
void SoundHostModel::on(const char* method, const char* signature, host::InProcessHost::Handler handler) {
    host_.on(kSoundUtil, method, signature, std::move(handler));
    registered_.emplace_back(method, signature);
}

void SoundHostModel::registerHandlers() {
    using Args = std::vector<host::Value>;
    on("playSound", "(Ljava/lang/String;Ljava/lang/String;)V", [this](const Args& args) {
        start(args[0].asString(), args[1].asString());
        return host::Value::voidResult();
    });
    on("getSoundDuration", "(Ljava/lang/String;)I", [this](const Args& args) {
        Sound* sound = find(args[0].asString());
        return host::Value(sound ? milliseconds(sound->duration) : 0);
    });
    on("getCurrentPosition", "(Ljava/lang/String;)I", [this](const Args& args) {
        Sound* sound = find(args[0].asString());
        return host::Value(sound ? milliseconds(sound->elapsed) : 0);
    });
    on("setCurrentTime", "(Ljava/lang/String;I)Z", [this](const Args& args) {
        Sound* sound = find(args[0].asString());
        if (sound) {
            // Milliseconds come in and seconds are stored. For a 4 s sound 1500 gives 1.5, 9000 is
            // held to 4.0 and a negative value to 0. A seek to the end makes the sound finish at
            // the next update that is not paused.
            sound->elapsed = std::clamp(args[1].asInt() / 1000.0, 0.0, sound->duration);
        }
        return host::Value(sound != nullptr);
    });
    on("getVolume", "(Ljava/lang/String;)F", [this](const Args& args) {
        Sound* sound = find(args[0].asString());
        return host::Value(sound ? sound->volume : 0.0f);
    });
    on("setVolume", "(Ljava/lang/String;F)Z", [this](const Args& args) {
        Sound* sound = find(args[0].asString());
        if (sound) {
            sound->volume = args[1].asFloat();
        }
        return host::Value(sound != nullptr);
    });
    on("stop", "()V", [this](const Args&) {
        // Stopped sounds are dropped without a call to playSoundFinish, which is made only for
        // those that run out in update.
        sounds_.clear();
        return host::Value::voidResult();
    });
    on("stop", "(Ljava/lang/String;)V", [this](const Args& args) {
        const std::string& key = args[0].asString();
        sounds_.erase(std::remove_if(sounds_.begin(), sounds_.end(), [&](const Sound& s) { return s.key == key; }),
                      sounds_.end());
        return host::Value::voidResult();
    });
    on("pauseAll", "()V", [this](const Args&) {
        // One flag for the whole model: a sound started while it is set does not advance either,
        // and stopping sounds does not clear it.
        paused_ = true;
        return host::Value::voidResult();
    });
    on("resumAll", "()V", [this](const Args&) {
        paused_ = false;
        return host::Value::voidResult();
    });
}

// Decoding is done once per path and the length remembered. A failure is remembered too, as 0, so
// its warning appears once and the file is not tried again. A sound of length 0 still goes through
// the list and ends at the next update that is not paused.
double SoundHostModel::durationOf(const std::string& path) {
    auto known = durations_.find(path);
    if (known != durations_.end()) {
        return known->second;
    }
    std::optional<engine::DecodedAudio> audio = engine::AudioDecoder::decodeFile(path, false);
    double seconds = audio ? audio->duration() : 0.0;
    if (!audio) {
        engine::logWarning("[host] sound %s cannot be played; reporting its end at once", path.c_str());
    }
    durations_.emplace(path, seconds);
    return seconds;
}

void SoundHostModel::start(const std::string& path, const std::string& key) {
    Sound sound;
    sound.key = key;
    sound.duration = durationOf(path);
    // Keeps at most one entry per key. Starting a key that is already playing replaces its entry
    // in the same position, and the old sound's end is not reported.
    if (Sound* playing = find(key)) {
        *playing = std::move(sound);
    } else {
        sounds_.push_back(std::move(sound));
    }
}

SoundHostModel::Sound* SoundHostModel::find(const std::string& key) {
    auto it = std::find_if(sounds_.begin(), sounds_.end(), [&](const Sound& s) { return s.key == key; });
    // The pointer leads into sounds_, so use it before anything is added to or removed from the
    // list.
    return it != sounds_.end() ? &*it : nullptr;
}

void SoundHostModel::update(float dt) {
    if (paused_) {
        return;
    }
    // Ended sounds leave the list before anyone hears of them, so a listener may start the same key again.
    std::vector<std::string> ended;
    for (auto it = sounds_.begin(); it != sounds_.end();) {
        it->elapsed += dt;
        // With steps of 0.25 s, a 1 s sound started at 0 ends on the fourth update, when elapsed
        // reaches 1.0.
        if (it->elapsed >= it->duration) {
            ended.push_back(std::move(it->key));
            it = sounds_.erase(it);
        } else {
            ++it;
        }
    }
    // Walks the local list, so a listener that starts or stops sounds changes sounds_ without
    // disturbing this loop.
    for (const std::string& key : ended) {
        playSoundFinish(key);
    }
}

// Returns copies in list order, paused sounds included.
std::vector<std::string> SoundHostModel::playingKeys() const {
    std::vector<std::string> keys;
    for (const Sound& sound : sounds_) {
        keys.push_back(sound.key);
    }
    return keys;
}

} // namespace sim
