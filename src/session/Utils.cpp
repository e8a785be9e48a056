#include "session/Utils.h"

#include "app/JavaUtil.h"
#include "app/SceneHooks.h"
#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "engine/files/UserDefault.h"
#include "session/pelStaticData.h"
#include "util/JsonRead.h"
#include "util/Md5.h"
#include "util/ScrambleHelpers.h"
#include "util/TextHelpers.h"

#include <algorithm>
#include <limits>
#include <utility>

// Created by the library's static initialisation, before the engine calls anything; lives for the process.
Utils* Utils::instance = new Utils();

namespace {

constexpr int64_t kSecondsPerDay = 86400;

engine::UserDefault* store() {
    return engine::UserDefault::getInstance();
}

int32_t storedInt(const char* key, int32_t defaultValue) {
    return store()->getIntegerForKey(key, defaultValue);
}

void storeInt(const char* key, int32_t value, bool flush) {
    store()->setIntegerForKey(key, value);
    if (flush) {
        store()->flush();
    }
}

void storeText(const std::string& key, const std::string& value) {
    store()->setStringForKey(key.c_str(), value);
    store()->flush();
}

int32_t minutesOfDay(const char* hourKey, const char* hourDefault, const char* minuteKey, const char* minuteDefault) {
    return __toInt(store()->getStringForKey(hourKey, hourDefault)) * 60 +
           __toInt(store()->getStringForKey(minuteKey, minuteDefault));
}

int32_t clampToInt32(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Content-module keys of the last publish time the user has seen.
const char kLastOpenXG[] = "KEY_FIRSTOPEN_XG";
const char kLastOpenGW[] = "KEY_FIRSTOPEN_GW";
const char kLastOpenXT[] = "KEY_FIRSTOPEN_XT";
const char kLastOpenGS[] = "KEY_FIRSTOPEN_GS";
const char kLastOpenTM[] = "KEY_FIRSTOPEN_TM";

std::string petKey(const char* prefix, const std::string& part, const char* suffix) {
    return prefix + part + suffix;
}

} // namespace

// --- time --------------------------------------------------------------------------------------------------------

int64_t Utils::getCurServerTime() const {
    return engine::WallClock::now();
}

std::tm Utils::getLocalTime() const {
    return engine::WallClock::localNow();
}

int32_t Utils::getCurTimeNum() const {
    const std::tm local = getLocalTime();
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

int64_t Utils::getTimeOfDayStart(int64_t t) const {
    const std::tm local = engine::WallClock::localTime(t);
    return t - (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

int32_t Utils::getTimeOffsetDay(int64_t a, int64_t b) const {
    return static_cast<int32_t>((getTimeOfDayStart(a) - getTimeOfDayStart(b)) / kSecondsPerDay);
}

bool Utils::isDayTime() const {
    const int hour = getLocalTime().tm_hour;
    return hour >= 7 && hour <= 18;
}

bool Utils::isSleepTime() const {
    const int32_t sleep = minutesOfDay(kSleepHour, "23", kSleepMinute, "0");
    const int32_t wake = minutesOfDay(kGetupHour, "6", kGetupMinute, "0");
    const std::tm local = getLocalTime();
    const int32_t now = local.tm_hour * 60 + local.tm_min;
    if (wake < sleep) {
        return now > sleep || now < wake; // the night crosses midnight
    }
    return sleep < now && now < wake;
}

void Utils::doSetRestTime() {
    restInterval = storedInt(kIntervalTime, 30);
}

void Utils::setReleaxMaxTime(int32_t seconds) {
    storeInt(kRelaxMaxTime, seconds, true);
}

int32_t Utils::getReleaxMaxTime() const {
    return storedInt(kRelaxMaxTime, 210);
}

void Utils::setLastRelaxTime(int32_t time) {
    storeInt(kLastRelaxTime, time, true);
}

int32_t Utils::getLastRelaxTime() const {
    return storedInt(kLastRelaxTime, 0);
}

bool Utils::isStillLastRelaxTime() const {
    const int64_t elapsed = getCurServerTime() - getLastRelaxTime();
    return elapsed >= 1 && elapsed < getReleaxMaxTime();
}

int32_t Utils::getLeftRelaxTime() const {
    return clampToInt32(getCurServerTime() - getLastRelaxTime());
}

// --- server values -----------------------------------------------------------------------------------------------

void Utils::initUtils() {
    serverTimeOffset = storedInt(kServerTimeDelta, 0);
}

void Utils::setValueZToperAndSvrtime(const std::string& tag, int64_t serverTime) {
    if (!tag.empty() && tag != store()->getStringForKey(kThemeForceInfo, "")) {
        const std::vector<std::string> pieces = splitComponents(tag, "_", true);
        if (pieces.size() >= 2) {
            setSelThemeName(pieces[0]);
            store()->setStringForKey(kThemeForceInfo, tag);
        }
    }
    const int64_t now = getCurServerTime();
    if (serverTime <= 0) {
        serverTime = now;
    }
    // A server answer in the wrong unit must not wrap around into a plausible-looking offset.
    serverTimeOffset = clampToInt32(serverTime - now);
    store()->setIntegerForKey(kServerTimeDelta, serverTimeOffset);
}

void Utils::setSelThemeName(const std::string& name) {
    if (!name.empty()) {
        store()->setStringForKey(kThemeName, name);
    }
}

std::string Utils::getSelThemeName() const {
    return store()->getStringForKey(kThemeName, "1");
}

// --- content modules ---------------------------------------------------------------------------------------------

void Utils::downloadMenuListEnd() {
    if (storedInt(kFirstDownMenu, 0) != 0) {
        return;
    }
    if (const int32_t p = getMaxPubTimeXG(); p > 0) {
        setLastOpenTimeXG(p);
    }
    if (const int32_t p = getMaxPubTimeGS(); p > 0) {
        setLastOpenTimeGS(p);
    }
    if (const int32_t p = getMaxPubTimeGW(); p > 0) {
        setLastOpenTimeGW(p);
    }
    if (getMaxPubTimeXT() > 0) {
        setLastOpenTimeXT(1);
    }
    if (const int32_t p = getMaxPubTimeTM(); p > 0) {
        setLastOpenTimeTM(p - 1);
    }
    storeInt(kFirstDownMenu, 1, false);
}

int32_t Utils::getLastOpenTimeXG() const {
    return storedInt(kLastOpenXG, 0);
}
int32_t Utils::getLastOpenTimeGW() const {
    return storedInt(kLastOpenGW, 0);
}
int32_t Utils::getLastOpenTimeXT() const {
    return storedInt(kLastOpenXT, 0);
}
int32_t Utils::getLastOpenTimeGS() const {
    return storedInt(kLastOpenGS, 0);
}
int32_t Utils::getLastOpenTimeTM() const {
    return storedInt(kLastOpenTM, 0);
}
void Utils::setLastOpenTimeXG(int32_t time) {
    storeInt(kLastOpenXG, time, true);
}
void Utils::setLastOpenTimeGW(int32_t time) {
    storeInt(kLastOpenGW, time, true);
}
void Utils::setLastOpenTimeXT(int32_t time) {
    storeInt(kLastOpenXT, time, true);
}
void Utils::setLastOpenTimeGS(int32_t time) {
    storeInt(kLastOpenGS, time, true);
}
void Utils::setLastOpenTimeTM(int32_t time) {
    storeInt(kLastOpenTM, time, true);
}

bool Utils::getWaitDownPlayBox() const {
    return getLastOpenTimeXG() < getMaxPubTimeXG();
}
bool Utils::getWaitDownGewu() const {
    return getLastOpenTimeGW() < getMaxPubTimeGW();
}
bool Utils::getWaitDownXueTang() const {
    return getLastOpenTimeXT() < getMaxPubTimeXT();
}
bool Utils::getWaitDownGushi() const {
    return getLastOpenTimeGS() < getMaxPubTimeGS();
}

// --- loading scene support ---------------------------------------------------------------------------------------

void Utils::setHadShowLoadingBgTimes(int32_t id, int32_t times) {
    storeText(kLoadingBgTimes, __toString(id) + "," + __toString(times));
}

int32_t Utils::getHadShowLoadingBgTimes(int32_t id) const {
    const std::vector<std::string> pieces = splitComponents(store()->getStringForKey(kLoadingBgTimes, ""), ",", true);
    if (pieces.size() >= 2 && pieces[0] == __toString(id)) {
        return __toInt(pieces[1]);
    }
    return -1;
}

bool Utils::getSimCardInfoHadUpload() const {
    return storedInt(kSimHadUpload, 0) == 1;
}

void Utils::setSimCardInfoHadUpload() {
    storeInt(kSimHadUpload, 1, false);
}

void Utils::showSettingViewAndSetName(const std::function<void()>&) {
    setAllReady();
}

// --- rewards and switches ----------------------------------------------------------------------------------------

int32_t Utils::getBeanNum() const {
    return storedInt(kBeanTotal, kDefaultBeans);
}

void Utils::setBeanNum(int32_t beans) {
    storeInt(kBeanTotal, beans, false);
}

bool Utils::addBean(int32_t beans) {
    const int32_t today = getLocalTime().tm_mday;
    if (storedInt(kBeanTodayDay, 0) != today) {
        storeInt(kBeanTodayDay, today, false);
        storeInt(kBeanTodayMax, 0, false);
    }
    const int32_t addedToday = storedInt(kBeanTodayMax, 0);
    if (addedToday > kDailyBeanCap) {
        return false;
    }
    addBeanNoLimit(beans);
    storeInt(kBeanTodayMax, clampToInt32(int64_t{addedToday} + beans), false);
    return true;
}

void Utils::addBeanNoLimit(int32_t beans) {
    setBeanNum(static_cast<int32_t>(std::min<int64_t>(int64_t{getBeanNum()} + beans, kMaxBeans)));
}

void Utils::decBean(int32_t beans) {
    const int32_t total = getBeanNum();
    setBeanNum(total < beans ? 0 : clampToInt32(int64_t{total} - beans));
}

bool Utils::isEnBtnOn() const {
    return storedInt(kEnBtnValue, -1) == 1;
}

void Utils::setEnBtnOn(bool on) {
    if (on) {
        storeInt(kEnBtnValue, 1, true);
    } else if (storedInt(kEnBtnValue, -1) != -1) {
        storeInt(kEnBtnValue, 0, true);
    }
}

// --- pet dress ---------------------------------------------------------------------------------------------------

void Utils::doSetPetBodyRgb(const std::string& rgb) {
    storeText(kPetRgb, rgb);
}

std::string Utils::doGetPetBodyRgb() const {
    return store()->getStringForKey(kPetRgb, "255,252,221");
}

void Utils::setPetBodyBone(const std::string& part, const std::string& bone) {
    storeText(petKey("PET_BODY_BONE", part, ""), bone);
}

std::string Utils::getPetBodyBone(const std::string& part) const {
    return store()->getStringForKey(petKey("PET_BODY_BONE", part, "").c_str(), "");
}

void Utils::doSetPetBodyIdx(const std::string& part, int32_t index) {
    storeInt(petKey("Pet", part, "Idx").c_str(), index, true);
}

int32_t Utils::doGetPetBodyIdx(const std::string& part) const {
    return storedInt(petKey("Pet", part, "Idx").c_str(), 0);
}

void Utils::doSetPetBodyDCount(const std::string& part, int32_t count) {
    storeInt(petKey("Pet", part, "DCount").c_str(), count, true);
}

int32_t Utils::doGetPetBodyDCount(const std::string& part) const {
    return storedInt(petKey("Pet", part, "DCount").c_str(), 0);
}

// --- course platform support -------------------------------------------------------------------------------------

void Utils::initCurChannelId(const std::string& json) {
    if (json.empty()) {
        initCurChannelId(0, 0);
        return;
    }
    rapidjson::Document doc;
    if (!parseJsonObject(doc, json)) {
        engine::logWarning("[app] channel entry is not a JSON object (%zu bytes); ids unchanged", json.size());
        return;
    }
    int32_t id = 0;
    if (readJsonInt(doc, "channelId", id)) {
        curChannelId = id;
    }
    if (readJsonInt(doc, "trainingId", id)) {
        curTrainingId = id;
    }
}

void Utils::initCurChannelId(int32_t channelId, int32_t trainingId) {
    curChannelId = channelId;
    curTrainingId = trainingId;
}

void Utils::transSignalToNative(int32_t code, const std::string& text) {
    ENGINE_ASSERT_ENGINE_THREAD();
    transSignalAtOnce(code, text);
    transSignalOnEngineThread(code, text);
}

void Utils::transSignalAtOnce(int32_t code, const std::string& text) {
    if (code == 1016) {
        initCurChannelId(text);
    } else if (code == 1017) {
        SceneHooks::enableChannelEntry();
    }
}

void Utils::transSignalOnEngineThread(int32_t code, const std::string& text) {
    ENGINE_ASSERT_ENGINE_THREAD();
    std::string payload = text;
    if (code >= 1007 && code <= 1011) {
        lastSignal = code;
    } else if (code == 1002) {
        payload = getUserInfo();
        pelStaticData::shareData()->setUserData(payload);
    }
    if (signalReceiver_) {
        // A copy: the receiver may install another one.
        const SignalReceiver receiver = signalReceiver_;
        receiver(code, payload);
    }
}

// --- host values -------------------------------------------------------------------------------------------------

std::string Utils::getPhoneEncode(const std::string& phone) const {
    const size_t kept = std::min<size_t>(phone.size(), 30);
    std::string text(phone.rbegin(), phone.rbegin() + static_cast<std::ptrdiff_t>(kept));
    text += getPhoneCodeSalt();
    std::string first = Md5::hex(text);
    std::swap(first[5], first[23]);
    return Md5::hex(first);
}

std::string Utils::getPhoneCodeSalt() const {
    const std::string salt = store()->getStringForKey(kPhoneCodeSalt, kDefaultPhoneCodeSalt);
    const bool printable = std::all_of(salt.begin(), salt.end(), [](char c) { return c > 0x20 && c < 0x7f; });
    if (salt.size() != kPhoneCodeSaltLength || !printable) {
        engine::logWarning("[app] stored %s is not %zu printable ASCII characters; the default salt is used",
                           kPhoneCodeSalt, kPhoneCodeSaltLength);
        return kDefaultPhoneCodeSalt;
    }
    return salt;
}

std::string Utils::getHostEntryScrambleKey() const {
    const std::string builtIn = getHostScrambleKey();
    const std::string key = store()->getStringForKey(kHostScrambleKey, builtIn);
    if (key.size() != kHostScrambleKeyLength) {
        engine::logWarning("[app] stored %s is not %zu bytes long; the built-in key is used", kHostScrambleKey,
                           kHostScrambleKeyLength);
        return builtIn;
    }
    return key;
}

// --- host wrappers -----------------------------------------------------------------------------------------------

namespace {

JavaUtil* hostApp() {
    return JavaUtil::getInstance();
}

} // namespace

int32_t Utils::getMaxPubTimeXG() const {
    return hostApp()->getMaxPubTimeXG();
}
int32_t Utils::getMaxPubTimeGW() const {
    return hostApp()->getMaxPubTimeGW();
}
int32_t Utils::getMaxPubTimeXT() const {
    return hostApp()->getMaxPubTimeXT();
}
int32_t Utils::getMaxPubTimeGS() const {
    return hostApp()->getMaxPubTimeGS();
}
int32_t Utils::getMaxPubTimeTM() const {
    return hostApp()->getMaxPubTimeTM();
}

void Utils::setAllReady() {
    hostApp()->setAllReady();
}

std::string Utils::getPELVersion() const {
    return hostApp()->versionName().value_or("6.6.1");
}

void Utils::PBenBtnTouchStat() {
    hostApp()->statisticsBaidu("enbtntouch", "touch");
}

std::string Utils::getUserInfo() const {
    return hostApp()->getAnalysisBaseData();
}

std::string Utils::getDownLoadFilePath() {
    if (downloadDir.empty()) {
        downloadDir = hostApp()->getDownloadDirectory();
    }
    return downloadDir;
}

std::string Utils::getCourseFilePath(int32_t channelId) const {
    return hostApp()->getChannelLineFilePath(channelId);
}

std::string Utils::getCourseTaskFilePath(int32_t channelId) const {
    return hostApp()->getChannelTaskFilePath(channelId);
}

std::string Utils::getTaskItemFilePath() const {
    return hostApp()->getTaskuniturlPath();
}

int32_t Utils::getCurTrainId() const {
    return hostApp()->getTrainId();
}

bool Utils::isJustRegistered() const {
    return hostApp()->getIsfirst() == 1;
}

void Utils::refreshUserCoinExp() const {
    hostApp()->refreshUserCoinExp();
}

void Utils::playEffect(const std::string& soundPath) const {
    hostApp()->playMusic(soundPath);
}

void Utils::statisticsEvent(const std::string& event) const {
    hostApp()->statisticsEvent(event);
}

void Utils::startBunchPlanting(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f,
                               const std::string& text) const {
    hostApp()->startBunchPlanting(a, b, c, d, e, f, text);
}

void Utils::startToWeb(const std::string& text, int32_t page) const {
    hostApp()->startToWeb(page, text);
}

void Utils::startDownLoadFile(const std::string& url, const std::string& name, const std::string& folder,
                              const std::string& path) const {
    hostApp()->startDownloadFile(url, name, folder.empty() ? std::string("menuinfo") : folder, path);
}

int64_t Utils::getCurUid() const {
    return hostApp()->getUserId();
}

std::string Utils::getCurUdid() const {
    return hostApp()->getAndroidId();
}

std::string Utils::getCurDeviceId() const {
    return hostApp()->getDeviceId();
}
