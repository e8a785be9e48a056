/*
 * Holds the course platform's in-memory model: builds and drops the singleton, parses course
 * documents and server answers into keyed maps, and derives each line's current lesson from them.
 * Documents flow in dependency order, from the task item table to a channel's task templates to
 * its course line, and checkCourseData drives that order from files the host names. Task progress
 * arrives separately and waits in taskProgress until updateHadCompleteForAllLineCourseData merges
 * it into the lines. The parsers check a text before they replace what the model holds, so an
 * unreadable answer leaves the earlier data in place. A change of user swaps the play history
 * through setCurUserInfo.
 */
#include "course/LineData.h"

#include "app/JsonRead.h"
#include "app/SceneHooks.h"
#include "app/TextHelpers.h"
#include "app/Utils.h"
#include "app/pelStaticData.h"
#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "net/DownLoadUtil.h"

#include <algorithm>
#include <utility>

// Null while no model exists. The callbacks registered with SceneHooks and the request queue test
// it at call time instead of holding a pointer of their own.
LineData* LineData::instance_ = nullptr;

namespace {

constexpr PriorityLevel kPackageFetchPriority = 4;

std::string channelKey(int32_t channelId) {
    return __toString(channelId);
}

// Names a text for log lines. Without an origin from the caller, the result is for example "course
// line document of channel 12".
std::string originOr(const std::string& origin, const char* what, int32_t channelId) {
    if (!origin.empty()) {
        return origin;
    }
    return std::string(what) + " of channel " + __toString(channelId);
}

// Reads the whole platform record, changes one member and writes it back. Setting a fresh record
// instead would drop the other members, such as the packageDownloaded hook that
// setPackageAnswerSink installs.
void setUserInfoSink(std::function<void(const std::string&)> sink) {
    SceneHooks::CoursePlatform platform = SceneHooks::getCoursePlatform();
    platform.setCurUserInfo = std::move(sink);
    SceneHooks::setCoursePlatform(std::move(platform));
}

} // namespace

// --- singleton ------------------------------------------------------------------------------------------------

LineData* LineData::getInstance() {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (instance_ == nullptr) {
        // instance_ stays null until the constructor has returned, so nothing the constructor runs
        // may call getInstance: it would find null and start building a second model.
        instance_ = new LineData();
        // The dispatch may outlive this model; it reaches it only while it is registered.
        setUserInfoSink([](const std::string& json) {
            if (instance_ != nullptr) {
                instance_->setCurUserInfo(json);
            }
        });
        setPackageAnswerSink(true);
    }
    return instance_;
}

bool LineData::isInstanceNull() {
    return instance_ == nullptr;
}

void LineData::destoryLineData() {
    ENGINE_ASSERT_ENGINE_THREAD();
    // The pointer is emptied before anything is torn down, so a callback that fires during the
    // teardown finds no model. A second call finds null and skips this block.
    if (LineData* data = std::exchange(instance_, nullptr)) {
        setUserInfoSink(nullptr);
        setPackageAnswerSink(false);
        data->release();
    }
    // Runs even when no model exists, because the queue is a singleton of its own that may have
    // been made without one.
    DownLoadUtil::destoryInstance();
}

// resetData has to come first: it empties collections, so running it after loadDataInfo would wipe
// what the store had just brought in.
LineData::LineData() {
    resetData();
    pelStaticData::shareData()->setUserData(Utils::GetInstance()->getUserInfo());
    loadDataInfo();
    ansyicFile();
    getLotteryLocalData();
}

// Parsed documents such as channelTasks, taskItems and courseDetailsText are kept. After a reset
// checkCourseData finds lineChannels empty and, with items and templates still present, has to
// read only the line document again.
void LineData::resetData() {
    channelEntryEnabled = true;
    firstEntry = true;
    redFlagPending = true;
    lessonStarting = false;
    waitGotoChannel = false;
    waitToLive = false;
    clickChannel = false;
    pendingChannelId = 0;
    preLoginTime = 0;
    curUserId = 0;
    banZhurenMsgCount = 0;
    channelListText.clear();
    requestRunTimes.clear();
    hadPlayText.clear();
    hadPlayLists.clear();
    watchTimes.clear();
    lineChannels.clear();
    operators.clear();
    featuredOperators.clear();
    channelInfos.clear();
    taskProgressText.clear();
    DownLoadUtil::getInstance()->clearQueue();
}

