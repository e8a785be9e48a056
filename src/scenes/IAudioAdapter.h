#pragma once

#include "engine/base/Ref.h"

#include <string>

/// Member function of an engine object that receives a voice-listening result code.
using SEL_ListenCallback = void (engine::Ref::*)(int code);

/// The one object through which the system plays, stops and times sounds (the host plays them, the engine's
/// simple audio engine only plays background music), hears when a sound ends, and runs voice listening.
///
/// A sound is named twice when it starts: by its file path (what the host plays) and by its key (what the host
/// reports back when it ends). Keys and paths are UTF-8. Positions, durations and volumes are in the host's
/// units and passed through. When the host cannot be reached, operations do nothing and queries answer 0 or
/// false. Engine thread only (the host reports sound ends and listening results on the engine thread).
///
/// Reached through `SoundUtil::getInstance()`; the instance exists from library load and is never destroyed.
class IAudioAdapter : public engine::Ref {
public:
    ~IAudioAdapter() override = default;

    /// Starts the sound; nobody is told of its end.
    virtual void play(const std::string& path, const std::string& key) = 0;
    /// Stops every sound with `key` (and forgets who waited for it), starts the sound, and calls `onEnd` on
    /// `target` (retained until the key is stopped) each time the host reports the key's end. A null target plays
    /// the sound and registers nothing.
    virtual void play(const std::string& path, const std::string& key, engine::SEL_CallFunc onEnd,
                      engine::Ref* target) = 0;
    /// As above; `onEndWithKey` receives an autoreleased engine::RefString holding the key.
    virtual void play(const std::string& path, const std::string& key, engine::SEL_CallFuncO onEndWithKey,
                      engine::Ref* target) = 0;
    /// As above with a script handler (0: none) that receives the key as its one argument. The adapter owns the
    /// handler from now on and removes it from the script engine when the key is stopped.
    virtual void playLua(const std::string& path, const std::string& key, int scriptHandler) = 0;

    virtual int getDuration(const std::string& key) = 0;
    virtual int getCurrentPosition(const std::string& key) = 0;
    /// The same as getCurrentPosition.
    virtual int getCurrentTime(const std::string& key) = 0;
    virtual bool setCurrentTime(const std::string& key, int position) = 0;
    virtual float getVolume(const std::string& key) = 0;
    virtual bool setVolume(const std::string& key, float volume) = 0;
    /// The host's answer; the values are passed through unchanged.
    virtual bool startRecord(int mode, const std::string& first, const std::string& second) = 0;
    virtual bool stopRecord(bool flag) = 0;

    /// Forgets every waiting end callback (releasing targets, removing script handlers), then stops every sound.
    virtual void stop() = 0;
    /// Forgets the end callbacks waiting for `key`, then stops that sound.
    virtual void stop(const std::string& key) = 0;
    /// A sound ended: calls everyone waiting for `key`, in registration-slot order. Registrations stay, so a
    /// second report calls them again. Unknown keys are ignored.
    virtual void excuteCallBack(const std::string& key) = 0;
    virtual void clearAmrStorageState() = 0;

    /// Starts listening in the old mode (result code 3 is not delivered). `callback` on `target` (retained)
    /// receives every result until `soundListenStop`; a new start replaces the previous listener.
    virtual void soundListenStart(SEL_ListenCallback callback, engine::Ref* target, int mode,
                                  const std::string& text) = 0;
    /// The same in the new mode: every result code is delivered.
    virtual void soundListenStartNew(SEL_ListenCallback callback, engine::Ref* target, int mode,
                                     const std::string& text) = 0;
    /// Script form: `scriptHandler` (owned from now on) receives the result code; replaces the previous script
    /// listener and drops the native one.
    virtual void soundListenStartLua(int mode, const std::string& text, bool newMode, int scriptHandler) = 0;
    virtual void soundListenStop() = 0;
    virtual void uploadAfterSuccessPlay() = 0;
    /// A listening result from the host.
    virtual void excuteListenCallBack(int code) = 0;
    /// The recorded sound of the child's name in the sandbox, or the packaged default "allaudios/13/baobao.mp3".
    virtual std::string getbabynamepath() = 0;
    virtual void pauseAllsound() = 0;
    virtual void resumeAllsound() = 0;

    /// Plays `path` (looked up through the engine's file utilities) as background music at volume 0.5 unless
    /// that track is already the current one; `force` restarts it anyway.
    virtual void playBackgroundMusic(const std::string& path, bool loop, bool force);
    /// Stops the music only when `path` is the current track.
    virtual void stopBackgroundMusic(const std::string& path, bool release);
    /// Stops the music unless `path` is the current track (or cannot be found).
    virtual void stopBackgroundMusicWithout(const std::string& path, bool release);
    /// Stops the music.
    virtual void stopBackgroundMusic(bool release);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    /// The listening prompt sent to the host is the last "/" piece of `path` (spaces removed); empty for none.
    virtual void setCurListenTips(const std::string& path);

    /// Full path of the background track started last; empty when none.
    std::string curBgMusicPath;
    /// File-name part of the listening prompt.
    std::string curListenTips;

protected:
    IAudioAdapter() = default;
};
