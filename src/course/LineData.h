#pragma once

#include "app/NewChannelInfo.h"
#include "course/CourseAssetTables.h"
#include "course/CourseDocuments.h"
#include "course/HadPlayCourseItem.h"
#include "course/LineCourseItem.h"
#include "course/LotteryInfo.h"
#include "course/OperaterInfo.h"
#include "course/TaskInfo.h"
#include "course/posInfo.h"
#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"
#include "net/DownLoadUtil.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

/// The in-memory model of the course platform: channels and their course lines, task templates and progress,
/// the play history last stored, raw course details, the lottery and line layout tables and the flags the
/// course screens share. It parses the course documents, derives each line's current lesson and keeps two
/// scrambled JSON stores in the writable folder (the common "live_normal_all_info.data" and the per-user
/// "<uid>_live_user_info.data"), so the platform opens with the last known data before any answer arrives.
///
/// A reference-counted singleton made on first use; it lives until destoryLineData, which also destroys the
/// request queue. Every map is keyed by text: a channel key is the channel id in decimal, a lesson key
/// getLessonKey(channel, course). Lookups return copies and never create an entry. Engine thread only.
class LineData : public engine::Ref {
public:
    static constexpr const char* kCommonStoreName = "live_normal_all_info.data";
    static constexpr const char* kUserStoreName = "live_user_info.data";
    static constexpr const char* kLotteryFile = "vora/lottery.data";
    static constexpr const char* kLinePositionFile = "vora/linepos.cfg";

    /// Made on first use: resets the flags, copies the host's user data into the session state, loads the common
    /// store and reads the layout and lottery tables; registers setCurUserInfo with the app's signal dispatch.
    static LineData* getInstance();
    static bool isInstanceNull();
    /// Drops the singleton and the request queue, and unregisters from the signal dispatch.
    static void destoryLineData();

    /// "12_305" for channel 12, course 305.
    static std::string getLessonKey(int32_t channelId, int32_t courseId);
    /// 1 + score / 10 (towards zero), within 1 to 11.
    static int32_t getAwardLevel(int32_t score);

    // --- lookups ---------------------------------------------------------------------------------------------
    LineChannelItem getChannelCourse(int32_t channelId) const;
    std::string getChannelCourseString(int32_t channelId) const;
    std::string getHadPlayCourseString(int32_t channelId) const;
    std::string getCourseDetails(int32_t channelId, int32_t courseId) const;
    bool isRequestHadRun(const std::string& mark) const;
    /// The session state's record of the channel (a default one when it does not know it).
    NewChannelInfo getChannelInfoById(int32_t channelId) const;
    /// The session state's current channel is a drawing channel (type 3).
    bool isDrawChannel() const;
    int32_t getBanZhurenMsgCount() const { return banZhurenMsgCount; }
    void resetBanZhurenMsgCount() { banZhurenMsgCount = 0; }
    /// Always sets the flag, whatever `flag` says: the entry that asks waits.
    void setWaitGotoChannel(bool flag);
    void setWaitToLive(bool flag) { waitToLive = flag; }
    void setIsNewLineCourse(bool flag) { isNewLineCourse = flag; }
    bool getIsNewLineCourse() const { return isNewLineCourse; }
    /// Whether a channel tap is accepted: the model's flag, or the host's allowance (signal 1017, kept by the
    /// app's signal dispatch, which this model cannot clear).
    bool isChannelEntryEnabled() const;
    void setChannelEntryEnabled(bool enabled) { channelEntryEnabled = enabled; }

    // --- course documents (result codes in CourseCode) -------------------------------------------------------
    /// The course line of `channelId`: 1 read, 2 no courses, 3 unreadable, 9 the document is another channel's
    /// (the channel then holds an empty line carrying the other id). `origin` names the source in log lines.
    int32_t ansyicLineData(int32_t channelId, const std::string& text, const std::string& origin = std::string());
    /// The channel's task templates: 1, or 7 when the text is not JSON.
    int32_t ansyicChannelTaskContent(int32_t channelId, const std::string& text,
                                     const std::string& origin = std::string());
    /// The task item table: 1, or 8 when the text is not JSON.
    int32_t ansyicTaskItemContent(const std::string& text, const std::string& origin = std::string());
    /// Makes sure the session state's current channel has a line, reading the host's three course documents in
    /// dependency order: 1 ready; 2, 3 or 9 from the line; 4, 5, 6 for a missing line, task or item file; 7, 8 for
    /// unreadable task or item documents.
    int32_t checkCourseData();

