#pragma once

#include "engine/base/Ref.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

/// The application's utility singleton: the system's preferences in the engine's settings store (every key below
/// reads as its default while unset), the time helpers and rules (server time, seconds of the day, day offsets,
/// rest and sleep), the bean counter, switches and pet-dress values kept for other modules, and thin wrappers over
/// host operations.
///
/// Created at library load and never destroyed; reached through GetInstance. Engine thread only, except
/// transSignalAtOnce and initCurChannelId with a text (see there). Times are whole seconds since the epoch from
/// engine::WallClock.
class Utils : public engine::Ref {
public:
    /// Receives the signals whose effects live in the course platform and the scene flow (the entry-point layer
    /// installs it): code, and the text that goes with it (for 1002 the host's user JSON).
    using SignalReceiver = std::function<void(int32_t code, const std::string& text)>;

    static Utils* instance;
    static Utils* GetInstance() { return instance; }

    // --- settings-store keys -------------------------------------------------------------------------------------
    static constexpr const char* kServerTimeDelta = "KEY_SERVER_TIME_DELTA";
    static constexpr const char* kThemeForceInfo = "KEY_THEME_FORCE_INFO";
    static constexpr const char* kThemeName = "KEY_THEME_NAME";
    static constexpr const char* kIntervalTime = "intervalTime";
    static constexpr const char* kRelaxMaxTime = "KEY_RELEAX_MAX_TIME";
    static constexpr const char* kLastRelaxTime = "KEY_LAST_RELAX_TIME";
    static constexpr const char* kSleepHour = "sleepHour";
    static constexpr const char* kSleepMinute = "sleepMinute";
    static constexpr const char* kGetupHour = "getupHour";
    static constexpr const char* kGetupMinute = "getupMinute";
    static constexpr const char* kFirstDownMenu = "KEY_FIRSTDOWN_MENU";
    static constexpr const char* kLoadingBgTimes = "KEY_LOADING_BG_TIMES";
    static constexpr const char* kSimHadUpload = "KEY_SIM_HAD_UPLOAD";
    static constexpr const char* kBeanTotal = "BEAN_TOTAL_NUM";
    static constexpr const char* kBeanTodayDay = "BEAN_TODAY_DAY";
    static constexpr const char* kBeanTodayMax = "BEAN_TODAY_MAX";
    static constexpr const char* kEnBtnValue = "ENBTN_VALUE";
    static constexpr const char* kPetRgb = "PetRgb";
    /// The salt of the phone code: 11 printable ASCII characters, the ones the server side expects.
    static constexpr const char* kPhoneCodeSalt = "KEY_PHONE_CODE_SALT";
    /// The key of the host's scramble entry points: 16 bytes.
    static constexpr const char* kHostScrambleKey = "KEY_HOST_SCRAMBLE_KEY";

    static constexpr const char* kDefaultPhoneCodeSalt = "Pel0rinSalt";
    static constexpr size_t kPhoneCodeSaltLength = 11;
    static constexpr size_t kHostScrambleKeyLength = 16;

    static constexpr int32_t kDefaultBeans = 50;
    static constexpr int32_t kMaxBeans = 99999;
    /// addBean refuses once more than this many beans were added today.
    static constexpr int32_t kDailyBeanCap = 29;

    // --- time ----------------------------------------------------------------------------------------------------
    /// The device clock; the server offset is not applied.
    int64_t getCurServerTime() const;
    std::tm getLocalTime() const;
    /// Seconds since local midnight.
    int32_t getCurTimeNum() const;
    /// `t` minus the local hours, minutes and seconds of `t`.
    int64_t getTimeOfDayStart(int64_t t) const;
    /// Whole days between the day starts of `a` and `b` (a after b is positive).
    int32_t getTimeOffsetDay(int64_t a, int64_t b) const;
    /// Local hour 7 to 18 inclusive.
    bool isDayTime() const;
    /// Between the stored bed time and wake-up time (the night may cross midnight); the boundary minutes are not.
    bool isSleepTime() const;
    /// Loads restInterval (minutes) from "intervalTime" (default 30).
    void doSetRestTime();
    void setReleaxMaxTime(int32_t seconds);
    int32_t getReleaxMaxTime() const;
    void setLastRelaxTime(int32_t time);
    int32_t getLastRelaxTime() const;
    /// 1 <= now - last relax start < relax maximum.
    bool isStillLastRelaxTime() const;
    /// Seconds since the last relax start.
    int32_t getLeftRelaxTime() const;

