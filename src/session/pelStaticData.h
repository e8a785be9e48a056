#pragma once

#include "net/PriorityLevel.h"
#include "session/BabyInfo.h"
#include "session/NewChannelInfo.h"
#include "session/NewCourseInfo.h"
#include "session/PlayItem.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

/// The module a loading scene came from; the loading scene defines the values.
using _Mouduletype = int32_t;

/// The process-wide session state: navigation flags set by the launch and the loading scene, the user profile, the
/// course-platform channel list, the week schedule, the host's content lists, and the record of which channel
/// interface package each channel last downloaded ("channel_info.data" in the writable folder, the only part kept on
/// disk). Host documents arrive as JSON text; a document that is empty or does not parse leaves the state unchanged
/// (except the week schedule, see setNewCourseData), with a log line.
///
/// Engine thread only. Lives until destroyShareData (normally for the process).
class pelStaticData {
public:
    /// Starts a download of a channel's interface package: (url, channel id text, key, priority, channel id). The
    /// app installs its own at launch (HostEntry::downloadChannelPackage); without one nothing is downloaded nor
    /// recorded, with a log line.
    using ChannelPackageDownloader =
        std::function<void(const std::string& url, const std::string& idText, const std::string& key,
                           PriorityLevel priority, int32_t channelId)>;

    /// Created on first use; its creation reads the channel-package record file.
    static pelStaticData* shareData();
    static void destroyShareData();
    static void setChannelPackageDownloader(ChannelPackageDownloader downloader);

    // --- flags and values ----------------------------------------------------------------------------------------
    void setHomeRet(bool value) { homeRet = value; }
    bool getHomeRet() const { return homeRet; }
    void setHomeInTime(int32_t value) { homeInTime = value; }
    int32_t getHomeInTime() const { return homeInTime; }
    /// Seconds since the epoch.
    void setLastRestTime(int32_t value) { lastRestTime = value; }
    int32_t getLastRestTime() const { return lastRestTime; }
    void setNowModule(int32_t value) { nowModule = value; }
    int32_t getNowModule() const { return nowModule; }
    void setSettingTouch(bool value) { settingTouch = value; }
    bool getSettingTouch() const { return settingTouch; }
    void setOverHomeRet(bool value) { overHomeRet = value; }
    bool getOverHomeRet() const { return overHomeRet; }
    void changeFirstLoginRet(bool value) { firstLogin = value; }
    bool isFirstLogin() const { return firstLogin; }
    bool isUpdateFirstLogin() const { return updateFirstLogin; }
    void setFirstLoginTurn(bool value) { firstLoginTurn = value; }
    bool isFirstLoginTurn() const { return firstLoginTurn; }
    /// The host's first-install report: `first` sets firstLogin and firstLoginTurn, `update` updateFirstLogin.
    void setFirstLoginRet(bool first, bool update);
    void setPreMouduleType(_Mouduletype type) { preMouduleType = type; }

    // --- back-map bookkeeping ------------------------------------------------------------------------------------
    void setNeedBackMap(const std::string& name, int32_t value);
    void clearNeedBackMapInfo();
    bool isNeedBackMap() const { return needBackMap; }
    /// Whether a back-map name is stored; the argument is not used.
    bool gotoBackPreSource(int unused) const { return !backMapName.empty(); }
    /// Navigation to a source belongs to the loading scene; these two are kept for callers and do nothing.
    void gotoBackMapSource(int) {}
    void gotoSource(int, int, const std::string&, int) {}

    // --- lists: the members themselves, for reading and in-place change ------------------------------------------
    std::vector<PlayItem>& getSchoolData() { return schoolData; }
    std::vector<PlayItem>& getSongData() { return songData; }
    std::vector<PlayItem>& getAnimeData() { return animeData; }
    std::vector<PlayItem>& getRecomendData() { return recomendData; }
    std::vector<DayInfo>& getDayInfo() { return dayInfo; }
    std::vector<NewChannelInfo>& getNewChannelInfo() { return newChannelInfo; }
    std::vector<NewChannelInfo>& getNewChannelInfo1() { return newChannelInfo1; }
    std::vector<NewChannelInfo>& getNewChannelInfo2() { return newChannelInfo2; }
    NewChannelInfo& getCurChannelInfo() { return curChannelInfo; }
    BabyInfo& getUserData() { return userData; }