    // --- server answers kept by the stores -------------------------------------------------------------------
    /// Hands the channel list to the session state; kept as channelListText when it accepts it.
    bool ansyicChannelList(const std::string& text);
    /// Replaces the operator lists from an operator answer; `fromServer` tells a fresh answer from a stored one.
    bool ansyicOperaterList(const std::string& text, bool fromServer);
    /// Keeps one channel's answer and its record; with `fetchResources` the channel's package is fetched.
    bool ansyicOneChannelInfo(int32_t channelId, const std::string& text, bool fetchResources);
    /// Keeps a task progress answer; taskProgress then holds that channel only.
    bool ansyicTaskProgress(int32_t channelId, const std::string& text);
    /// Head-teacher messages; the course scene hears "banzhuren" in every case.
    void ansyicBanzhurenInfo(const std::string& text);
    void ansyicOperateStateData(const std::string& text);

    // --- derived values --------------------------------------------------------------------------------------
    /// Merges task progress into the lines of `channelId` (every line when it is 0 or less), marks each line's
    /// current lesson and puts the head item in front of every non-empty line. Without `advance` a lesson the user
    /// just finished (curCourse) keeps the focus.
    void updateHadCompleteForAllLineCourseData(int32_t channelId, bool advance);
    void updateHadPlayForAllLineCourseData(int32_t channelId, bool advance) {
        updateHadCompleteForAllLineCourseData(channelId, advance);
    }
    /// preLoginTime becomes the server time; saves the user store.
    void resetTodayFirstLogin();
    /// The host's user JSON (signal 1002): when it names another user ("uid") than the one whose store is loaded,
    /// that user's store replaces the play history. A text without an integer "uid" changes nothing.
    void setCurUserInfo(const std::string& json);

    // --- stores ----------------------------------------------------------------------------------------------
    /// Writes the common store; false when the file could not be written (the model stays authoritative).
    bool saveDataInfo() const;
    /// Reads the common store; a missing, empty or corrupted file leaves the model as it was.
    void loadDataInfo();
    /// Reads the user store of the session state's user (the plain file when that user has none) and derives the
    /// lines; a missing, empty or corrupted file leaves the model as it was.
    void loadUserDataInfo();
    void checkAndInitAllCourseData() { loadUserDataInfo(); }
    bool saveUserDataInfo();
    /// The user store's path for `userId` (plain for 0 and below).
    static std::string userStorePath(int32_t userId);
    static std::string commonStorePath();
    void getLotteryLocalData();
    void ansyicFile();
    /// The flags and the per-user and answer collections back to a fresh start; empties the request queue.
    void resetData();

    // --- requests and answers ------------------------------------------------------------------------------
    /// What the course scene does for the answers; the scene fills it while it exists. Empty members do nothing.
    struct SceneLink {
        const void* owner = nullptr;       ///< the scene, so that one going late does not clear its successor's link
        std::function<void()> gotoChannel; ///< enter the current channel: the data waited for is in
        std::function<void(int32_t channelId)> gotoChannelById;
        std::function<int()> getCurShowLayerTag; ///< 100 transfer screen, 101 course line, 0 none
    };
    static constexpr int kTransferLayerTag = 100;
    /// Priority of the cover and picture downloads.
    static constexpr PriorityLevel kCoverPriority = 4;

    static void setSceneLink(SceneLink link);
    /// Empties the link only when `owner` still holds it.
    static void clearSceneLink(const void* owner);