    // --- server values -------------------------------------------------------------------------------------------
    /// Launch: serverTimeOffset from the store.
    void initUtils();
    /// A theme tag "<theme>_<rest>" that differs from the stored one selects <theme> and is stored; the server time
    /// (the device clock when not positive) sets and stores serverTimeOffset.
    void setValueZToperAndSvrtime(const std::string& tag, int64_t serverTime);
    /// Empty names are ignored.
    void setSelThemeName(const std::string& name);
    std::string getSelThemeName() const;

    // --- content modules -----------------------------------------------------------------------------------------
    /// Once per install: marks the modules' current content as seen (XG, GS, GW) or new (XT, TM).
    void downloadMenuListEnd();
    int32_t getMaxPubTimeXG() const;
    int32_t getMaxPubTimeGW() const;
    int32_t getMaxPubTimeXT() const;
    int32_t getMaxPubTimeGS() const;
    int32_t getMaxPubTimeTM() const;
    int32_t getLastOpenTimeXG() const;
    int32_t getLastOpenTimeGW() const;
    int32_t getLastOpenTimeXT() const;
    int32_t getLastOpenTimeGS() const;
    int32_t getLastOpenTimeTM() const;
    void setLastOpenTimeXG(int32_t time);
    void setLastOpenTimeGW(int32_t time);
    void setLastOpenTimeXT(int32_t time);
    void setLastOpenTimeGS(int32_t time);
    void setLastOpenTimeTM(int32_t time);
    /// True when the module's last-open time is below its newest publish time.
    bool getWaitDownPlayBox() const;
    bool getWaitDownGewu() const;
    bool getWaitDownXueTang() const;
    bool getWaitDownGushi() const;

    // --- loading scene support -----------------------------------------------------------------------------------
    void setHadShowLoadingBgTimes(int32_t id, int32_t times);
    /// How often background `id` was shown, or -1 when the stored record is for another background or missing.
    int32_t getHadShowLoadingBgTimes(int32_t id) const;
    bool getSimCardInfoHadUpload() const;
    void setSimCardInfoHadUpload();
    std::string getXueTangFolder() const { return "57/"; }
    /// The summary lives on the host's side; nothing is kept here to clear.
    void clearLastSummary() {}
    void setAllReady();
    /// Tells the host the main view is ready; the callback is not used.
    void showSettingViewAndSetName(const std::function<void()>& unused);
    /// The host's version name, or "6.6.1" when the host does not answer.
    std::string getPELVersion() const;

    // --- rewards and switches ------------------------------------------------------------------------------------
    int32_t getBeanNum() const;
    void setBeanNum(int32_t beans);
    /// Adds up to the 99999 ceiling, at most while no more than 29 were added today; false when refused.
    bool addBean(int32_t beans);
    void addBeanNoLimit(int32_t beans);
    /// Never below 0.
    void decBean(int32_t beans);
    bool isEnBtnOn() const;
    /// On stores 1; off stores 0 unless the switch was never set (it stays -1).
    void setEnBtnOn(bool on);
    void PBenBtnTouchStat();

    // --- pet dress, keyed by body-part name ----------------------------------------------------------------------
    /// "r,g,b" (default "255,252,221").
    void doSetPetBodyRgb(const std::string& rgb);
    std::string doGetPetBodyRgb() const;
    void setPetBodyBone(const std::string& part, const std::string& bone);
    std::string getPetBodyBone(const std::string& part) const;
    void doSetPetBodyIdx(const std::string& part, int32_t index);
    int32_t doGetPetBodyIdx(const std::string& part) const;
    void doSetPetBodyDCount(const std::string& part, int32_t count);
    int32_t doGetPetBodyDCount(const std::string& part) const;

