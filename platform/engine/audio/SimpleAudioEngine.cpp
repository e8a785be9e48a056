/*
 * Plays one music track and a set of effects as voices, each a shared decoded sound plus its own
 * position and settings. Starting a sound loads it through the cache, stores a voice and makes
 * sure a per-frame update is scheduled. Without a device, update moves the positions by frame
 * time; with one, the audio thread moves them while mixing, and update just removes finished
 * voices. mutex_ guards the voices and volumes between those two threads. It is not recursive, so
 * load, which takes it, must be called without it held.
 */
#include "engine/audio/SimpleAudioEngine.h"

#include "engine/audio/AudioDevice.h"
#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Owns the one engine; if end was not called, it is destroyed with the other statics at process
// exit.
std::unique_ptr<SimpleAudioEngine> instance;

float clamp01(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    if (!instance) {
        instance.reset(new SimpleAudioEngine());
    }
    return instance.get();
}

// The scheduled update captures the raw engine pointer, so it is removed before the engine is
// destroyed.
void SimpleAudioEngine::end() {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (instance && instance->scheduler_) {
        instance->scheduler_->unscheduleUpdate(instance.get());
    }
    instance.reset();
}

// Also runs at process exit, on whichever thread exits, so it touches nothing that belongs to the engine thread.
SimpleAudioEngine::~SimpleAudioEngine() {
    device_.reset(); // no mixing from here on
}

// A second call keeps the open device. Once device_ is set, update stops advancing voices, so time
// is not counted twice.
bool SimpleAudioEngine::openDevice() {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (device_) {
        return true;
    }
    // The audio thread may call mix before device_ is assigned; mix does not read device_.
    device_ = AudioDevice::open(
        [this](float* out, int frames, int channels, int sampleRate) { mix(out, frames, channels, sampleRate); });
    return device_ != nullptr;
}

std::shared_ptr<const DecodedAudio> SimpleAudioEngine::load(const std::string& path, std::string& fullPath) {
    fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullPath.empty()) {
        logWarning("[audio] cannot find sound %s", path.c_str());
        return nullptr;
    }
    // No lock is needed to search: cache_ is used only by engine-thread methods, and mix reaches
    // sounds through its voices.
    auto cached = cache_.find(fullPath);
    if (cached != cache_.end()) {
        return cached->second;
    }
    // Decoding runs outside the lock because the audio thread would otherwise wait for it. A
    // failure is not cached, so the next request tries again.
    std::optional<DecodedAudio> decoded = AudioDecoder::decodeFile(fullPath);
    if (!decoded) {
        return nullptr;
    }
    auto sound = std::make_shared<const DecodedAudio>(std::move(*decoded));
    std::lock_guard<std::mutex> lock(mutex_);
    cache_[fullPath] = sound;
    return sound;
}

// Called after each successful start. It does nothing if the update is already on the current
// scheduler; otherwise it leaves the old scheduler before joining the new one, so a frame never
// advances the voices from both.
void SimpleAudioEngine::ensureClock() {
    Scheduler* current = Director::getInstance()->getScheduler();
    if (scheduler_.get() == current && current->isUpdateScheduled(this)) {
        return;
    }
    if (scheduler_) {
        scheduler_->unscheduleUpdate(this);
    }
    scheduler_ = current;
    current->scheduleUpdate(this, 0, false, [this](float dt) { update(dt); });
}

// Shared by the silent clock and the mixer; the caller holds mutex_. It leaves an unfinished
// voice's position below the sound's length, which mixVoice relies on for indexing.
void SimpleAudioEngine::advance(Voice& voice, double frames) {
    if (voice.finished || voice.paused || !voice.sound) {
        return;
    }
    double length = static_cast<double>(voice.sound->frames);
    voice.position += frames;
    if (voice.position < length) {
        return;
    }
    // With 1000 frames, going from 990 by 25 gives 1015: a loop continues at 15, anything else
    // stops at 1000. fmod also copes with a step longer than the whole sound. An empty sound
    // finishes even when looping, as fmod by zero would give NaN.
    if (voice.loop && length > 0.0) {
        voice.position = std::fmod(voice.position, length);
    } else {
        voice.position = length;
        voice.finished = true;
    }
}

void SimpleAudioEngine::update(float dt) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!device_) {
        // Seconds become source frames: 0.5 s of a 44100 Hz sound at pitch 2 is 44100 frames.
        auto step = [dt](Voice& voice) { advance(voice, dt * voice.sound->sampleRate * voice.pitch); };
        if (music_) {
            step(*music_);
        }
        for (auto& [id, voice] : effects_) {
            step(voice);
        }
    }
    // Voices are only marked finished elsewhere; removing them here keeps that work out of the
    // audio callback and makes ended effect ids unknown.
    if (music_ && music_->finished) {
        music_.reset();
    }
    for (auto it = effects_.begin(); it != effects_.end();) {
        it = it->second.finished ? effects_.erase(it) : std::next(it);
    }
}