// --- lookups --------------------------------------------------------------------------------------------------

std::string LineData::getLessonKey(int32_t channelId, int32_t courseId) {
    return __toString(channelId) + "_" + __toString(courseId);
}

// A score of 95 gives quotient 9 and level 10; 100 and 250 both give 11, as the quotient is capped
// at 10. Scores from -9 to 9 divide to 0 and give level 1, and lower ones reach the negative
// branch, which also gives 1.
int32_t LineData::getAwardLevel(int32_t score) {
    const int32_t quotient = score / 10;
    if (quotient < 0) {
        return 1;
    }
    return std::min(quotient, 10) + 1;
}

LineChannelItem LineData::getChannelCourse(int32_t channelId) const {
    auto it = lineChannels.find(channelKey(channelId));
    return it == lineChannels.end() ? LineChannelItem() : it->second;
}

std::string LineData::getChannelCourseString(int32_t channelId) const {
    auto it = channelCourseText.find(channelKey(channelId));
    return it == channelCourseText.end() ? std::string() : it->second;
}

std::string LineData::getHadPlayCourseString(int32_t channelId) const {
    auto it = hadPlayText.find(channelKey(channelId));
    return it == hadPlayText.end() ? std::string() : it->second;
}

// An empty result means the details are not stored yet; startCourse relies on this to decide
// whether to wait. handleAnswer stores only texts that parse as a JSON object, so a stored entry
// is not empty.
std::string LineData::getCourseDetails(int32_t channelId, int32_t courseId) const {
    auto it = courseDetailsText.find(getLessonKey(channelId, courseId));
    return it == courseDetailsText.end() ? std::string() : it->second;
}

// Only the presence of the mark counts; the server time stored with it is not looked at.
bool LineData::isRequestHadRun(const std::string& mark) const {
    return requestRunTimes.count(mark) != 0;
}

NewChannelInfo LineData::getChannelInfoById(int32_t channelId) const {
    return pelStaticData::shareData()->getChannelInfoById(channelId);
}

bool LineData::isDrawChannel() const {
    return pelStaticData::shareData()->getCurChannelInfo().type == 3;
}

void LineData::setWaitGotoChannel(bool) {
    waitGotoChannel = true;
}

bool LineData::isChannelEntryEnabled() const {
    return channelEntryEnabled || SceneHooks::isChannelEntryEnabled();
}

// --- course documents -----------------------------------------------------------------------------------------

