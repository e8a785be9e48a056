#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// The system's calls to the host application, one function per host operation, each sent with the host's exact
/// (class, method, JNI signature) through the process-wide host bridge (`host/Bridge.h`). Instance operations go
/// to the object the class's accessor returns: "getInstance" on JavaUtil and SoundUtil, "help" on Pelorin.
///
/// When the host cannot answer (no bridge, missing class or method, an exception) a getter gives 0, false, an
/// empty text or an empty list and the bridge logs one line; no caller waits, answers to requests come later
/// through the entry points. Texts are UTF-8. Called from the engine thread.
///
/// A singleton that exists from library load and lives until the process ends; it holds no state and creating
/// it never calls the host.
class JavaUtil {
public:
    /// Set at load; never null.
    static JavaUtil* instantce;
    static JavaUtil* getInstance() { return instantce; }

    // "com/pelorin/main/util/JavaUtil", on the object of its "getInstance".
    int64_t getUserId();
    /// Server time in seconds since the epoch; 0 when unknown.
    int64_t getSvrtime();
    int getIsfirst();
    int getTrainId();
    int getMaxPubTimeGS();
    int getMaxPubTimeGW();
    int getMaxPubTimeTM();
    int getMaxPubTimeXG();
    int getMaxPubTimeXT();
    std::string getAndroidId();
    std::string getDeviceId();
    /// The user profile as a JSON text.
    std::string getAnalysisBaseData();
    std::string getZtoper();
    std::string getDownloadDirectory();
    std::string getTaskuniturlPath();
    std::string getChannelLineFilePath(int channelId);
    std::string getChannelTaskFilePath(int channelId);
    void sendRequestCommand(int code, const std::string& params, const std::string& key);
    void nativeReqCommand(const std::string& path, const std::string& params, const std::string& key);
    void startDownloadFile(const std::string& url, const std::string& name, const std::string& folder,
                           const std::string& path);
    void refreshUserCoinExp();
    void playMusic(const std::string& path);
    void statisticsEvent(const std::string& event);

    // "com/pelorin/main/Pelorin", on the object of its "help".
    void setAllReady();
    void startChangeTrain();
    void startSetting();
    void onKeyBackPressed();
    void stopCheckVoice();
    void prepareAmrStorage();
    void uploadAfterSuccessPlay();
    void startChannel(int channelId);
    /// 1 shows, 0 hides the host's loading animation.
    void showLoadingAnimation(int show);
    void setRankState(int channelId);
    void startBunchPlanting(int templateId, int taskItemId, int templatePos, int courseId, int lessonId, int complete,
                            const std::string& details);
    void startIntoStudy(int templateId, int taskItemId, int templatePos, int courseId, int lessonId, int complete,
                        const std::string& details);
    void startToWeb(int pageCode, const std::string& text);
    void startCheckVoice(int mode, const std::string& text, const std::string& tips);
    bool startRecord(int mode, const std::string& first, const std::string& second);
    bool stopRecord(bool flag);

    // "com/pelorin/main/Pelorin", static.
    /// The host's version name; nothing when the host has no such method (an empty answer is kept as empty).
    std::optional<std::string> versionName();
    void statisticsBaidu(const std::string& event, const std::string& label);
    std::vector<std::string> getPathDirs(const std::string& folder);

    // "com/pelorin/main/BaseApplication", static.
    std::string getSdcardPath();
    std::vector<std::string> getFileList(const std::string& folder);
    void changeFileName(const std::string& from, const std::string& to);

    // "com/pelorin/main/util/SoundUtil", on the object of its "getInstance"; positions and lengths as the host
    // measures them.
    void playSound(const std::string& path, const std::string& key);
    int getSoundDuration(const std::string& key);
    int getCurrentPosition(const std::string& key);
    bool setCurrentTime(const std::string& key, int position);
    float getVolume(const std::string& key);
    bool setVolume(const std::string& key, float volume);
    /// Stops every sound.
    void stop();
    void stop(const std::string& key);
    void pauseAll();
    void resumAll();
};