void SimpleAudioEngine::mix(float* out, int frames, int channels, int sampleRate) {
    // Held for the whole buffer, so a pause, stop or volume change takes effect between buffers.
    std::lock_guard<std::mutex> lock(mutex_);
    if (music_) {
        mixVoice(*music_, musicVolume_, out, frames, channels, sampleRate);
    }
    for (auto& [id, voice] : effects_) {
        mixVoice(voice, effectsVolume_, out, frames, channels, sampleRate);
    }
}

// Resamples one voice by linear interpolation and adds it to `out`; the caller holds mutex_.
void SimpleAudioEngine::mixVoice(Voice& voice, float volume, float* out, int frames, int channels, int sampleRate) {
    if (voice.finished || voice.paused) {
        return;
    }
    const DecodedAudio& sound = *voice.sound;
    // Source frames per output frame: a 22050 Hz sound on a 44100 Hz output steps by 0.5 at pitch
    // 1 and by 1 at pitch 2.
    double step = static_cast<double>(sound.sampleRate) / sampleRate * voice.pitch;
    // A WAV with an empty data chunk decodes to 0 frames, and reading frame 0 of it would run past
    // the samples.
    if (sound.frames == 0) {
        voice.finished = true;
        return;
    }
    // Dividing by 32768 brings 16-bit samples into the -1..1 float range.
    float gain = voice.gain * volume / 32768.0f;
    // Pan only lowers the opposite side: 0.25 gives left 0.75 and right 1, and the centre leaves
    // both at full gain.
    float left = gain * (voice.pan > 0.0f ? 1.0f - voice.pan : 1.0f);
    float right = gain * (voice.pan < 0.0f ? 1.0f + voice.pan : 1.0f);
    size_t srcChannels = static_cast<size_t>(sound.channels);
    // A sound that ends inside the buffer stops here, adding nothing to the remaining frames.
    for (int i = 0; i < frames && !voice.finished; ++i) {
        size_t index = static_cast<size_t>(voice.position);
        // The last frame blends into the first when looping, which avoids a jump at the seam;
        // otherwise it blends with itself.
        size_t next = index + 1 < sound.frames ? index + 1 : (voice.loop ? 0 : index);
        // The fraction between two source frames: position 10.25 takes 75% of frame 10 and 25% of
        // frame 11.
        float t = static_cast<float>(voice.position - static_cast<double>(index));
        auto sample = [&](size_t channel) {
            float a = sound.samples[index * srcChannels + channel];
            float b = sound.samples[next * srcChannels + channel];
            return a + (b - a) * t;
        };
        float l = sample(0);
        // A mono sound feeds both sides; of a sound with more than two channels, only the first
        // two are heard.
        float r = srcChannels > 1 ? sample(1) : l;
        float* frame = out + static_cast<size_t>(i) * static_cast<size_t>(channels);
        // A mono output gets the average of both sides. Outputs with more than two channels are
        // written only in their first two.
        if (channels == 1) {
            frame[0] += 0.5f * (l * left + r * right);
        } else {
            frame[0] += l * left;
            frame[1] += r * right;
        }
        advance(voice, step);
    }
}

// --- background music -----------------------------------------------------------------------------------------

void SimpleAudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    ENGINE_ASSERT_ENGINE_THREAD();
    std::string fullPath;
    // Loading comes before the lock because load takes mutex_ itself. The previous track stays in
    // place until decoding is done.
    std::shared_ptr<const DecodedAudio> sound = load(path, fullPath);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The old track goes even when the new one failed to load.
        music_.reset();
        if (!sound) {
            return;
        }
        Voice voice;
        voice.sound = std::move(sound);
        voice.path = fullPath;
        voice.loop = loop;
        music_ = std::move(voice);
    }
    ensureClock();
}

void SimpleAudioEngine::stopBackgroundMusic(bool releaseData) {
    ENGINE_ASSERT_ENGINE_THREAD();
    std::lock_guard<std::mutex> lock(mutex_);
    if (music_ && releaseData) {
        // Must precede the reset, since the cache key is the track's own path. An effect playing
        // the same sound keeps it alive through its shared pointer.
        cache_.erase(music_->path);
    }
    music_.reset();
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    ENGINE_ASSERT_ENGINE_THREAD();
    std::lock_guard<std::mutex> lock(mutex_);
    if (music_) {
        music_->paused = true;
    }
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    ENGINE_ASSERT_ENGINE_THREAD();
    std::lock_guard<std::mutex> lock(mutex_);
    if (music_) {
        music_->paused = false;
    }
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    ENGINE_ASSERT_ENGINE_THREAD();
    std::lock_guard<std::mutex> lock(mutex_);
    if (music_) {
        // The paused flag is left alone, so a paused track stays paused at its start.
        music_->position = 0.0;
    }
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // A track that has ended remains in music_ until the next update, hence the check of
    // `finished`.
    return music_ && !music_->paused && !music_->finished;
}