    /// {"a":"1","b":"x"}: every value as a JSON string, members in key order; an empty map gives "".
    static std::string getJsonString(const std::map<std::string, std::string>& params);
    /// Logs "RequestDataAndBegin key=%s, type=%d", makes downLoadCallBack the record's callback and queues it.
    void setRequestDataAndBegin(DataInfo info);
    /// "channellist": path "channel/list", priority 11.
    void requestChannelList();
    /// "operatedata": path "peltvapp/apprec".
    void requestOperateState();
    /// "getonechannelinfo": path "channel/oneinfo" with "channelId".
    void requestOneChannelInfo(int32_t channelId, PriorityLevel priority);
    /// "taskprogress": path "task/getusertaskinfo" with "channelId" and "tasktemplateid", priority 11.
    void requestTaskProgress(int32_t channelId, int32_t templateId);
    /// "courseTipInfo": command 2001 with "channelId" and "courseId"; false (nothing sent) when the lesson's
    /// details are stored already.
    bool requestCourseDetails(int32_t channelId, int32_t courseId);
    /// Command 2003 under `key` ("getcoinexp" after a lesson); no parameters.
    void requestCoinExp(const std::string& key);
    /// "banzhureninfo": command 2007 with the current channel as "channelId".
    void requestBanzhurenInfo();
    /// A file download of `url` to `localPath` (the host writes the file).
    void startDownLoadFile(const std::string& url, const std::string& localPath, const std::string& key,
                           PriorityLevel priority, int32_t channelId);
    /// The file a cover URL is kept in: the host download folder followed by the URL's last path component. Empty
    /// (one log line naming the URL) when that component could name a file elsewhere: empty, "." or "..", a slash
    /// or backslash also once percent-decoded, control bytes, or a link leading out; or when the host names no
    /// download folder.
    static std::string getCoverLocalPath(const std::string& url);
    /// Downloads the PNG or JPG picture `url` names into getCoverLocalPath with priority kCoverPriority and `key`
    /// ("coverDownloadok", "downloadchannelcover"); false when it is there already, not a picture or refused.
    bool downLoadCover(const std::string& url, const std::string& key, int32_t channelId);
    /// Starts `lesson` of the current channel through the host ("startBunchPlanting") when its details are
    /// stored; otherwise sets waitToLive and shows the host's loading animation until the details answer arrives.
    void startCourse(const LineCourseItem& lesson);
    /// Every answer to the requests above: parses it into the model, saves the stores and sends the course scene
    /// the message of its key. `text` is exactly "error" when the host failed or never answered.
    void downLoadCallBack(const DataInfo& record, const std::string& text);

    // --- collections -----------------------------------------------------------------------------------------
    std::map<std::string, LineChannelItem> lineChannels;
    std::map<std::string, std::string> channelCourseText;
    std::map<std::string, std::vector<TaskInfo>> channelTasks;
    std::map<std::string, TaskItemInfo> taskItems;
    std::map<std::string, std::vector<TaskHadCompleteInfo>> taskProgress; ///< one channel at most
    std::map<std::string, std::string> taskProgressText;
    std::map<std::string, std::vector<HadPlayCourseItem>> hadPlayLists;
    std::map<std::string, std::string> hadPlayText;
    std::map<std::string, std::string> courseDetailsText; ///< by lesson key
    std::map<std::string, int32_t> studentCounts;         ///< by lesson key
    std::map<std::string, int32_t> watchTimes;            ///< by lesson key, seconds
    std::map<std::string, int32_t> updateTimes;           ///< seconds
    std::map<std::string, int32_t> requestRunTimes;       ///< request mark -> server time of its answer
    std::map<std::string, NewChannelInfo> channelInfos;
    std::map<std::string, std::string> channelInfoText;
    std::vector<OperaterInfo> operators;
    std::vector<OperaterInfo> featuredOperators;
    std::string operatorText;
    std::string channelListText;
    LotteryGroups lotteryGroups;
    std::vector<engine::Size> lineSizes;
    std::vector<posInfo> linePositions;
    std::map<std::string, std::vector<size_t>> linePositionIndex;

    // --- scalar state ----------------------------------------------------------------------------------------
    bool channelEntryEnabled = true;
    bool firstEntry = true;
    bool lessonStarting = false;
    bool redFlagPending = true;
    int32_t preLoginTime = 0; ///< seconds
    int32_t curUserId = 0;
    bool waitGotoChannel = false;
    bool isNewLineCourse = false;
    bool waitToLive = false;
    LineCourseItem curCourse;
    int32_t banZhurenMsgCount = 0;
    bool operateState = false;
    bool clickChannel = false;
    int32_t pendingChannelId = 0;

private:
    LineData();
    ~LineData() override = default;

    /// The session state's user id, as curUserId.
    int32_t takeCurUserId();
    /// The user store of `userId`, or the plain one when that user has none.
    void loadUserStore(int32_t userId);
    /// The user store's members, applied to the model.
    void applyUserStore(const rapidjson::Value& doc);
    /// Reads the course document the host names; empty `path` or no file gives `missingCode`.
    int32_t readHostDocument(const std::string& path, int32_t missingCode, std::string& text) const;
    /// downLoadCallBack's work; `packageRecordDropped` when the app has already dropped the package record of a
    /// failed "channeluisource" download.
    void handleAnswer(const DataInfo& record, const std::string& text, bool packageRecordDropped);
    void refreshLineAfterProgress(const DataInfo& record);
    /// Routes the app's package download answers here while the model exists; false stops that.
    static void setPackageAnswerSink(bool on);

    static LineData* instance_;
};