int32_t LineData::ansyicLineData(int32_t channelId, const std::string& text, const std::string& origin) {
    const std::string key = channelKey(channelId);
    const std::string source = originOr(origin, "course line document", channelId);
    CourseLineDocument document;
    const int32_t code = readCourseLineDocument(text, source, document);
    // An unreadable document returns before anything is stored, so the line the channel had before
    // stays.
    if (code != CourseCode::kOk) {
        return code;
    }
    // The document must name the channel it was asked for. The empty line is stored under the
    // requested key but carries the other id, so an update filtered by channel id does not treat
    // it as the requested channel's line.
    if (document.channelId != channelId) {
        engine::logWarning("[course] %s: info.channel_id is %d, not %d; the line is left empty", source.c_str(),
                           document.channelId, channelId);
        LineChannelItem foreign;
        foreign.channelId = document.channelId;
        lineChannels[key] = std::move(foreign);
        channelCourseText[key].clear();
        updateTimes[key] = 0;
        return CourseCode::kLineForeign;
    }
    LineChannelItem line;
    line.channelId = channelId;
    line.title = std::move(document.title);
    line.subhead = std::move(document.subhead);
    // The raw text is kept only when the document has a course list. Otherwise the channel ends up
    // with no courses, an empty text and an update time of 0.
    std::string kept = document.hasCourseList ? text : std::string();
    if (kept.empty()) {
        updateTimes[key] = 0;
    } else {
        line.courses = std::move(document.courses);
    }
    // Templates are matched to lessons purely by position: the first template goes to the first
    // course. With 5 courses and 3 templates, courses 0 to 2 get theirs and the last two keep the
    // tasks the parser gave them. Templates stored after the line do not reach it, which is why
    // checkCourseData loads them first.
    auto tasks = channelTasks.find(key);
    if (tasks != channelTasks.end()) {
        const size_t count = std::min(line.courses.size(), tasks->second.size());
        for (size_t i = 0; i < count; ++i) {
            line.courses[i].tasks = tasks->second[i];
        }
    }
    // Taken before the move below, after which line.courses may no longer be read.
    const bool empty = line.courses.empty();
    lineChannels[key] = std::move(line);
    channelCourseText[key] = std::move(kept);
    return empty ? CourseCode::kLineEmpty : CourseCode::kOk;
}

// Takes taskItems as input, so the item table should be loaded beforehand. A document that reads
// well but yields no templates returns kOk and leaves the channel's earlier templates alone.
int32_t LineData::ansyicChannelTaskContent(int32_t channelId, const std::string& text, const std::string& origin) {
    std::optional<std::vector<TaskInfo>> templates;
    const int32_t code =
        readChannelTaskDocument(text, originOr(origin, "channel task document", channelId), taskItems, templates);
    if (code == CourseCode::kOk && templates) {
        channelTasks[channelKey(channelId)] = std::move(*templates);
    }
    return code;
}

int32_t LineData::ansyicTaskItemContent(const std::string& text, const std::string& origin) {
    return readTaskItemDocument(text, origin.empty() ? std::string("task item document") : origin, taskItems);
}

// The caller passes the code that stands for its own document, so one function can report a
// missing line, task or item file apart. An unnamed path, an absent file and a failed read all
// give that code, and `text` is then left untouched.
int32_t LineData::readHostDocument(const std::string& path, int32_t missingCode, std::string& text) const {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (path.empty()) {
        engine::logWarning("[course] the host names no file for a course document (code %d)", missingCode);
        return missingCode;
    }
    std::vector<uint8_t> data;
    if (!files->isFileExist(path) || !files->readWholeFile(path, data)) {
        engine::logWarning("[course] course document %s is missing (code %d)", path.c_str(), missingCode);
        return missingCode;
    }
    text.assign(data.begin(), data.end());
    return CourseCode::kOk;
}

// Returns at once when the current channel already has courses. A line that is empty or was
// another channel's does not count, so its document is read again on the next call. Each stage is
// skipped when its data is present, and the first failing stage ends the run with its code.
int32_t LineData::checkCourseData() {
    const int32_t channelId = pelStaticData::shareData()->getCurChannelInfo().channelId;
    const std::string key = channelKey(channelId);
    auto line = lineChannels.find(key);
    if (line != lineChannels.end() && !line->second.courses.empty()) {
        return CourseCode::kOk;
    }
    Utils* utils = Utils::GetInstance();
    std::string text;
    if (taskItems.empty()) {
        const std::string path = utils->getTaskItemFilePath();
        int32_t code = readHostDocument(path, CourseCode::kItemsMissing, text);
        if (code == CourseCode::kOk) {
            code = ansyicTaskItemContent(text, path);
        }
        if (code != CourseCode::kOk) {
            return code;
        }
    }
    if (channelTasks.count(key) == 0) {
        const std::string path = utils->getCourseTaskFilePath(channelId);
        int32_t code = readHostDocument(path, CourseCode::kTasksMissing, text);
        if (code == CourseCode::kOk) {
            code = ansyicChannelTaskContent(channelId, text, path);
        }
        if (code != CourseCode::kOk) {
            return code;
        }
    }
    const std::string path = utils->getCourseFilePath(channelId);
    const int32_t code = readHostDocument(path, CourseCode::kLineMissing, text);
    if (code != CourseCode::kOk) {
        return code;
    }
    return ansyicLineData(channelId, text, path);
}

