#pragma once

#include "engine/base/RefPtr.h"
#include "scenes/IAudioAdapter.h"

#include <array>
#include <cstdint>
#include <string>

/// One registration waiting for the end of a sound. Free when `key` is empty; a free entry holds nothing.
struct SoundCallbackEntry {
    std::string key;
    engine::SEL_CallFunc onEnd = nullptr;
    engine::SEL_CallFuncO onEndWithKey = nullptr;
    int scriptHandler = 0;
    engine::RefPtr<engine::Ref> target; ///< retained while in the entry
    /// Which registration the entry holds (0 when free), so a dispatch skips entries replaced by a callback.
    uint32_t serial = 0;
};

/// The system's audio adapter on the Android host: sounds and listening through the host's SoundUtil and
/// Pelorin classes (`JavaUtil`), end callbacks in a fixed table of 256 entries, scanned linearly.
///
/// When every entry is waiting, or the key is empty, a new registration is dropped with a log line (its target
/// is not retained, its script handler is removed); the sound still plays. Engine thread only.
class AndroidAudioAdapter : public IAudioAdapter {
public:
    static constexpr int kCallbackEntryCount = 256;

    AndroidAudioAdapter() = default;

    void play(const std::string& path, const std::string& key) override;
    void play(const std::string& path, const std::string& key, engine::SEL_CallFunc onEnd,
              engine::Ref* target) override;
    void play(const std::string& path, const std::string& key, engine::SEL_CallFuncO onEndWithKey,
              engine::Ref* target) override;
    void playLua(const std::string& path, const std::string& key, int scriptHandler) override;
    int getDuration(const std::string& key) override;
    int getCurrentPosition(const std::string& key) override;
    int getCurrentTime(const std::string& key) override;
    bool setCurrentTime(const std::string& key, int position) override;
    float getVolume(const std::string& key) override;
    bool setVolume(const std::string& key, float volume) override;
    bool startRecord(int mode, const std::string& first, const std::string& second) override;
    bool stopRecord(bool flag) override;
    void stop() override;
    void stop(const std::string& key) override;
    void excuteCallBack(const std::string& key) override;
    void clearAmrStorageState() override;
    void soundListenStart(SEL_ListenCallback callback, engine::Ref* target, int mode, const std::string& text) override;
    void soundListenStartNew(SEL_ListenCallback callback, engine::Ref* target, int mode,
                             const std::string& text) override;
    void soundListenStartLua(int mode, const std::string& text, bool newMode, int scriptHandler) override;
    void soundListenStop() override;
    void uploadAfterSuccessPlay() override;
    void excuteListenCallBack(int code) override;
    std::string getbabynamepath() override;
    void pauseAllsound() override;
    void resumeAllsound() override;

    /// Index of the first free entry, or -1.
    int getFreePos() const;
    /// Empties every entry waiting for `key`.
    void clearCallbackMap(const std::string& key);
    void clearAllCallbackMap();

    const std::array<SoundCallbackEntry, kCallbackEntryCount>& entries() const { return callbackEntries; }

    /// Listening mode of the last start: false after soundListenStart, true after soundListenStartNew.
    static bool isNewListener;

private:
    /// Steps 1-3 of playing with an end callback; the free entry to fill, or null when nobody is to be told.
    SoundCallbackEntry* prepareRegistration(const std::string& path, const std::string& key, bool hasListener);
    void soundListen(SEL_ListenCallback callback, engine::Ref* target, int mode, const std::string& text);
    static void emptyEntry(SoundCallbackEntry& entry);

    std::array<SoundCallbackEntry, kCallbackEntryCount> callbackEntries;
    SEL_ListenCallback listenCallback = nullptr;
    engine::RefPtr<engine::Ref> listenTarget;
    int listenScriptHandler = 0;
    uint32_t lastSerial = 0;
};
