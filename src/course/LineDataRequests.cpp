/*
 * Queues the course platform's requests and turns their answers into model changes, saved stores
 * and messages to the course scene. Request functions fill a DataInfo and pass it to
 * setRequestDataAndBegin, whose callback leads through downLoadCallBack to handleAnswer, which
 * dispatches on the record's key. Package downloads run by the app reach handleAnswer by a second
 * route, the hook that setPackageAnswerSink installs. waitToLive, waitGotoChannel and
 * pendingChannelId remember between request and answer what the user is waiting for, and the
 * matching answer clears them before or after it acts, in an order that matters.
 */
#include "course/LineData.h"

#include "app/JavaUtil.h"
#include "app/SceneHooks.h"
#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "session/Utils.h"
#include "session/pelStaticData.h"
#include "util/JsonRead.h"
#include "util/TextHelpers.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

// Request keys; the host answers under the same key and the callback dispatches on it.
constexpr const char* kKeyChannelList = "channellist";
constexpr const char* kKeyOperateState = "operatedata";
constexpr const char* kKeyOneChannel = "getonechannelinfo";
constexpr const char* kKeyTaskProgress = "taskprogress";
constexpr const char* kKeyCourseDetails = "courseTipInfo";
constexpr const char* kKeyBanzhuren = "banzhureninfo";
constexpr const char* kKeyLessonCover = "coverDownloadok";
constexpr const char* kKeyChannelCover = "downloadchannelcover";
constexpr const char* kKeyOperatorCover = "operatercover";
constexpr const char* kKeyPackage = "channeluisource";

constexpr PriorityLevel kEntryPriority = 11;

// One link for the whole program, made on first use. It does not belong to the model, so a scene's
// link survives destoryLineData and serves the next model.
LineData::SceneLink& sceneLink() {
    static LineData::SceneLink link;
    return link;
}

int32_t curChannelId() {
    return pelStaticData::shareData()->getCurChannelInfo().channelId;
}

// Server time narrowed to the 32 bits the time maps hold: 3000000000 becomes 2147483647 instead of
// wrapping to a negative number.
int32_t serverNow() {
    const int64_t now = Utils::GetInstance()->getCurServerTime();
    return static_cast<int32_t>(std::clamp<int64_t>(now, INT32_MIN, INT32_MAX));
}

bool isPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Plain char may be signed, and then the bytes of a UTF-8 name would be negative and count
        // as control bytes. The cast keeps 0xE4 at 228.
        const auto byte = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f;
    });
}

// The host or a server may decode the name before it writes the file, so every decoding must stay a plain name.
bool isSafeDownloadName(const std::string& name) {
    std::string form = name;
    // Each round checks the current form and decodes it once more, until decoding changes nothing.
    // "pic%20a.png" becomes "pic a.png", which then stays the same and is accepted. "a%252Fb.png"
    // becomes "a%2Fb.png" and then "a/b.png", which the third round refuses for its slash.
    for (int round = 0; round < 4; ++round) {
        if (!isPlainFileName(form)) {
            return false;
        }
        std::string next = percentDecoded(form);
        if (next == form) {
            return true;
        }
        form = std::move(next);
    }
    return false; // still decoding: nested beyond any honest name
}

} // namespace

// --- scene link -----------------------------------------------------------------------------------------------

void LineData::setSceneLink(SceneLink link) {
    sceneLink() = std::move(link);
}

void LineData::clearSceneLink(const void* owner) {
    if (sceneLink().owner == owner) {
        sceneLink() = SceneLink();
    }
}

// --- requests -------------------------------------------------------------------------------------------------

