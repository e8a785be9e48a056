#pragma once

#include <functional>
#include <memory>

namespace engine {

/// An SDL2 audio output device: float samples, interleaved, pulled by SDL's audio thread.
class AudioDevice {
public:
    /// Fills `frames` frames of `channels` interleaved floats at `sampleRate` (the buffer arrives zeroed).
    /// Runs on SDL's audio thread.
    using Mix = std::function<void(float* out, int frames, int channels, int sampleRate)>;

    /// Opens the default output and starts pulling from `mix`; nothing (with one "[audio]" line) when SDL has no
    /// audio device. Engine thread.
    static std::unique_ptr<AudioDevice> open(Mix mix);
    /// Stops the audio thread, so `mix` is never called after this returns. Engine thread.
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }

private:
    explicit AudioDevice(Mix mix) : mix_(std::move(mix)) {}
    static void pull(void* self, unsigned char* stream, int bytes);

    Mix mix_;
    unsigned device_ = 0;
    int sampleRate_ = 0;
    int channels_ = 0;
};

} // namespace engine