// --- server answers -------------------------------------------------------------------------------------------

bool LineData::ansyicChannelList(const std::string& text) {
    // The session state judges the list first; a refused text must not become channelListText and
    // replace the last good one.
    if (!pelStaticData::shareData()->setNewChannelData(text)) {
        return false;
    }
    channelListText = text;
    return true;
}

bool LineData::ansyicOperaterList(const std::string& text, bool fromServer) {
    // `fromServer` only chooses the name used for the source; both kinds of answer are read and
    // stored the same way.
    if (!readOperatorDocument(text, fromServer ? "operator answer" : "stored operator answer", operators,
                              featuredOperators)) {
        return false;
    }
    operatorText = text;
    return true;
}

bool LineData::ansyicOneChannelInfo(int32_t channelId, const std::string& text, bool fetchResources) {
    std::optional<NewChannelInfo> channel;
    if (!readOneChannelDocument(text, "one-channel answer of channel " + __toString(channelId), channel)) {
        return false;
    }
    // The raw text is filed under the id that was asked for, the parsed record under the id the
    // answer itself carries. An answer without a channel still keeps its text and returns true.
    channelInfoText[channelKey(channelId)] = text;
    if (channel) {
        channelInfos[channelKey(channel->channelId)] = *channel;
        if (fetchResources) {
            pelStaticData::shareData()->checkAndDownChannelSource(*channel, kPackageFetchPriority);
        }
    }
    return true;
}

bool LineData::ansyicTaskProgress(int32_t channelId, const std::string& text) {
    std::optional<std::vector<TaskHadCompleteInfo>> completions;
    if (!readTaskProgressDocument(text, "task progress of channel " + __toString(channelId), completions)) {
        return false;
    }
    const std::string key = channelKey(channelId);
    taskProgressText[key] = text;
    // Cleared for all channels, not just this one, because the map holds one channel at most. A
    // readable answer without completions therefore leaves it empty.
    taskProgress.clear();
    if (completions) {
        taskProgress[key] = std::move(*completions);
    }
    return true;
}

void LineData::ansyicBanzhurenInfo(const std::string& text) {
    rapidjson::Document doc;
    const rapidjson::Value* result = parseJsonObject(doc, text) ? jsonMember(doc, "result") : nullptr;
    if (result != nullptr) {
        // The previous count goes in as the target and stays when "ishighlight" cannot be read.
        readJsonInt(*result, "ishighlight", banZhurenMsgCount);
    } else {
        engine::logInfo("[course] head-teacher answer has no result (%zu bytes); count unchanged", text.size());
    }
    SceneHooks::sendCourseMsg("banzhuren");
}

void LineData::ansyicOperateStateData(const std::string& text) {
    rapidjson::Document doc;
    int32_t status = 0;
    if (!parseJsonObject(doc, text) || !readJsonInt(doc, "status", status)) {
        engine::logInfo("[course] operate-state answer has no integer status (%zu bytes); unchanged", text.size());
        return;
    }
    // Status 0 switches the state off, and any other integer switches it on.
    operateState = status != 0;
}

// --- derived values -------------------------------------------------------------------------------------------

