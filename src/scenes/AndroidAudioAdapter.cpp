/*
 * Forwards sound, recording and listening requests to the host through `JavaUtil` and carries the
 * host's reports back to engine objects or script handlers. A play call with a listener goes
 * through `prepareRegistration`, which stops the key, starts the sound and picks a free table
 * entry for the caller to fill. When the host reports an end, `excuteCallBack` looks the key up in
 * that table; the entry stays until the key is stopped. Listening bypasses the table: one native
 * listener and one script handler are held in members, and `excuteListenCallBack` passes result
 * codes to them. Script handlers given to this class are owned by it, so each path that drops one
 * also removes it from the script engine.
 */
#include "scenes/AndroidAudioAdapter.h"

#include "app/JavaUtil.h"
#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/base/RefString.h"
#include "engine/files/FileUtils.h"
#include "engine/files/UserDefault.h"
#include "engine/script/ScriptEngine.h"
#include "resources/ArmatureDataDeal.h"

#include <type_traits>
#include <utility>

namespace {

constexpr const char* kDefaultBabyNamePath = "allaudios/13/baobao.mp3";

// Tolerates a missing script engine silently, because then there is no handler left to remove.
void removeScriptHandler(int handler) {
    if (engine::ScriptEngine* scripts = engine::ScriptEngine::getExistingInstance()) {
        scripts->removeScriptHandler(handler);
    }
}

// A handler id comes from the script engine, so without one there is nothing to call.
template <typename Argument> void callScript(int handler, const Argument& argument) {
    engine::ScriptEngine* scripts = engine::ScriptEngine::getExistingInstance();
    if (!scripts) {
        engine::logWarning("[sound] script handler %d without a script engine", handler);
        return;
    }
    // The stack is cleaned before the push and again after the call, so nothing from another call
    // mixes with this argument or is left behind.
    scripts->clean();
    // Listening codes go to the script as numbers and sound keys as strings; the branch is chosen
    // at compile time.
    if constexpr (std::is_same_v<Argument, int>) {
        scripts->pushInt(argument);
    } else {
        scripts->pushString(argument);
    }
    // The 1 is the argument count and must match the single value pushed above.
    scripts->executeFunctionByHandler(handler, 1);
    scripts->clean();
}

} // namespace

// Shared by all instances and written by each start. Until the first new-mode start it is false,
// so code 3 is held back.
bool AndroidAudioAdapter::isNewListener = false;

// --- playing ------------------------------------------------------------------------------------------------------

void AndroidAudioAdapter::play(const std::string& path, const std::string& key) {
    JavaUtil::getInstance()->playSound(path, key);
}

// The order matters: `stop(key)` first empties an older registration of the same key, so a replay
// replaces it and can reuse its slot even when all 256 were taken. The sound starts before the
// checks, which is why it plays even when null is returned. A returned entry already has its key
// and serial, but the caller must still store the callback.
SoundCallbackEntry* AndroidAudioAdapter::prepareRegistration(const std::string& path, const std::string& key,
                                                             bool hasListener) {
    ENGINE_ASSERT_ENGINE_THREAD();
    stop(key);
    play(path, key);
    if (!hasListener) {
        return nullptr;
    }
    if (key.empty()) {
        engine::logWarning("[sound] %s plays without a key; nobody will hear its end", path.c_str());
        return nullptr;
    }
    int pos = getFreePos();
    if (pos < 0) {
        engine::logWarning("[sound] all %d end callbacks are waiting; nobody will hear the end of %s",
                           kCallbackEntryCount, key.c_str());
        return nullptr;
    }
    SoundCallbackEntry& entry = callbackEntries[static_cast<size_t>(pos)];
    entry.key = key;
    // Each registration gets a new serial, so a reused slot can be told from its former content.
    // After 4294967295 the increment wraps to 0, and the second increment makes it 1.
    if (++lastSerial == 0) {
        ++lastSerial; // 0 marks a free entry
    }
    entry.serial = lastSerial;
    return &entry;
}

// The target alone decides whether an entry is taken. With a target but a null `onEnd` a slot is
// used, yet the dispatch calls nothing. `scriptHandler` needs no reset here because a free entry
// already holds 0.
void AndroidAudioAdapter::play(const std::string& path, const std::string& key, engine::SEL_CallFunc onEnd,
                               engine::Ref* target) {
    if (SoundCallbackEntry* entry = prepareRegistration(path, key, target != nullptr)) {
        entry->onEnd = onEnd;
        entry->onEndWithKey = nullptr;
        entry->target = target;
    }
}

void AndroidAudioAdapter::play(const std::string& path, const std::string& key, engine::SEL_CallFuncO onEndWithKey,
                               engine::Ref* target) {
    if (SoundCallbackEntry* entry = prepareRegistration(path, key, target != nullptr)) {
        entry->onEnd = nullptr;
        entry->onEndWithKey = onEndWithKey;
        entry->target = target;
    }
}

