/*
 * Receives the host's calls and passes them to the session state, the settings store, the
 * downloader and the scenes. Functions of the engine-thread group call their targets directly. The
 * any-thread group goes through `toEngineThread`, which drops a call until `install` has supplied
 * the scheduler. A signal is handled in two parts: `Utils` acts at once on the calling thread,
 * then again on the engine thread. `install` also gives `Utils` the `dispatchSignal` receiver,
 * which turns codes into scene messages, and gives the session state `downloadChannelPackage` for
 * its package requests.
 */
#include "app/HostEntryPoints.h"

#include "app/JavaUtil.h"
#include "app/SceneHooks.h"
#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/files/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "net/DownLoadUtil.h"
#include "scenes/KWLoadingScene.h"
#include "session/Utils.h"
#include "session/pelStaticData.h"
#include "util/ScrambleHelpers.h"
#include "util/TextHelpers.h"

#include <functional>
#include <mutex>
#include <utility>

namespace HostEntry {
namespace {

// The engine scheduler as the launch saw it. The host's threads cannot ask the director for it (the director is
// not safe to reach from them) and must not touch its reference count, so they use it only under the lock, which
// `install` also takes to replace it.
struct EngineQueue {
    std::mutex mutex;
    // Null until `install` runs, which is how `toEngineThread` recognises a call that comes too
    // early.
    engine::RefPtr<engine::Scheduler> scheduler;
};

// Leaked on purpose: a host thread may still call in while static objects are torn down at exit.
EngineQueue& engineQueue() {
    static auto* queue = new EngineQueue();
    return *queue;
}

// Runs `atOnce` on the calling thread, then queues onto the engine thread with `post`, both under the lock, so a
// call either does both or (before the launch) neither.
bool toEngineThread(const char* entry, const std::function<void()>& atOnce,
                    const std::function<void(engine::Scheduler&)>& post) {
    EngineQueue& queue = engineQueue();
    // Held while both callbacks run. The mutex is not recursive, so neither callback may call back
    // into `toEngineThread` or `install`.
    std::lock_guard<std::mutex> lock(queue.mutex);
    if (!queue.scheduler) {
        engine::logWarning("[app] %s called before the launch installed the engine queue; ignored", entry);
        return false;
    }
    // Callers with no immediate part pass null, and calling an empty `std::function` would throw.
    if (atOnce) {
        atOnce();
    }
    post(*queue.scheduler);
    return true;
}

// True means the caller must stop. Only a missing text is refused; an empty one is a value and
// passes.
bool refusedNull(const char* entry, const HostText& text, const char* what = "text") {
    if (text) {
        return false;
    }
    engine::logWarning("[app] %s with a null %s; ignored", entry, what);
    return true;
}

engine::UserDefault* store() {
    return engine::UserDefault::getInstance();
}

pelStaticData* session() {
    return pelStaticData::shareData();
}

} // namespace

// Takes the same lock as the host's calls, so it waits for one in progress to finish with the old
// scheduler. A later call replaces the scheduler and sets the same two handlers again.
void install(engine::Scheduler& engineScheduler) {
    ENGINE_ASSERT_ENGINE_THREAD();
    engine::RefPtr<engine::Scheduler> replaced;
    {
        EngineQueue& queue = engineQueue();
        std::lock_guard<std::mutex> lock(queue.mutex);
        replaced = std::exchange(queue.scheduler, engine::RefPtr<engine::Scheduler>(&engineScheduler));
    }
    // `replaced` is released here, on the engine thread and outside the lock.
    Utils::GetInstance()->setSignalReceiver(&dispatchSignal);
    pelStaticData::setChannelPackageDownloader(&downloadChannelPackage);
}

// --- engine thread ---------------------------------------------------------------------------------------------

void replaceScenes(const HostText&) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // The text is unused and no scene changes here; the call only sets the frame interval, to the
    // same value as the launch.
    engine::Director::getInstance()->setAnimationInterval(1.0f / 60.0f);
}

void setKeyValue(const HostText& key, const HostText& value) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // The second check is skipped when the first refuses, so a call with both null logs one line,
    // about the key.
    if (refusedNull("setKeyValue", key, "key") || refusedNull("setKeyValue", value, "value")) {
        return;
    }
    store()->setStringForKey(key->c_str(), *value);
    // Flushed on every call, so a change from the host does not wait for some later write.
    store()->flush();
}