std::string SimpleAudioEngine::getBackgroundMusicPath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy, as the track may be replaced once the lock is released.
    return music_ ? music_->path : std::string();
}

double SimpleAudioEngine::getBackgroundMusicPosition() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The position is in source frames: 66150 at 44100 Hz is 1.5 seconds.
    return music_ ? music_->position / music_->sound->sampleRate : 0.0;
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Applied during mixing rather than stored in the voice, so it also affects a track already
    // playing.
    musicVolume_ = clamp01(volume);
}

// --- effects ----------------------------------------------------------------------------------------------------

unsigned SimpleAudioEngine::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
    ENGINE_ASSERT_ENGINE_THREAD();
    std::string fullPath;
    std::shared_ptr<const DecodedAudio> sound = load(path, fullPath);
    if (!sound) {
        return 0;
    }
    // Written as a negation so that NaN is caught too. Zero would never reach the end, and a
    // negative pitch would move the position below the first sample.
    if (!(pitch > 0.0f)) {
        logWarning("[audio] pitch %g of %s is not positive; playing at 1", static_cast<double>(pitch), path.c_str());
        pitch = 1.0f;
    }
    Voice voice;
    voice.sound = std::move(sound);
    voice.path = fullPath;
    voice.loop = loop;
    voice.pitch = pitch;
    voice.pan = std::clamp(pan, -1.0f, 1.0f);
    voice.gain = clamp01(gain);
    unsigned id = nextEffectId_++;
    // Unsigned overflow wraps to 0, which is reserved for failure, so numbering resumes at 1.
    if (nextEffectId_ == 0) {
        nextEffectId_ = 1;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        effects_[id] = std::move(voice);
    }
    ensureClock();
    return id;
}

void SimpleAudioEngine::stopEffect(unsigned id) {
    ENGINE_ASSERT_ENGINE_THREAD();
    std::lock_guard<std::mutex> lock(mutex_);
    // An id that has ended or never existed erases nothing.
    effects_.erase(id);
}

void SimpleAudioEngine::pauseEffect(unsigned id) {
    ENGINE_ASSERT_ENGINE_THREAD();
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = effects_.find(id);
    if (it != effects_.end()) {
        // The voice stays in the map with its position, so it still counts as playing and can be
        // resumed.
        it->second.paused = true;
    }
}

void SimpleAudioEngine::resumeEffect(unsigned id) {
    ENGINE_ASSERT_ENGINE_THREAD();
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = effects_.find(id);
    if (it != effects_.end()) {
        it->second.paused = false;
    }
}

void SimpleAudioEngine::stopAllEffects() {
    ENGINE_ASSERT_ENGINE_THREAD();
    std::lock_guard<std::mutex> lock(mutex_);
    effects_.clear();
}

// Marks only the effects present now; one started afterwards plays at once.
void SimpleAudioEngine::pauseAllEffects() {
    ENGINE_ASSERT_ENGINE_THREAD();
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [id, voice] : effects_) {
        voice.paused = true;
    }
}

// Also resumes effects that were paused one by one with pauseEffect.
void SimpleAudioEngine::resumeAllEffects() {
    ENGINE_ASSERT_ENGINE_THREAD();
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [id, voice] : effects_) {
        voice.paused = false;
    }
}

bool SimpleAudioEngine::isEffectPlaying(unsigned id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = effects_.find(id);
    // A finished effect reads as over even before update has removed it.
    return it != effects_.end() && !it->second.finished;
}

size_t SimpleAudioEngine::getPlayingEffectCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<size_t>(
        std::count_if(effects_.begin(), effects_.end(), [](const auto& entry) { return !entry.second.finished; }));
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    effectsVolume_ = clamp01(volume);
}

void SimpleAudioEngine::preloadEffect(const std::string& path) {
    ENGINE_ASSERT_ENGINE_THREAD();
    std::string fullPath;
    // The returned pointer can be dropped because the cache holds its own reference; load logs any
    // failure.
    load(path, fullPath);
}

void SimpleAudioEngine::unloadEffect(const std::string& path) {
    ENGINE_ASSERT_ENGINE_THREAD();
    std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    std::lock_guard<std::mutex> lock(mutex_);
    // The cache is keyed by full path, hence the lookup above. Voices playing this sound keep
    // their data, and the next play decodes it again.
    cache_.erase(fullPath);
}

std::optional<double> SimpleAudioEngine::getDuration(const std::string& path) {
    ENGINE_ASSERT_ENGINE_THREAD();
    std::string fullPath;
    std::shared_ptr<const DecodedAudio> sound = load(path, fullPath);
    // This is the length at pitch 1: 22050 frames at 44100 Hz give 0.5, and an effect at pitch 2
    // is over in half that time.
    return sound ? std::optional<double>(sound->duration()) : std::nullopt;
}

} // namespace engine
