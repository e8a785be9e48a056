#pragma once

#include "scenes/IAudioAdapter.h"

#include <string>

/// Holder of the process-wide audio adapter.
class SoundUtil {
public:
    /// An AndroidAudioAdapter created during the library's static initialisation (without calling the host) and
    /// never destroyed; never null.
    static IAudioAdapter* instance;
    static IAudioAdapter* getInstance() { return instance; }
};

/// The host's sound-finished report (both host classes' `playSoundFinish`): `excuteCallBack` with the key on
/// the adapter. The JNI entry points and the in-process host call it. Engine thread.
void playSoundFinish(const std::string& key);
/// The host's voice-listening result (`acceptedVoice`): `excuteListenCallBack` with the code. Engine thread.
void acceptedVoice(int code);

/// Offers the adapter to content scripts as the global table `SoundUtil`: `play(path, key)`,
/// `playLua(path, key, handler)`, `stop([key])`, `soundListenStartLua(mode, text, newMode, handler)`,
/// `soundListenStop()`, `setCurListenTips(path)` and `getbabynamepath()`. Handlers are ids from
/// `cc.registerHandler`; the adapter owns them once passed. Adds a module to every script engine from now on;
/// call once at start-up (engine thread).
void registerSoundUtilScriptBindings();