void setKeyValueInt(const HostText& key, int32_t value) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (refusedNull("setKeyValueInt", key, "key")) {
        return;
    }
    store()->setIntegerForKey(key->c_str(), value);
    store()->flush();
}

int32_t getBeamNumber() {
    ENGINE_ASSERT_ENGINE_THREAD();
    return Utils::GetInstance()->getBeanNum();
}

void setBeamNumber(int32_t beans) {
    ENGINE_ASSERT_ENGINE_THREAD();
    Utils::GetInstance()->setBeanNum(beans);
}

void setFirstInstall(int32_t flag) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // The two arguments are always opposites: 1 gives true and false, 0 gives false and true. Any
    // non-zero flag counts as set.
    session()->setFirstLoginRet(flag != 0, flag == 0);
}

void resetPeltoMainView(int32_t value) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // With no loading scene the value is dropped, not kept for a later one.
    if (KWLoadingScene* loading = KWLoadingScene::curInstance()) {
        loading->resetPeltoMainView(value);
    }
}

void downloadMenuListEnd() {
    ENGINE_ASSERT_ENGINE_THREAD();
    Utils::GetInstance()->downloadMenuListEnd();
    Utils::GetInstance()->doSetRestTime();
}

void getUserInfoEnd() {
    ENGINE_ASSERT_ENGINE_THREAD();
    Utils* utils = Utils::GetInstance();
    utils->doSetRestTime();
    const int64_t serverTime = JavaUtil::getInstance()->getSvrtime();
    // Without a positive server time the stored pair keeps its old values; the rest time above is
    // set in either case.
    if (serverTime > 0) {
        utils->setValueZToperAndSvrtime(JavaUtil::getInstance()->getZtoper(), serverTime);
    }
}

HostText strSimpleEncrypt(const HostText& text) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (refusedNull("strSimpleEncrypt", text)) {
        // A null text gives a null answer, which the host can tell apart from the result for an
        // empty text.
        return std::nullopt;
    }
    // The leading `::` is needed: inside this namespace the plain name finds this one-argument
    // function and hides the global helper. `strSimpleDecrypt` takes its key from the same place,
    // so the two stay a pair.
    return ::strSimpleEncrypt(*text, Utils::GetInstance()->getHostEntryScrambleKey());
}

HostText strSimpleDecrypt(const HostText& text) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (refusedNull("strSimpleDecrypt", text)) {
        return std::nullopt;
    }
    return ::strSimpleDecrypt(*text, Utils::GetInstance()->getHostEntryScrambleKey());
}

bool isEnBtnOn() {
    ENGINE_ASSERT_ENGINE_THREAD();
    return Utils::GetInstance()->isEnBtnOn();
}

void setEnBtnOn(int32_t on) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // Exactly 1 turns the button on; any other number, such as 2 or -1, turns it off, unlike the
    // flag of `setFirstInstall`.
    Utils::GetInstance()->setEnBtnOn(on == 1);
}

void enBtnTouchStat() {
    ENGINE_ASSERT_ENGINE_THREAD();
    Utils::GetInstance()->PBenBtnTouchStat();
}

// A constant that reads no state, so it does without the engine-thread assertion of its
// neighbours.
bool isDebugMode() {
    return false;
}

bool isLiveNow() {
    return false;
}

std::string transValueToNative(int32_t code, const HostText& value) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // Null, empty text, an unknown code and code 1000 all answer with an empty string; only code
    // 1001 can return text.
    if (!value || value->empty()) {
        return std::string();
    }
    switch (code) {
    case 1000:
        Utils::GetInstance()->setReleaxMaxTime(__toInt(*value));
        return std::string();
    case 1001:
        return Utils::GetInstance()->getPhoneEncode(*value);
    default:
        return std::string();
    }
}

void setStartConfig(const HostText& json) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // An empty text still reaches the session state, which gets the JSON unparsed; the three
    // setters that follow work the same way.
    if (!refusedNull("setStartConfig", json)) {
        session()->setAppStartData(*json);
    }
}

void setRecommendInfo(const HostText& json) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!refusedNull("setRecommendInfo", json)) {
        session()->setRecomendData(*json);
    }
}