void LineData::updateHadCompleteForAllLineCourseData(int32_t channelId, bool advance) {
    for (auto& [key, line] : lineChannels) {
        // A line is filtered by the id it carries, while its progress is looked up by the map key.
        if (channelId > 0 && line.channelId != channelId) {
            continue;
        }
        std::vector<LineCourseItem>& items = line.courses;
        const bool hasHead = !items.empty() && items.front().kind == LineCourseItem::kKindHead;

        auto progress = taskProgress.find(key);
        if (progress != taskProgress.end()) {
            for (const TaskHadCompleteInfo& done : progress->second) {
                // Rankings count lessons from 1; a head item in front already shifts them by one.
                const int64_t position = hasHead ? int64_t{done.ranking} : int64_t{done.ranking} - 1;
                // Ranking 3 means index 2 in a line without a head and index 3 in one with it. A
                // ranking outside the line is skipped. The 64-bit type keeps the subtraction from
                // overflowing at the smallest 32-bit ranking.
                if (position < 0 || position >= static_cast<int64_t>(items.size())) {
                    continue;
                }
                std::vector<TaskHadCompleteInfo>& completed = items[static_cast<size_t>(position)].tasks.completed;
                const bool known = std::any_of(completed.begin(), completed.end(), [&](const TaskHadCompleteInfo& c) {
                    return c.taskId == done.taskId;
                });
                if (!known) {
                    completed.push_back(done);
                }
            }
        }

        // Old marks go first, so that each line ends with at most one current lesson.
        for (LineCourseItem& item : items) {
            item.isCurrent = false;
        }
        const size_t n = items.size();
        bool marked = false;
        // Looks for the first unfinished lesson. Take lessons 301, 302 and 303 with 301 just
        // finished and held in curCourse: without `advance` the mark goes back to 301, with it to
        // 302. When the unfinished lesson is the last item of the line, the mark goes to it in
        // either case.
        for (size_t i = 0; i < n; ++i) {
            if (items[i].kind != LineCourseItem::kKindLesson || items[i].tasks.isTaskComplete()) {
                continue;
            }
            size_t current = i;
            // The lesson just finished stays in focus until the rewards move the line on.
            if (!advance && i != 0 && i + 1 != n && items[i].courseId != curCourse.courseId &&
                items[i - 1].tasks.isTaskComplete() && items[i - 1].courseId == curCourse.courseId) {
                current = i - 1;
            }
            items[current].isCurrent = true;
            marked = true;
            break;
        }
        // No unfinished lesson was found, so the mark falls on the last item, or on the one before
        // it when the last is not a lesson. A line holding nothing but a head gets no mark.
        if (!marked && n > 0) {
            if (items.back().kind == LineCourseItem::kKindLesson) {
                items.back().isCurrent = true;
            } else if (n > 1) {
                items[n - 2].isCurrent = true;
            }
        }

        // Inserted last because the insertion shifts every index by one, and the steps above count
        // with the value of hasHead taken before it.
        if (n > 0 && !hasHead) {
            LineCourseItem head;
            head.kind = LineCourseItem::kKindHead;
            items.insert(items.begin(), std::move(head));
        }
    }
}

void LineData::resetTodayFirstLogin() {
    const int64_t now = Utils::GetInstance()->getCurServerTime();
    // Clamped instead of cast directly, so a time beyond 32 bits becomes the nearest limit and
    // does not wrap to an unrelated value.
    preLoginTime = static_cast<int32_t>(std::clamp<int64_t>(now, INT32_MIN, INT32_MAX));
    saveUserDataInfo();
}

void LineData::setCurUserInfo(const std::string& json) {
    rapidjson::Document doc;
    int32_t uid = 0;
    if (!parseJsonObject(doc, json) || !readJsonInt(doc, "uid", uid)) {
        engine::logInfo("[course] user info without an integer uid (%zu bytes); the user store stays", json.size());
        return;
    }
    // The same user reported again must not reload the store, as that could put older saved data
    // over what the session has gathered.
    if (uid == curUserId) {
        return;
    }
    // Another user: the play history of the one before must not show for this one.
    hadPlayLists.clear();
    hadPlayText.clear();
    watchTimes.clear();
    taskProgressText.clear();
    preLoginTime = 0;
    curUserId = uid;
    // The clearing above has to come before this call: a missing or corrupted store changes
    // nothing, so the earlier user's entries would otherwise remain.
    loadUserStore(uid);
}