// Only the handler is stored; the native callbacks and the target are already null in a free
// entry. Whichever way this goes, the caller must not remove the handler itself.
void AndroidAudioAdapter::playLua(const std::string& path, const std::string& key, int scriptHandler) {
    SoundCallbackEntry* entry = prepareRegistration(path, key, scriptHandler != 0);
    if (entry) {
        entry->scriptHandler = scriptHandler;
    } else if (scriptHandler != 0) {
        removeScriptHandler(scriptHandler); // not stored: nobody would ever call or remove it
    }
}

// --- queries ------------------------------------------------------------------------------------------------------

int AndroidAudioAdapter::getDuration(const std::string& key) {
    return JavaUtil::getInstance()->getSoundDuration(key);
}

int AndroidAudioAdapter::getCurrentPosition(const std::string& key) {
    return JavaUtil::getInstance()->getCurrentPosition(key);
}

int AndroidAudioAdapter::getCurrentTime(const std::string& key) {
    return getCurrentPosition(key);
}

bool AndroidAudioAdapter::setCurrentTime(const std::string& key, int position) {
    return JavaUtil::getInstance()->setCurrentTime(key, position);
}

float AndroidAudioAdapter::getVolume(const std::string& key) {
    return JavaUtil::getInstance()->getVolume(key);
}

bool AndroidAudioAdapter::setVolume(const std::string& key, float volume) {
    return JavaUtil::getInstance()->setVolume(key, volume);
}

bool AndroidAudioAdapter::startRecord(int mode, const std::string& first, const std::string& second) {
    return JavaUtil::getInstance()->startRecord(mode, first, second);
}

bool AndroidAudioAdapter::stopRecord(bool flag) {
    return JavaUtil::getInstance()->stopRecord(flag);
}

// --- stopping and end reports -------------------------------------------------------------------------------------

void AndroidAudioAdapter::emptyEntry(SoundCallbackEntry& entry) {
    // Releases the retained target. The key and serial are cleared below, which returns the slot
    // to `getFreePos` and makes a running dispatch skip it.
    entry.target.reset();
    entry.key.clear();
    entry.onEnd = nullptr;
    entry.onEndWithKey = nullptr;
    entry.serial = 0;
    if (entry.scriptHandler != 0) {
        // The field is set to 0 before the removal call, so the same handler cannot be removed
        // twice through this entry.
        removeScriptHandler(std::exchange(entry.scriptHandler, 0));
    }
}

int AndroidAudioAdapter::getFreePos() const {
    for (int i = 0; i < kCallbackEntryCount; ++i) {
        // The key alone marks a slot as free, which is why registrations with an empty key are
        // refused earlier. The lowest free index wins: with slots 0, 1 and 3 taken, the result is
        // 2.
        if (callbackEntries[static_cast<size_t>(i)].key.empty()) {
            return i;
        }
    }
    return -1;
}

void AndroidAudioAdapter::clearCallbackMap(const std::string& key) {
    for (SoundCallbackEntry& entry : callbackEntries) {
        // Free slots have an empty key too, so without the first test an empty `key` would match
        // all of them.
        if (!entry.key.empty() && entry.key == key) {
            emptyEntry(entry);
        }
    }
}

void AndroidAudioAdapter::clearAllCallbackMap() {
    for (SoundCallbackEntry& entry : callbackEntries) {
        if (!entry.key.empty()) {
            emptyEntry(entry);
        }
    }
}

void AndroidAudioAdapter::stop() {
    // Callbacks are forgotten before the host is told to stop, so an end report caused by the stop
    // finds nobody to call.
    clearAllCallbackMap();
    JavaUtil::getInstance()->stop();
}

void AndroidAudioAdapter::stop(const std::string& key) {
    // Same order as in the full stop. An empty key clears no entry but is still passed to the
    // host.
    clearCallbackMap(key);
    JavaUtil::getInstance()->stop(key);
}

void AndroidAudioAdapter::excuteCallBack(const std::string& key) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (key.empty()) {
        return;
    }
    // Callbacks may stop, replace or add registrations: each entry that waited for the key when the report came
    // is called once, and only while it still holds that registration; its target stays alive during the call.
    std::array<uint32_t, kCallbackEntryCount> waiting{};
    // The first pass only notes serials and calls nothing. Suppose "a" waits in slot 3 with serial
    // 7, so `waiting[3]` is 7. If its callback registers "b" in slot 4 with serial 8, `waiting[4]`
    // is still 0 and the second pass skips it.
    for (size_t i = 0; i < callbackEntries.size(); ++i) {
        if (callbackEntries[i].key == key) {
            waiting[i] = callbackEntries[i].serial;
        }
    }
    for (size_t i = 0; i < callbackEntries.size(); ++i) {
        const SoundCallbackEntry& entry = callbackEntries[i];
        if (waiting[i] == 0 || entry.serial != waiting[i]) {
            continue;
        }
        // Everything needed is copied out first, because the callback may empty this very entry.
        // The local `RefPtr` keeps the target retained until the end of this iteration.
        engine::RefPtr<engine::Ref> target = entry.target;
        engine::SEL_CallFunc onEnd = entry.onEnd;
        engine::SEL_CallFuncO onEndWithKey = entry.onEndWithKey;
        int handler = entry.scriptHandler;
        // A registration fills just one of the three callback forms, so at most one of these
        // branches runs for an entry.
        if (target && onEnd) {
            (target.get()->*onEnd)();
        }
        if (target && onEndWithKey) {
            (target.get()->*onEndWithKey)(engine::RefString::create(key));
        }
        if (handler != 0) {
            callScript(handler, key);
        }
    }
}