std::string LineData::getJsonString(const std::map<std::string, std::string>& params) {
    if (params.empty()) {
        return std::string();
    }
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& [key, value] : params) {
        // Lengths are passed explicitly, so a zero byte inside a key or value does not cut it
        // short.
        writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
        writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Every request of this model goes through here, and a callback already set in `info` is replaced.
// The callback captures nothing and looks up instance_ when the answer comes, so it cannot reach a
// deleted model.
void LineData::setRequestDataAndBegin(DataInfo info) {
    ENGINE_ASSERT_ENGINE_THREAD();
    engine::logInfo("[course] RequestDataAndBegin key=%s, type=%d", info.key.c_str(), info.type);
    // The queue may outlive this model by a callback; the answer then finds no model and is dropped.
    info.callback = [](const DataInfo& record, const std::string& text) {
        if (instance_ == nullptr) {
            engine::logInfo("[course] answer to %s arrived after the course data was dropped", record.key.c_str());
            return;
        }
        instance_->downLoadCallBack(record, text);
    };
    DownLoadUtil::getInstance()->setRequestDataAndBegin(info);
}

namespace {

// Builds a request addressed by a server path. The parameters travel as JSON text, empty when
// there are none, and channelId also goes into the record so that handleAnswer knows which channel
// the answer belongs to.
DataInfo pathRequest(const char* key, const char* path, PriorityLevel priority, int32_t channelId,
                     const std::map<std::string, std::string>& params) {
    DataInfo info;
    info.type = DataInfo::kTypePathRequest;
    info.key = key;
    info.path = path;
    info.priority = priority;
    info.channelId = channelId;
    info.params = LineData::getJsonString(params);
    return info;
}

// Builds a request addressed by a numeric command. It sets neither path nor priority, so both keep
// DataInfo's defaults.
DataInfo commandRequest(const std::string& key, int32_t code, int32_t channelId,
                        const std::map<std::string, std::string>& params) {
    DataInfo info;
    info.type = DataInfo::kTypeCommand;
    info.key = key;
    info.code = code;
    info.channelId = channelId;
    info.params = LineData::getJsonString(params);
    return info;
}

} // namespace

void LineData::requestChannelList() {
    setRequestDataAndBegin(pathRequest(kKeyChannelList, "channel/list", kEntryPriority, 0, {}));
}

void LineData::requestOperateState() {
    setRequestDataAndBegin(pathRequest(kKeyOperateState, "peltvapp/apprec", kDefaultPriorityLevel, 0, {}));
}

void LineData::requestOneChannelInfo(int32_t channelId, PriorityLevel priority) {
    setRequestDataAndBegin(
        pathRequest(kKeyOneChannel, "channel/oneinfo", priority, channelId, {{"channelId", __toString(channelId)}}));
}

void LineData::requestTaskProgress(int32_t channelId, int32_t templateId) {
    setRequestDataAndBegin(
        pathRequest(kKeyTaskProgress, "task/getusertaskinfo", kEntryPriority, channelId,
                    {{"channelId", __toString(channelId)}, {"tasktemplateid", __toString(templateId)}}));
}

bool LineData::requestCourseDetails(int32_t channelId, int32_t courseId) {
    if (courseDetailsText.count(getLessonKey(channelId, courseId)) != 0) {
        return false;
    }
    DataInfo info = commandRequest(kKeyCourseDetails, 2001, channelId,
                                   {{"channelId", __toString(channelId)}, {"courseId", __toString(courseId)}});
    // handleAnswer files the details under the record's channel and course ids. commandRequest
    // does not fill the course id, and without this line the answer would be stored under the
    // wrong lesson key.
    info.courseId = courseId;
    setRequestDataAndBegin(std::move(info));
    return true;
}

void LineData::requestCoinExp(const std::string& key) {
    // The channel id goes only into the record here; the request itself has no parameters.
    setRequestDataAndBegin(commandRequest(key, 2003, curChannelId(), {}));
}

void LineData::requestBanzhurenInfo() {
    const int32_t channelId = curChannelId();
    setRequestDataAndBegin(commandRequest(kKeyBanzhuren, 2007, channelId, {{"channelId", __toString(channelId)}}));
}

void LineData::startDownLoadFile(const std::string& url, const std::string& localPath, const std::string& key,
                                 PriorityLevel priority, int32_t channelId) {
    DataInfo info;
    info.type = DataInfo::kTypeDownloadFile;
    info.key = key;
    // For a download the path field carries the URL, which handleAnswer also names in its log line
    // when a picture fails.
    info.path = url;
    info.localPath = localPath;
    info.priority = priority;
    info.channelId = channelId;
    setRequestDataAndBegin(std::move(info));
}

// Three checks in turn: the name must stay plain however often it is decoded, the host must name a
// folder, and the resolved file must lie directly in that folder. Failing one of them gives an
// empty path, which downLoadCover takes as a refusal.
std::string LineData::getCoverLocalPath(const std::string& url) {
    const std::string name = getUrlLastAddress(url);
    if (!isSafeDownloadName(name)) {
        engine::logWarning("[course] picture URL %s names no file of the download folder; not downloaded", url.c_str());
        return std::string();
    }
    std::string folder = Utils::GetInstance()->getDownLoadFilePath();
    if (folder.empty()) {
        engine::logWarning("[course] the host names no download folder; picture %s not downloaded", url.c_str());
        return std::string();
    }
    if (folder.back() != '/') {
        folder.push_back('/'); // else the name would extend the folder's own name, beside it
    }
    const std::string path = folder + name;
    // A link of that name in the folder would lead the host's write elsewhere.
    namespace fs = std::filesystem;
    // With error codes the filesystem calls report trouble here instead of throwing; either error
    // refuses the path.
    std::error_code pathError;
    std::error_code folderError;
    // weakly_canonical resolves links in the part of the path that exists, so it also works for a
    // picture not yet downloaded. In folder "/data/dl", "a.png" resolves to parent "/data/dl" and
    // passes, while an "a.png" that links to "/other/x.png" has parent "/other" and fails.
    const fs::path resolved = fs::weakly_canonical(fs::path(path), pathError);
    // The folder is resolved too, so a download folder reached through a link still matches.
    // parent_path drops the trailing slash, which the parent of the resolved file does not have
    // either.
    const fs::path root = fs::weakly_canonical(fs::path(folder).parent_path(), folderError);
    if (pathError || folderError || resolved.parent_path() != root) {
        engine::logWarning("[course] picture file %s leads out of the download folder; %s not downloaded", path.c_str(),
                           url.c_str());
        return std::string();
    }
    return path;
}

// False means that no download was queued and thus no answer under `key` will follow; a caller
// must not wait for one.
bool LineData::downLoadCover(const std::string& url, const std::string& key, int32_t channelId) {
    if (!isPngImgUrl(url)) {
        engine::logDebug("[course] %s is no picture URL; %s not downloaded", url.c_str(), key.c_str());
        return false;
    }
    const std::string path = getCoverLocalPath(url);
    if (path.empty()) {
        return false;
    }
    if (engine::FileUtils::getInstance()->isFileExist(path)) {
        return false;
    }
    startDownLoadFile(url, path, key, kCoverPriority, channelId);
    return true;
}

// --- lesson start ---------------------------------------------------------------------------------------------

void LineData::startCourse(const LineCourseItem& lesson) {
    // Runs up to twice for one lesson. Without stored details it remembers the lesson, sets
    // waitToLive and returns; the details answer then calls it again with curCourse. It does not
    // send the details request itself, so that has to come from requestCourseDetails.
    ENGINE_ASSERT_ENGINE_THREAD();
    const LineCourseItem chosen = lesson; // `lesson` may be curCourse itself
    const std::string details = getCourseDetails(curChannelId(), chosen.courseId);
    engine::logInfo("[course] startcourse 6");
    // Set on both paths: the waiting path needs it to resume, and the next progress answer uses it
    // to keep the focus on this lesson.
    curCourse = chosen;
    JavaUtil* host = JavaUtil::getInstance();
    if (details.empty()) {
        // The details answer starts the lesson.
        waitToLive = true;
        host->showLoadingAnimation(1);
        return;
    }
    engine::logInfo("[course] startcourse 7");
    host->showLoadingAnimation(0);
    engine::logInfo("[course] startcourse 8");
    const TaskInfo& tasks = chosen.tasks;
    // The host gets the first task id, or 0 for a lesson without tasks, and a flag of 1 when the
    // lesson was already complete before this start.
    Utils::GetInstance()->startBunchPlanting(tasks.id, tasks.taskIds.empty() ? 0 : tasks.taskIds.front(),
                                             tasks.position, chosen.courseId, chosen.lessonId,
                                             tasks.isTaskComplete() ? 1 : 0, details);
}

// --- answers --------------------------------------------------------------------------------------------------

void LineData::setPackageAnswerSink(bool on) {
    // Changes one member of a copy and writes the copy back, so the setCurUserInfo hook in the
    // same record survives.
    SceneHooks::CoursePlatform platform = SceneHooks::getCoursePlatform();
    if (on) {
        platform.packageDownloaded = [](const DataInfo& record, const std::string& text) {
            if (instance_ != nullptr) {
                // Passes true because on this route the app has already dropped the record of a
                // failed package, and handleAnswer must not remove it again.
                instance_->handleAnswer(record, text, true);
            }
        };
    } else {
        platform.packageDownloaded = nullptr;
    }
    SceneHooks::setCoursePlatform(std::move(platform));
}

void LineData::downLoadCallBack(const DataInfo& record, const std::string& text) {
    handleAnswer(record, text, false);
}

void LineData::refreshLineAfterProgress(const DataInfo& record) {
    // curCourse.isCurrent was copied when the lesson was started. If the lesson was the line's
    // current one, `advance` is false and the focus stays on it; if an older lesson was replayed,
    // `advance` is true and the mark goes to the first unfinished lesson. The scene gets a message
    // only while a reward is pending.
    if (pelStaticData::shareData()->lessonRewardPending) {
        // The finished lesson keeps the focus until its rewards have been shown.
        updateHadPlayForAllLineCourseData(record.channelId, !curCourse.isCurrent);
        SceneHooks::sendCourseMsg(record.key);
    } else {
        updateHadPlayForAllLineCourseData(record.channelId, true);
    }
    saveUserDataInfo();
}

void LineData::handleAnswer(const DataInfo& record, const std::string& text, bool packageRecordDropped) {
    ENGINE_ASSERT_ENGINE_THREAD();
    const bool failed = text == DownLoadUtil::kErrorAnswer;
    const SceneLink link = sceneLink(); // a copy: the scene may replace its link from inside these calls
    const int shownTag = link.getCurShowLayerTag ? link.getCurShowLayerTag() : 0;
    // The transfer screen keeps its loading animation; with any other screen, or no scene, an
    // answer of any kind ends it.
    if (shownTag != kTransferLayerTag) {
        JavaUtil::getInstance()->showLoadingAnimation(0);
    }
    const std::string& key = record.key;

    if (key == kKeyChannelList) {
        // Only an accepted list is saved, but the scene is told either way, so it does not go on
        // waiting after a failure.
        if (ansyicChannelList(text)) {
            saveDataInfo();
        }
        SceneHooks::sendCourseMsg("updateChannel");
    } else if (key == kKeyOneChannel) {
        if (ansyicOneChannelInfo(record.channelId, text, true)) {
            saveDataInfo();
        }
        // 0 means no channel entry is waiting, so the scene just hears that the channel's data was
        // answered.
        if (pendingChannelId == 0) {
            SceneHooks::sendCourseMsg(kKeyOneChannel);
            return;
        }
        requestRunTimes["getOneChannel_" + __toString(record.channelId)] = serverNow();
        // With channel 12 pending, an answer for channel 15 is stored but sends no message, and
        // the wait for 12 goes on.
        if (pendingChannelId == record.channelId) {
            // The scene reads pendingChannelId while it handles the message; cleared after, so that the entry
            // it starts cannot wait for this answer again.
            SceneHooks::sendCourseMsg(clickChannel ? "gotoChannel_clickchannel" : "gotoChannel_noclick");
            pendingChannelId = 0;
            clickChannel = false;
        }
    } else if (key == kKeyTaskProgress) {
        const bool taken = ansyicTaskProgress(record.channelId, text);
        // Runs even when the answer was refused, so the line is marked again from the progress
        // already held. It must come before curCourse is reset below, because it reads that lesson
        // to decide the focus.
        refreshLineAfterProgress(record);
        // Only progress that arrived counts as fetched: a failed answer must not stop the next entry asking again.
        if (taken) {
            // The mark is the key followed directly by the channel id, "taskprogress12" for
            // channel 12. A caller of isRequestHadRun has to build it the same way.
            requestRunTimes[kKeyTaskProgress + __toString(record.channelId)] = serverNow();
        }
        curCourse = LineCourseItem();
        // The entry goes ahead after a failed answer too. The flag is cleared before the call, so
        // a new wait that the scene sets up from inside gotoChannel is not lost.
        if (waitGotoChannel) {
            waitGotoChannel = false;
            if (link.gotoChannel) {
                link.gotoChannel();
            }
        }
    } else if (key == kKeyCourseDetails) {
        rapidjson::Document doc;
        if (failed || !parseJsonObject(doc, text)) {
            // Kept, an unusable answer would stand for the details and the lesson would never start.
            engine::logWarning("[course] course details of %s are not a JSON object (%zu bytes); not kept",
                               getLessonKey(record.channelId, record.courseId).c_str(), text.size());
            SceneHooks::sendCourseMsg("get_course_info_error");
            return;
        }
        engine::logInfo("[course] hadplaycontent KEY_COURSE_TIP_INFO data back= %s", text.c_str());
        // Stored before startCourse runs, since that looks the details up again and would
        // otherwise go back to waiting.
        courseDetailsText[getLessonKey(record.channelId, record.courseId)] = text;
        // The flag is cleared first because startCourse may set it again. If lesson 305 is waited
        // for and the details of 304 arrive, startCourse finds nothing for 305 and resumes the
        // wait.
        if (waitToLive) {
            waitToLive = false;
            startCourse(curCourse);
        }
    } else if (key == kKeyLessonCover) {
        if (failed) {
            engine::logWarning("[course] lesson cover %s could not be downloaded", record.path.c_str());
            return;
        }
        SceneHooks::sendCourseMsg(kKeyLessonCover);
    } else if (key == kKeyChannelCover || key == kKeyOperatorCover) {
        if (failed) {
            engine::logWarning("[course] picture %s (%s) could not be downloaded", record.path.c_str(), key.c_str());
        }
        // Sent after a failure as well, unlike the lesson cover message above, which follows only
        // a finished download.
        SceneHooks::sendCourseMsg(key == kKeyChannelCover ? "update_channel_cover" : kKeyOperatorCover);
    } else if (key == kKeyPackage) {
        if (failed) {
            engine::logWarning("[course] package of channel %d could not be downloaded", record.channelId);
            // On the queue's own route the failed package is still on record, so it is removed
            // here, identified by its local path.
            if (!packageRecordDropped) {
                pelStaticData::shareData()->removeChannelInfo(record.localPath);
            }
        }
        // Only the package of the current channel ends the wait; one fetched for another channel
        // leaves it standing. A failed download lets the user in as well.
        if (waitGotoChannel && record.channelId == curChannelId()) {
            waitGotoChannel = false;
            if (link.gotoChannelById) {
                link.gotoChannelById(record.channelId);
            }
        }
    } else if (key == kKeyBanzhuren) {
        if (failed) {
            engine::logWarning("[course] head-teacher answer failed; count unchanged");
            return;
        }
        ansyicBanzhurenInfo(text);
    } else if (key == kKeyOperateState) {
        // A failed answer is not a JSON object, so the state keeps its value, and the scene still
        // gets its message.
        ansyicOperateStateData(text);
        // Keys without a branch of their own, such as "getcoinexp", change nothing in the model
        // and leave at most a log line when they fail.
        SceneHooks::sendCourseMsg("operate_result");
    } else if (failed) {
        engine::logInfo("[course] answer to %s failed; nothing depends on it", key.c_str());
    }
}
