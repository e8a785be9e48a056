#pragma once

#include "net/PriorityLevel.h"

#include <cstdint>
#include <optional>
#include <string>

namespace engine {
class Scheduler;
}

/// The host's entry points of com.pelorin.main.Pelorin as plain functions: the JNI exports
/// (Java_com_pelorin_main_Pelorin_<name>, PelorinJniShims.cpp) only convert their arguments and call these, and the
/// in-process host and tests call them directly. The sound entries live in scenes/SoundUtil.h. docs/host-protocol.md
/// lists every entry point.
///
/// A host text is a HostText: std::nullopt is the host's null. A null text makes an entry return without effect
/// (one log line) unless its comment says otherwise.
///
/// Threads: `setUrlCallBack`, `closeUserRegistered` and `transSignalToNative` may be called on any thread; their work
/// is queued onto the engine thread (the scheduler's perform-in-engine-thread queue, so it runs at the start of a
/// later frame) with whatever they hand over travelling in the task. Before the launch has installed the engine
/// scheduler they drop the call with a log line. Every other entry must be called on the engine thread (asserted in
/// debug builds).
namespace HostEntry {

using HostText = std::optional<std::string>;

/// What the launch installs for the host protocol (engine thread): the scheduler the three entries of other threads
/// queue onto (retained; a later call replaces it), the app's signal receiver (`dispatchSignal`) and the channel
/// package downloader (`downloadChannelPackage`).
void install(engine::Scheduler& engineScheduler);

// --- engine thread ---------------------------------------------------------------------------------------------
/// Sets the engine's animation interval to 1/60 s; the text is ignored (null included).
void replaceScenes(const HostText& ignored);
/// Stores the value as text under the key in the settings store and flushes it.
void setKeyValue(const HostText& key, const HostText& value);
/// Stores an integer under the key and flushes.
void setKeyValueInt(const HostText& key, int32_t value);
int32_t getBeamNumber();
void setBeamNumber(int32_t beans);
/// First install when the flag is not 0 (first login and its turn set, update cleared), an update when it is 0.
void setFirstInstall(int32_t flag);
/// Passed on to the loading scene when one exists; nothing otherwise.
void resetPeltoMainView(int32_t value);
void downloadMenuListEnd();
/// Reloads the rest interval; a positive host server time is applied with the host's theme tag.
void getUserInfoEnd();
/// The host's XOR scrambler with the configured 16-byte key (Utils::getHostEntryScrambleKey); null gives null.
HostText strSimpleEncrypt(const HostText& text);
HostText strSimpleDecrypt(const HostText& text);
bool isEnBtnOn();
/// Only 1 is on; anything else is off.
void setEnBtnOn(int32_t on);
void enBtnTouchStat();
/// Always false.
bool isDebugMode();
/// Always false.
bool isLiveNow();
/// 1000: the relax maximum in seconds from the decimal value, answering empty text; 1001: the phone code of the
/// value (Utils::getPhoneEncode); other codes, and a null or empty value: empty text, nothing changed.
std::string transValueToNative(int32_t code, const HostText& value);
/// The host's documents (JSON text), handed to the session state.
void setStartConfig(const HostText& json);
void setRecommendInfo(const HostText& json);
/// Raises signal 1002 (through the session state).
void setNewCourseInfo(const HostText& json);
void setNewChannelInfo(const HostText& json);

// --- any thread ------------------------------------------------------------------------------------------------
/// The answer to a host request, for the request queue (DownLoadUtil::msgBack on the engine thread). A null text
/// counts as empty; both null is refused.
void setUrlCallBack(const HostText& key, const HostText& answer);
/// The course scene (when it exists) gets "closeUserRegistered".
void closeUserRegistered();
/// A numbered signal: Utils::transSignalAtOnce on the calling thread, then Utils::transSignalOnEngineThread with
/// the text on the engine thread; 1013 also logs "updatetrain 111".
void transSignalToNative(int32_t code, const HostText& text);

// --- installed by `install` ------------------------------------------------------------------------------------
/// The app's signal receiver: what the signals do to the course platform and the scene flow, through SceneHooks
/// (1000 "watchBack", 1001 opens the course scene, 1002 user info then "updateUserInfo", 1005 reload 7, 1013
/// "updateTrainIcon", 1016 "gotoLineTrainingChannel"; other codes nothing). Engine thread.
void dispatchSignal(int32_t code, const std::string& text);
/// The app's channel package downloader: a file download (type 1) of `url` through the request queue, with the
/// id text as its local path. Its "error" answer drops the channel's package record (removeChannelInfo); every
/// answer then goes to the course data model (SceneHooks::passPackageAnswer). Engine thread.
void downloadChannelPackage(const std::string& url, const std::string& idText, const std::string& key,
                            PriorityLevel priority, int32_t channelId);

} // namespace HostEntry