// --- listening ----------------------------------------------------------------------------------------------------

void AndroidAudioAdapter::soundListen(SEL_ListenCallback callback, engine::Ref* target, int mode,
                                      const std::string& text) {
    // The listener is stored before the host starts, so that even an immediate result would reach
    // it. Assigning the target releases the previous one.
    listenTarget = target;
    listenCallback = callback;
    // The prompt is read at this moment, so `setCurListenTips` has to be called before the start;
    // a later change affects only the next one.
    JavaUtil::getInstance()->startCheckVoice(mode, text, curListenTips);
}

void AndroidAudioAdapter::soundListenStart(SEL_ListenCallback callback, engine::Ref* target, int mode,
                                           const std::string& text) {
    isNewListener = false;
    soundListen(callback, target, mode, text);
}

void AndroidAudioAdapter::soundListenStartNew(SEL_ListenCallback callback, engine::Ref* target, int mode,
                                              const std::string& text) {
    isNewListener = true;
    soundListen(callback, target, mode, text);
}

void AndroidAudioAdapter::soundListenStartLua(int mode, const std::string& text, bool newMode, int scriptHandler) {
    // The old handler is removed only if it differs from the new one. Restarting with 5 while 5 is
    // stored keeps it alive; starting with 8 removes 5.
    if (listenScriptHandler != 0 && listenScriptHandler != scriptHandler) {
        removeScriptHandler(listenScriptHandler);
    }
    listenScriptHandler = scriptHandler;
    if (newMode) {
        // The null callback and target drop any native listener, leaving the script handler as the
        // sole receiver.
        soundListenStartNew(nullptr, nullptr, mode, text);
    } else {
        soundListenStart(nullptr, nullptr, mode, text);
    }
}

void AndroidAudioAdapter::soundListenStop() {
    // Both listeners are dropped before the host is told to stop, so a result that still arrives
    // afterwards is delivered to nobody.
    listenTarget.reset();
    listenCallback = nullptr;
    if (listenScriptHandler != 0) {
        removeScriptHandler(std::exchange(listenScriptHandler, 0));
    }
    JavaUtil::getInstance()->stopCheckVoice();
}

void AndroidAudioAdapter::excuteListenCallBack(int code) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // After `soundListenStart`, code 3 ends here while 2 or 4 goes on; after
    // `soundListenStartNew`, 3 is delivered as well.
    if (!isNewListener && code == 3) {
        return;
    }
    // The listener may stop or replace itself from inside its callback.
    engine::RefPtr<engine::Ref> target = listenTarget;
    SEL_ListenCallback callback = listenCallback;
    int handler = listenScriptHandler;
    if (target && callback) {
        (target.get()->*callback)(code);
    }
    if (handler != 0) {
        callScript(handler, code);
    }
}

// --- the rest of the host's sound side ------------------------------------------------------------------------------

void AndroidAudioAdapter::clearAmrStorageState() {
    JavaUtil::getInstance()->prepareAmrStorage();
}

void AndroidAudioAdapter::uploadAfterSuccessPlay() {
    JavaUtil::getInstance()->uploadAfterSuccessPlay();
}

std::string AndroidAudioAdapter::getbabynamepath() {
    std::string name = engine::UserDefault::getInstance()->getStringForKey("nameMp3", "");
    // The stored text "null" counts as unset, just like a missing setting.
    if (name.empty() || name == "null") {
        return kDefaultBabyNamePath;
    }
    // The setting names a file inside the sandbox's "13/" folder; anything that climbs out of it is refused.
    if (!engine::FileUtils::isNameInsideFolder(name)) {
        engine::logWarning("[sound] ignoring name recording %s outside the sandbox folder", name.c_str());
        return kDefaultBabyNamePath;
    }
    ArmatureDataDeal* deal = ArmatureDataDeal::sharedDataDeal();
    // A stored name "my.mp3" becomes the sandbox path followed by "13/my.mp3". If no such file
    // exists, the packaged default is returned, so callers get a non-empty path in every case.
    std::string path = deal->getSandboxPath() + "13/" + name;
    return deal->isFileExistExt(path) ? path : kDefaultBabyNamePath;
}

void AndroidAudioAdapter::pauseAllsound() {
    JavaUtil::getInstance()->pauseAll();
}

void AndroidAudioAdapter::resumeAllsound() {
    JavaUtil::getInstance()->resumAll();
}