    // --- channels ------------------------------------------------------------------------------------------------
    /// A copy of the first channel with that id, or a default record when none matches.
    NewChannelInfo getChannelInfoById(int32_t channelId) const;
    void setCurChannelData(const NewChannelInfo& channel) { curChannelInfo = channel; }
    /// Starts the download of the channel's interface package when it is missing or a newer one is named. True when
    /// the channel can be shown now (package present and current, no package named, or packaged fallback pictures
    /// exist); false when the screen must wait for the download. Without a downloader nothing changes, and the
    /// answer is whether a downloaded or packaged folder can be shown.
    bool checkAndDownChannelSource(const NewChannelInfo& channel, PriorityLevel priority);
    /// True when no package is recorded for the channel, or the last path component of `url` sorts strictly after
    /// that of the recorded URL (byte order: newer packages are named to sort later).
    bool isDownLoadChannelSource(int32_t channelId, const std::string& url) const;
    /// Records an empty URL for the channel (a failed download) and saves the record file.
    void removeChannelInfo(const std::string& idText);
    /// Writes the record file atomically (old or new content survives a kill); false with a log line on failure.
    bool saveDataInfo() const;
    /// Reads the record file into channelUiSources; a missing, empty or corrupted file leaves the map unchanged
    /// (corruption is logged). The file itself is never changed by reading.
    void loadDataInfo();

    // --- host documents (JSON text) ------------------------------------------------------------------------------
    /// The user profile; fields missing or of another kind keep their values. Its "tm" sets the server time.
    void setUserData(const std::string& json);
    /// The channel list: all channels, and the first and second halves (an odd extra goes to the second). False
    /// when the text does not parse (lists unchanged) or has no "list" array (lists cleared). Saves the record file.
    bool setNewChannelData(const std::string& json);
    /// Parses channelDataText again.
    bool setNewChannelData();
    /// The week schedule, replacing courseList and dayInfo; an empty or unreadable text gives seven placeholder days
    /// from today. Raises signal 1002 either way.
    void setNewCourseData(const std::string& json);
    /// The start screen's content lists (school, song and anime lists).
    void setAppStartData(const std::string& json);
    /// The recommendation list.
    void setRecomendData(const std::string& json);

    static const char* const kRecordFileName; ///< "channel_info.data", in the writable folder

    bool isForeground = false;
    NewChannelInfo curChannelInfo;
    std::vector<PlayItem> schoolData;
    std::vector<PlayItem> songData;
    std::vector<PlayItem> animeData;
    std::vector<PlayItem> recomendData;
    std::vector<NewCourseInfo> courseList;
    std::vector<DayInfo> dayInfo; ///< one entry per day, in courseList order
    std::vector<NewChannelInfo> newChannelInfo;
    std::vector<NewChannelInfo> newChannelInfo1;
    std::vector<NewChannelInfo> newChannelInfo2;
    BabyInfo userData;
    bool homeRet = false;
    int32_t homeInTime = 0;
    int32_t lastRestTime = 0;
    int32_t nowModule = 0;
    bool settingTouch = false;
    bool overHomeRet = false;
    bool firstLogin = false;
    bool updateFirstLogin = false;
    bool firstLoginTurn = false;
    _Mouduletype preMouduleType = 0;
    bool needBackMap = false;
    std::string backMapName;
    int32_t backMapValue = 0;
    std::string channelDataText;
    /// Channel id in decimal -> URL of the interface package it last downloaded (empty after a failed download).
    std::map<std::string, std::string> channelUiSources;
    BabyInfo userDataBeforeLesson;
    bool lessonRewardPending = false;

private:
    pelStaticData();
    friend struct std::default_delete<pelStaticData>;
    ~pelStaticData() = default;

    std::string recordFilePath() const;
};