void setNewCourseInfo(const HostText& json) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!refusedNull("setNewCourseInfo", json)) {
        session()->setNewCourseData(*json);
    }
}

void setNewChannelInfo(const HostText& json) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!refusedNull("setNewChannelInfo", json)) {
        session()->setNewChannelData(*json);
    }
}

// --- any thread ------------------------------------------------------------------------------------------------

void setUrlCallBack(const HostText& key, const HostText& answer) {
    // One missing half is accepted and becomes empty text below; the call is dropped only when
    // both are missing.
    if (!key && !answer) {
        engine::logWarning("[app] setUrlCallBack with a null key and a null answer; ignored");
        return;
    }
    std::string keyText = key.value_or(std::string());
    std::string answerText = answer.value_or(std::string());
    // Capturing by reference and moving the texts out is sound because `toEngineThread` runs this
    // at most once, before it returns.
    toEngineThread("setUrlCallBack", nullptr, [&](engine::Scheduler& scheduler) {
        DownLoadUtil::postMsgBack(scheduler, std::move(keyText), std::move(answerText));
    });
}

void closeUserRegistered() {
    toEngineThread("closeUserRegistered", nullptr, [](engine::Scheduler& scheduler) {
        // Only queued here; the message is sent when the engine thread runs the function.
        scheduler.performFunctionInEngineThread([]() { SceneHooks::sendCourseMsg("closeUserRegistered"); });
    });
}

void transSignalToNative(int32_t code, const HostText& text) {
    if (refusedNull("transSignalToNative", text)) {
        return;
    }
    const std::string& value = *text;
    toEngineThread(
        "transSignalToNative",
        [&]() {
            if (code == 1013) {
                engine::logInfo("[app] updatetrain 111");
            }
            // Runs under the queue's lock, so signals from several host threads take this step one
            // at a time and are queued in the same order.
            Utils::GetInstance()->transSignalAtOnce(code, value);
        },
        [&](engine::Scheduler& scheduler) {
            // `code` and `value` are captured by copy, since the caller's text may be gone when
            // the engine thread gets to it.
            scheduler.performFunctionInEngineThread(
                [code, value]() { Utils::GetInstance()->transSignalOnEngineThread(code, value); });
        });
}

// --- installed by install --------------------------------------------------------------------------------------

void dispatchSignal(int32_t code, const std::string& text) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // Only code 1002 uses the text; the other cases act on the code alone.
    switch (code) {
    case 1000:
        SceneHooks::sendCourseMsg("watchBack");
        break;
    case 1001:
        SceneHooks::openCourseScene();
        break;
    case 1002:
        // Handed over before the message that announces it, so the new user info has been passed
        // on by the time the message goes out.
        SceneHooks::passCourseUserInfo(text);
        SceneHooks::sendCourseMsg("updateUserInfo");
        break;
    case 1005:
        SceneHooks::reloadCourseScene(7);
        break;
    case 1013:
        SceneHooks::sendCourseMsg("updateTrainIcon");
        break;
    case 1016:
        SceneHooks::sendCourseMsg("gotoLineTrainingChannel");
        break;
    default:
        break; // 1017 has done its part on the calling thread; the rest have no effect here
    }
}

void downloadChannelPackage(const std::string& url, const std::string& idText, const std::string& key,
                            PriorityLevel priority, int32_t channelId) {
    ENGINE_ASSERT_ENGINE_THREAD();
    DataInfo request;
    request.type = DataInfo::kTypeDownloadFile;
    request.path = url;
    // Carries the channel's id text, not a folder; the callback reads it back from the record to
    // remove the right channel.
    request.localPath = idText;
    request.key = key;
    request.priority = priority;
    request.channelId = channelId;
    request.callback = [](const DataInfo& record, const std::string& answer) {
        if (answer == DownLoadUtil::kErrorAnswer) {
            // Else the failed package would count as current and never be fetched again.
            pelStaticData::shareData()->removeChannelInfo(record.localPath);
        }
        // Failures are passed on too, after the channel's entry has been removed.
        SceneHooks::passPackageAnswer(record, answer);
    };
    DownLoadUtil::getInstance()->setRequestDataAndBegin(request);
}

} // namespace HostEntry
