/*
 * Connects a mixing callback to the default SDL output. Opening negotiates rate and channel count,
 * stores what SDL granted and only then starts playback. From there SDL's audio thread calls pull,
 * which hands each zeroed buffer to the callback until the device is destroyed.
 */
#include "engine/audio/AudioDevice.h"

#include "engine/base/Log.h"

#include <SDL.h>

#include <cstring>

namespace engine {

std::unique_ptr<AudioDevice> AudioDevice::open(Mix mix) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logWarning("[audio] no audio output (%s); sounds stay silent", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<AudioDevice> device(new AudioDevice(std::move(mix)));
    SDL_AudioSpec wanted{};
    // 1024 frames at 44100 Hz make each callback cover about 23 ms.
    wanted.freq = 44100;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = &AudioDevice::pull;
    // SDL keeps this raw pointer. The object lives on the heap, so returning the unique_ptr does
    // not move it.
    wanted.userdata = device.get();
    SDL_AudioSpec got{};
    // Only rate and channel count may differ from the request, so the callback gets floats
    // whatever the hardware uses.
    device->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got,
                                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device->device_ == 0) {
        logWarning("[audio] cannot open the audio output (%s); sounds stay silent", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    device->sampleRate_ = got.freq;
    device->channels_ = got.channels;
    logInfo("[audio] output open: %d Hz, %d channels", got.freq, got.channels);
    // SDL opens devices paused. Unpausing comes last because pull divides by channels_, which is 0
    // until set above.
    SDL_PauseAudioDevice(device->device_, 0);
    return device;
}

AudioDevice::~AudioDevice() {
    // Closing happens in the destructor body, while mix_ still exists for a callback in progress.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::pull(void* self, unsigned char* stream, int bytes) {
    auto* device = static_cast<AudioDevice*>(self);
    // The mixer adds to what is in the buffer, so it must start as silence.
    std::memset(stream, 0, static_cast<size_t>(bytes));
    // 8192 bytes are 2048 floats, or 1024 stereo frames.
    int frames = bytes / static_cast<int>(sizeof(float)) / device->channels_;
    device->mix_(reinterpret_cast<float*>(stream), frames, device->channels_, device->sampleRate_);
}

} // namespace engine