    // --- device answers ------------------------------------------------------------------------------------------
    bool getIsHd() const { return true; }
    bool getIsIpad() const { return false; }
    bool getIsIphoneX() const { return false; }
    bool isNativeZoomMax() const { return true; }
    bool isLiveNow() const { return false; }

    // --- course platform support ---------------------------------------------------------------------------------
    /// The host's user JSON.
    std::string getUserInfo() const;
    /// The host's download folder, asked once and cached (an empty answer is asked again next time).
    std::string getDownLoadFilePath();
    std::string getCourseFilePath(int32_t channelId) const;
    std::string getCourseTaskFilePath(int32_t channelId) const;
    std::string getTaskItemFilePath() const;
    int32_t getCurTrainId() const;
    bool isJustRegistered() const;
    void refreshUserCoinExp() const;
    void playEffect(const std::string& soundPath) const;
    void statisticsEvent(const std::string& event) const;
    void startBunchPlanting(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f,
                            const std::string& text) const;
    void startToWeb(const std::string& text, int32_t page) const;
    /// An empty folder becomes "menuinfo".
    void startDownLoadFile(const std::string& url, const std::string& name, const std::string& folder,
                           const std::string& path) const;
    /// From the JSON of signal 1016: integer "channelId" and "trainingId" where present; an empty text sets both
    /// to 0; a text that does not parse changes nothing. May run on any thread (writes two atomics only).
    void initCurChannelId(const std::string& json);
    void initCurChannelId(int32_t channelId, int32_t trainingId);
    void removeAllChannelId() { channelIds.clear(); }
    int64_t getCurUid() const;
    std::string getCurUdid() const;
    std::string getCurDeviceId() const;
    /// Raises a signal from inside the system, with the same effects as the host's: transSignalAtOnce, then
    /// transSignalOnEngineThread.
    void transSignalToNative(int32_t code, const std::string& text = "");
    /// The part of a signal that runs on the caller's thread: 1016 sets the current channel from the text, 1017
    /// allows channel entry (SceneHooks). Any thread.
    void transSignalAtOnce(int32_t code, const std::string& text);
    /// The rest, on the engine thread: 1007-1011 are recorded in lastSignal, 1002 refreshes the session's user
    /// profile from the host; every code then goes to the signal receiver (when one is installed) with the text,
    /// for 1002 the host's user JSON instead.
    void transSignalOnEngineThread(int32_t code, const std::string& text);
    /// The app installs its receiver at launch; an empty one drops the signals' scene effects.
    void setSignalReceiver(SignalReceiver receiver) { signalReceiver_ = std::move(receiver); }

    // --- host values -------------------------------------------------------------------------------------------
    /// The phone code the host asks for (entry point transValueToNative 1001): MD5 in hexadecimal of the text
    /// reversed (its last 30 bytes at most) followed by the salt; digits 5 and 23 of that swapped; MD5 in
    /// hexadecimal again. 32 lower-case hexadecimal digits.
    std::string getPhoneEncode(const std::string& phone) const;
    /// The stored salt, or kDefaultPhoneCodeSalt while unset or when the stored one is not 11 printable ASCII
    /// characters (logged).
    std::string getPhoneCodeSalt() const;
    /// The stored key of the host's scramble entry points, or the built-in one (getHostScrambleKey) while unset or
    /// when the stored one is not 16 bytes (logged).
    std::string getHostEntryScrambleKey() const;

    int32_t serverTimeOffset = 0; ///< server time minus device time, seconds
    int32_t restInterval = 0;     ///< minutes between rests
    std::atomic<int32_t> curChannelId{0};
    std::atomic<int32_t> curTrainingId{0};
    std::string downloadDir;
    std::vector<std::string> channelIds;
    int32_t lastSignal = 0; ///< last of 1007-1011 received

private:
    Utils() = default;

    SignalReceiver signalReceiver_;
};
