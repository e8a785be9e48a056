#pragma once

#include "engine/audio/AudioDecoder.h"
#include "engine/base/RefPtr.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace engine {

class AudioDevice;
class Scheduler;

/// The engine's simple audio engine: one background music track and any number of sound effects.
///
/// Sounds are decoded (WAV, MP3) when first played and their samples are cached by full path. Playback
/// time comes from one of two sinks:
/// - the silent sink (the default; tests and headless runs): positions advance with the frame clock, by the dt
///   the director's scheduler gives each frame, so a paused director pauses the sounds too;
/// - an SDL2 output, once `openDevice` succeeds: positions advance as the device consumes the mixed samples.
/// Either way a sound ends when its real duration has passed (divided by its pitch): a non-looping effect then
/// ends and its id becomes invalid, a non-looping track stops; looping ones start over.
///
/// Paths are looked up through the engine's file utilities. Volumes and gains are 0..1, pan -1 (left) ..
/// 1 (right), pitch a speed factor (> 0). Engine thread only; the SDL device's thread only mixes.
class SimpleAudioEngine {
public:
    static SimpleAudioEngine* getInstance();
    /// Stops everything, closes the device and drops the instance; the next getInstance starts afresh.
    static void end();

    SimpleAudioEngine(const SimpleAudioEngine&) = delete;
    SimpleAudioEngine& operator=(const SimpleAudioEngine&) = delete;

    /// Switches from the silent sink to the default SDL2 output. False (one "[audio]" line) when there is none;
    /// playback then stays on the silent sink. No device is opened unless this is called.
    bool openDevice();
    bool hasDevice() const { return device_ != nullptr; }

    // --- background music ---------------------------------------------------------------------------------------
    /// Stops the current track and starts `path` from the beginning. A path that cannot be decoded leaves no
    /// track playing.
    void playBackgroundMusic(const std::string& path, bool loop = false);
    /// `releaseData` also drops the decoded track from the cache.
    void stopBackgroundMusic(bool releaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    /// True while a track is started, not paused and not over.
    bool isBackgroundMusicPlaying() const;
    /// Full path of the started track (paused or not); empty when none.
    std::string getBackgroundMusicPath() const;
    /// Seconds into the current track; 0 when none.
    double getBackgroundMusicPosition() const;
    float getBackgroundMusicVolume() const { return musicVolume_; }
    void setBackgroundMusicVolume(float volume);

    // --- effects ------------------------------------------------------------------------------------------------
    /// Starts an effect; its id (never 0), or 0 when the path cannot be decoded.
    unsigned playEffect(const std::string& path, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f);
    void stopEffect(unsigned id);
    void pauseEffect(unsigned id);
    void resumeEffect(unsigned id);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    /// True while the effect exists (paused counts): from `playEffect` until it ends or is stopped.
    bool isEffectPlaying(unsigned id) const;
    size_t getPlayingEffectCount() const;
    float getEffectsVolume() const { return effectsVolume_; }
    void setEffectsVolume(float volume);
    /// Decodes `path` into the cache ahead of its first play.
    void preloadEffect(const std::string& path);
    void unloadEffect(const std::string& path);
    /// Seconds; nothing when the path cannot be decoded. Decodes (and caches) the sound.
    std::optional<double> getDuration(const std::string& path);

    /// What the output device pulls: adds the playing sounds (resampled, panned, at their gain and volume) to
    /// `out`, `frames` frames of `channels` interleaved floats, and advances them by that much. Public so a test
    /// or another output can pull; with the silent sink the frame clock advances the sounds as well. Any thread.
    void mix(float* out, int frames, int channels, int sampleRate);

private:
    struct Voice {
        std::shared_ptr<const DecodedAudio> sound;
        std::string path;
        double position = 0.0; ///< source frames
        float pitch = 1.0f;
        float pan = 0.0f;
        float gain = 1.0f;
        bool loop = false;
        bool paused = false;
        bool finished = false;
    };

    friend struct std::default_delete<SimpleAudioEngine>;
    SimpleAudioEngine() = default;
    ~SimpleAudioEngine();

    /// The decoded sound of `path` (cached), or null; `fullPath` receives the looked-up path.
    std::shared_ptr<const DecodedAudio> load(const std::string& path, std::string& fullPath);
    /// Keeps the per-frame update on the current director's scheduler (a director may be replaced).
    void ensureClock();
    void update(float dt);
    /// Advances `voice` by `frames` source frames; marks it finished at the end unless it loops.
    static void advance(Voice& voice, double frames);
    void mixVoice(Voice& voice, float volume, float* out, int frames, int channels, int sampleRate);

    mutable std::mutex mutex_; ///< voices and positions, shared with the device's thread
    std::optional<Voice> music_;
    std::map<unsigned, Voice> effects_;
    std::map<std::string, std::shared_ptr<const DecodedAudio>> cache_;
    unsigned nextEffectId_ = 1;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    RefPtr<Scheduler> scheduler_;
    std::unique_ptr<AudioDevice> device_;
};

} // namespace engine
