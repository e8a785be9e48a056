/*
 * Turns the JSON texts of the app into the user profile, channel, week, start and recommendation
 * lists held by one shared object, and decides when a channel's resource package must be fetched.
 * Each setter parses the whole text before touching its lists; a text that is not a JSON object
 * changes nothing, except for the week, which then becomes seven placeholder days. The URL
 * recorded per channel id lives in a map that is loaded from an encoded file on construction and
 * written back whole by each save. The download check compares against that map, and a failed
 * download clears its entry.
 */
#include "session/pelStaticData.h"

#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "engine/files/FileUtils.h"
#include "session/Utils.h"
#include "util/JsonRead.h"
#include "util/ScrambleHelpers.h"
#include "util/TextHelpers.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace {

// Created by the first shareData and released by destroyShareData, after which pointers handed out
// earlier dangle.
std::unique_ptr<pelStaticData> sharedInstance;
// Kept outside the object, so it can be installed before the first shareData and survives
// destroyShareData.
pelStaticData::ChannelPackageDownloader packageDownloader;

const char kDefaultChildName[] = "宝宝";
const char kPlaceholderCover[] = "vora/coverVocation.png";
const char kUnreadableWeekTip[] = "请检查网络";
const char kPackageFallbackFolder[] = "vora/img/line/";
const char kPackageDownloadKey[] = "channeluisource";
const char kRecordListKey[] = "channel_ui_info";

// Pairs a JSON key with the member it fills, so reading one more plain field takes a table row and
// no new code.
template <typename Record> struct IntField {
    const char* key;
    int32_t Record::*member;
};
template <typename Record> struct TextField {
    const char* key;
    std::string Record::*member;
};

const IntField<BabyInfo> kBabyInts[] = {
    {"uid", &BabyInfo::uid},
    {"redflag", &BabyInfo::redflag},
    {"preMinute", &BabyInfo::preMinute},
    {"isFirst", &BabyInfo::isFirst},
    {"watchcnt", &BabyInfo::watchcnt},
    {"showfocus", &BabyInfo::showfocus},
    {"customer_num", &BabyInfo::customer_num},
    {"wiseCoin", &BabyInfo::wiseCoin},
    {"level", &BabyInfo::level},
    {"expPoint", &BabyInfo::expPoint},
    {"currentLevelPoint", &BabyInfo::currentLevelPoint},
    {"nextLevelPoint", &BabyInfo::nextLevelPoint},
};
const TextField<BabyInfo> kBabyTexts[] = {
    {"headpath", &BabyInfo::headpath},
    {"name", &BabyInfo::name},
    {"hhtip", &BabyInfo::hhtip},
    {"htitle", &BabyInfo::htitle},
    {"hvoice", &BabyInfo::hvoice},
    {"haction", &BabyInfo::haction},
    {"coursebg_def", &BabyInfo::coursebg_def},
    {"trainingname", &BabyInfo::trainingname},
};

const IntField<NewChannelInfo> kChannelInts[] = {
    {"channelId", &NewChannelInfo::channelId}, {"lessonId", &NewChannelInfo::lessonId},
    {"type", &NewChannelInfo::type},           {"play", &NewChannelInfo::play},
    {"release", &NewChannelInfo::release},     {"tasktemplateid", &NewChannelInfo::tasktemplateid},
};
const TextField<NewChannelInfo> kChannelTexts[] = {
    {"channel", &NewChannelInfo::channel},     {"cover", &NewChannelInfo::cover},
    {"desc", &NewChannelInfo::desc},           {"label", &NewChannelInfo::label},
    {"sourceUrl", &NewChannelInfo::sourceUrl}, {"redirecturl", &NewChannelInfo::redirecturl},
};

// The tables are taken by array reference, so their sizes are deduced and the loops always cover
// every row. Read results are ignored: a key that cannot be read does not stop the ones after it.
template <typename Record, size_t Ints, size_t Texts>
void readFields(const rapidjson::Value& object, Record& record, const IntField<Record> (&ints)[Ints],
                const TextField<Record> (&texts)[Texts]) {
    for (const auto& field : ints) {
        readJsonInt(object, field.key, record.*field.member);
    }
    for (const auto& field : texts) {
        readJsonString(object, field.key, record.*field.member);
    }
}

NewChannelInfo readChannel(const rapidjson::Value& object) {
    NewChannelInfo channel;
    readFields(object, channel, kChannelInts, kChannelTexts);
    // Season bounds are sent as 32-bit integers and widened with their sign.
    int32_t seasonTime = 0;
    // seasonTime is shared by both bounds, so each is assigned only after a successful read;
    // otherwise a channel without "endTime" could end up with its start time there.
    if (readJsonInt(object, "startTime", seasonTime)) {
        channel.startTime = seasonTime;
    }
    if (readJsonInt(object, "endTime", seasonTime)) {
        channel.endTime = seasonTime;
    }
    std::string gifts;
    if (readJsonString(object, "giftimage", gifts)) {
        channel.giftimage = splitComponents(gifts, "|", false);
    }
    if (readJsonString(object, "giftnum", gifts)) {
        // A text such as "3|5" gives {3, 5}. Images and counts are split independently, so their
        // lengths agree only if the sender keeps them equal.
        for (const std::string& piece : splitComponents(gifts, "|", false)) {
            channel.giftnum.push_back(__toInt(piece));
        }
    }
    return channel;
}

// Title, tips and cover sit in the nested "course" object; a lesson without one still gives an
// entry, with those members at their defaults. The weekday comes from the enclosing day, not from
// the lesson.
NewCourseInfo readLesson(const rapidjson::Value& lesson, int32_t weekday) {
    NewCourseInfo info;
    readJsonInt(lesson, "lesson_id", info.lesson_id);
    readJsonString(lesson, "show_age", info.show_age);
    readJsonInt(lesson, "start_time", info.start_time);
    readJsonInt(lesson, "end_time", info.end_time);
    if (const rapidjson::Value* course = jsonMember(lesson, "course")) {
        readJsonString(*course, "title_zh", info.title_zh);
        readJsonString(*course, "tips", info.tips);
        readJsonString(*course, "cover_src", info.cover_src);
    }
    info.weekday = weekday;
    return info;
}

// Builds an ordinary list entry for a day that has no lessons to show; lesson_id then carries a
// marker (kNoLesson or kUnreadableWeek) instead of a real id.
NewCourseInfo placeholderLesson(int32_t lessonId, const std::string& tips, int32_t weekday) {
    NewCourseInfo info;
    info.lesson_id = lessonId;
    info.tips = tips;
    info.cover_src = kPlaceholderCover;
    info.weekday = weekday;
    return info;
}

// The lists share one item shape but name its fields differently; this says which keys to read.
struct PlayItemKeys {
    const char* id;
    const char* name; ///< null: the list carries no names
    const char* image;
};

/// Appends one item per element of `array` (when it is an array).
void readPlayItems(const rapidjson::Value* array, const PlayItemKeys& keys, std::vector<PlayItem>& out) {
    if (array == nullptr || !array->IsArray()) {
        return;
    }
    // An element with unreadable fields is still appended, with defaults in their place, so items
    // and array elements correspond one to one.
    for (const rapidjson::Value& element : array->GetArray()) {
        PlayItem item;
        readJsonInt(element, keys.id, item.id);
        if (keys.name != nullptr) {
            readJsonString(element, keys.name, item.name);
        }
        readJsonString(element, keys.image, item.image);
        out.push_back(std::move(item));
    }
}

/// The element `index` of `array` when it exists.
const rapidjson::Value* arrayElement(const rapidjson::Value* array, rapidjson::SizeType index) {
    // The order of the tests matters: Size may only be asked of an array. The pointer returned
    // points into the parsed document and is valid only as long as that document.
    if (array == nullptr || !array->IsArray() || index >= array->Size()) {
        return nullptr;
    }
    return &(*array)[index];
}

} // namespace

const char* const pelStaticData::kRecordFileName = "channel_info.data";

// Creation is an unlocked check, hence the engine-thread assertion. The first call also reads the
// package record from disk.
pelStaticData* pelStaticData::shareData() {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!sharedInstance) {
        sharedInstance.reset(new pelStaticData());
    }
    return sharedInstance.get();
}

void pelStaticData::destroyShareData() {
    sharedInstance.reset();
}

void pelStaticData::setChannelPackageDownloader(ChannelPackageDownloader downloader) {
    packageDownloader = std::move(downloader);
}

// sharedInstance is still empty while this runs, so nothing called from here may go through
// shareData: it would start constructing a second object.
pelStaticData::pelStaticData() {
    clearNeedBackMapInfo();
    loadDataInfo();
}

void pelStaticData::setFirstLoginRet(bool first, bool update) {
    firstLogin = first;
    firstLoginTurn = first;
    updateFirstLogin = update;
}

// needBackMap alone says whether a return target is set, so 0 and an empty name remain usable
// values.
void pelStaticData::setNeedBackMap(const std::string& name, int32_t value) {
    backMapName = name;
    backMapValue = value;
    needBackMap = true;
}

void pelStaticData::clearNeedBackMapInfo() {
    backMapName.clear();
    backMapValue = 0;
    needBackMap = false;
}

// Returns a copy of the first match; an unknown id gives a default-constructed record rather than
// an error.
NewChannelInfo pelStaticData::getChannelInfoById(int32_t channelId) const {
    for (const NewChannelInfo& channel : newChannelInfo) {
        if (channel.channelId == channelId) {
            return channel;
        }
    }
    return NewChannelInfo();
}

// True means a download is due: either no URL is recorded for the channel, or the new URL's last
// address compares greater than the recorded one's. An equal or lower one is not fetched, even if
// the rest of the URL changed. An entry emptied by removeChannelInfo is still found and goes
// through the comparison.
bool pelStaticData::isDownLoadChannelSource(int32_t channelId, const std::string& url) const {
    auto it = channelUiSources.find(__toString(channelId));
    if (it == channelUiSources.end()) {
        return true;
    }
    return getUrlLastAddress(url) > getUrlLastAddress(it->second);
}

// The result tells whether the channel can be shown now, not whether a download was started. It is
// true without a source URL, with a current downloaded folder, or when the app package carries a
// folder for the channel.
bool pelStaticData::checkAndDownChannelSource(const NewChannelInfo& channel, PriorityLevel priority) {
    const std::string idText = __toString(channel.channelId);
    const std::string downloadRoot = Utils::GetInstance()->getDownLoadFilePath();
    // The id is appended directly, so the download root has to end in a slash: "/d/" and channel
    // 12 give "/d/12/".
    const std::string dir = downloadRoot + idText + "/";
    // Without the host's download folder the relative name would be looked up in the package instead.
    const bool exists = !downloadRoot.empty() && engine::FileUtils::getInstance()->isDirectoryExist(dir);
    if (channel.sourceUrl.empty()) {
        return true;
    }
    const bool need = isDownLoadChannelSource(channel.channelId, channel.sourceUrl);
    engine::logInfo("[app] sourceDown  channelid=%d, isExis=%d,dir=%s, isdown=%d, url=%s", channel.channelId,
                    exists ? 1 : 0, dir.c_str(), need ? 1 : 0, channel.sourceUrl.c_str());
    // Both conditions are needed: a recorded URL proves nothing once the folder is gone, so a
    // missing folder leads to a new download even when the record is current.
    if (exists && !need) {
        return true;
    }
    const bool fallback = engine::FileUtils::getInstance()->isDirectoryExist(kPackageFallbackFolder + idText + "/");
    if (!packageDownloader) {
        // Recording a package that was never fetched would pass it off as current for good.
        engine::logWarning("[app] no package downloader installed to fetch %s for channel %s; nothing recorded",
                           channel.sourceUrl.c_str(), idText.c_str());
        // With no download to wait for, an older downloaded folder counts as usable too; once a
        // download starts, only the packaged folder does.
        return exists || fallback;
    }
    // Recorded before the start, so that a download failing at once clears the entry (removeChannelInfo) for good.
    channelUiSources[idText] = channel.sourceUrl;
    // The downloader may fail before it returns and call removeChannelInfo; the save that follows
    // writes the map as it is by then, so the cleared entry is what reaches the file.
    packageDownloader(channel.sourceUrl, idText, kPackageDownloadKey, priority, channel.channelId);
    saveDataInfo();
    return fallback;
}

// Empties the URL but keeps the entry; an id not recorded before gains an empty one.
void pelStaticData::removeChannelInfo(const std::string& idText) {
    channelUiSources[idText].clear();
    saveDataInfo();
}

std::string pelStaticData::recordFilePath() const {
    return engine::FileUtils::getInstance()->getWritablePath() + kRecordFileName;
}

// Writes the whole map as {"channel_ui_info":[{"t":id,"v":url}]}, encoded. After a failed write
// the map in memory is intact, and the next successful save stores everything.
bool pelStaticData::saveDataInfo() const {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key(kRecordListKey);
    writer.StartArray();
    for (const auto& [id, url] : channelUiSources) {
        writer.StartObject();
        writer.Key("t");
        writer.String(id.data(), static_cast<rapidjson::SizeType>(id.size()));
        writer.Key("v");
        writer.String(url.data(), static_cast<rapidjson::SizeType>(url.size()));
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();

    std::string bytes(buffer.GetString(), buffer.GetSize());
    // Works in place and must stay the inverse of DecodeString in loadDataInfo; changing one alone
    // makes existing records unreadable, and they would be ignored at the next start.
    EncodeString(bytes);
    const std::string path = recordFilePath();
    if (!engine::FileUtils::getInstance()->writeDataToFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), path)) {
        engine::logWarning("[app] cannot save the channel package record %s", path.c_str());
        return false;
    }
    return true;
}

void pelStaticData::loadDataInfo() {
    const std::string path = recordFilePath();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // No file is the normal state before the first save, so it is not logged.
    if (!files->isFileExistRaw(path)) {
        return;
    }
    const std::vector<uint8_t> data = files->getDataFromFile(path);
    if (data.empty()) {
        return;
    }
    std::string text(data.begin(), data.end());
    DecodeString(text);
    rapidjson::Document doc;
    const rapidjson::Value* list = parseJsonObject(doc, text) ? jsonArray(doc, kRecordListKey) : nullptr;
    if (list == nullptr) {
        engine::logWarning("[app] channel package record %s is corrupted (%zu bytes); ignored", path.c_str(),
                           data.size());
        return;
    }
    for (const rapidjson::Value& entry : list->GetArray()) {
        std::string id;
        std::string url;
        // Entries lacking either text are skipped; for a repeated id the last one wins.
        if (readJsonString(entry, "t", id) && readJsonString(entry, "v", url)) {
            channelUiSources[id] = url;
        }
    }
}

void pelStaticData::setUserData(const std::string& json) {
    // Starting from the current profile makes this a merge: members whose keys are not in the text
    // keep their values.
    BabyInfo user = userData;
    rapidjson::Document doc;
    if (!parseJsonObject(doc, json)) {
        engine::logWarning("[app] user data is not a JSON object (%zu bytes); profile unchanged", json.size());
        return;
    }
    int64_t serverTime = 0;
    if (readJsonInt64(doc, "tm", serverTime)) {
        Utils::GetInstance()->setValueZToperAndSvrtime("", serverTime);
    }
    readFields(doc, user, kBabyInts, kBabyTexts);
    if (user.name.empty()) {
        user.name = kDefaultChildName;
    }
    userData = std::move(user);
}

bool pelStaticData::setNewChannelData(const std::string& json) {
    engine::logDebug("[app] channel data content = %s", json.c_str());
    bool result = false;
    rapidjson::Document doc;
    if (!parseJsonObject(doc, json)) {
        engine::logWarning("[app] channel list is not a JSON object (%zu bytes); channels unchanged", json.size());
    } else {
        // The raw text is kept so that the overload without arguments can rebuild the lists from
        // it.
        channelDataText = json;
        newChannelInfo.clear();
        newChannelInfo1.clear();
        newChannelInfo2.clear();
        if (const rapidjson::Value* list = jsonArray(doc, "list")) {
            // The halves follow list order, the second taking the odd one: of 5 channels, 2 go to
            // newChannelInfo1 and 3 to newChannelInfo2; a single channel goes to the second.
            const rapidjson::SizeType half = list->Size() / 2;
            for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
                NewChannelInfo channel = readChannel((*list)[i]);
                // The full list takes a copy first, because the next statement moves the channel
                // away.
                newChannelInfo.push_back(channel);
                (i + 1 <= half ? newChannelInfo1 : newChannelInfo2).push_back(std::move(channel));
            }
            // An empty array counts as success too.
            result = true;
        } else {
            engine::logWarning("[app] channel list has no \"list\" array; no channels");
        }
    }
    saveDataInfo();
    return result;
}

bool pelStaticData::setNewChannelData() {
    const std::string text = channelDataText; // the parse below replaces the member
    return setNewChannelData(text);
}

void pelStaticData::setNewCourseData(const std::string& json) {
    // The week is always replaced: appending to an older week would show more than seven days.
    courseList.clear();
    dayInfo.clear();
    rapidjson::Document doc;
    if (!parseJsonObject(doc, json)) {
        engine::logWarning("[app] week schedule is not a JSON object (%zu bytes); showing placeholder days",
                           json.size());
        const int32_t today = engine::WallClock::localNow().tm_wday;
        // Runs past 6 and wraps by the modulo: from Friday (5) the days are 5, 6, 0, 1, 2, 3, 4.
        for (int32_t d = today; d < today + 7; ++d) {
            // The first value is the number of courseList entries belonging to the day,
            // placeholders included. Both branches keep the sum of these counts equal to the size
            // of courseList, so the flat list can be cut into days.
            dayInfo.push_back(DayInfo{1, d % 7});
            courseList.push_back(placeholderLesson(NewCourseInfo::kUnreadableWeek, kUnreadableWeekTip, d % 7));
        }
    } else {
        std::string hhtip;
        readJsonString(doc, "hhtip", hhtip);
        if (const rapidjson::Value* list = jsonArray(doc, "list")) {
            for (const rapidjson::Value& day : list->GetArray()) {
                int64_t dayTime = 0;
                const rapidjson::Value* lessons = jsonArray(day, "lessons");
                // A day without a time or a lesson array is dropped before either list grows,
                // which keeps the counts in step.
                if (!readJsonInt64(day, "daytime", dayTime) || lessons == nullptr) {
                    continue;
                }
                const int32_t weekday = engine::WallClock::localTime(dayTime).tm_wday;
                for (const rapidjson::Value& lesson : lessons->GetArray()) {
                    courseList.push_back(readLesson(lesson, weekday));
                }
                if (lessons->Empty()) {
                    courseList.push_back(placeholderLesson(NewCourseInfo::kNoLesson, hhtip, weekday));
                }
                dayInfo.push_back(DayInfo{lessons->Empty() ? 1 : static_cast<int32_t>(lessons->Size()), weekday});
            }
        }
    }
    // Sent last, and for an unreadable week as well, so whoever reacts to it finds both lists
    // complete.
    Utils::GetInstance()->transSignalToNative(1002);
}

void pelStaticData::setAppStartData(const std::string& json) {
    rapidjson::Document doc;
    if (!parseJsonObject(doc, json)) {
        engine::logWarning("[app] start data is not a JSON object (%zu bytes); lists unchanged", json.size());
        return;
    }
    schoolData.clear();
    songData.clear();
    animeData.clear();
    // Sections are recognised by position: 0 school, 1 songs, 2 anime. The old lists are already
    // cleared here, so an absent section leaves its list empty.
    const rapidjson::Value* list = jsonArray(doc, "list");
    if (list == nullptr) {
        return;
    }
    const PlayItemKeys groupKeys{"groupID", "groupName", "groupLogo"};
    const rapidjson::Value* school = arrayElement(list, 0);
    readPlayItems(school != nullptr ? jsonMember(*school, "info") : nullptr, groupKeys, schoolData);

    const rapidjson::Value* songs = arrayElement(list, 1);
    // Songs lie one level deeper than the other two: only the first group of the section is used,
    // and its own "info" holds the items.
    const rapidjson::Value* songGroup = arrayElement(songs != nullptr ? jsonMember(*songs, "info") : nullptr, 0);
    readPlayItems(songGroup != nullptr ? jsonMember(*songGroup, "info") : nullptr, {"id", "videoname", "image"},
                  songData);

    const rapidjson::Value* anime = arrayElement(list, 2);
    readPlayItems(anime != nullptr ? jsonMember(*anime, "info") : nullptr, groupKeys, animeData);
}

void pelStaticData::setRecomendData(const std::string& json) {
    rapidjson::Document doc;
    if (!parseJsonObject(doc, json)) {
        engine::logWarning("[app] recommendations are not a JSON object (%zu bytes); list unchanged", json.size());
        return;
    }
    recomendData.clear();
    const PlayItemKeys keys{"videoid", nullptr, "image"};
    // The three lists are joined in this order without removing duplicates, so a video present in
    // two of them appears twice.
    for (const char* listName : {"ergeyunyin", "upnew", "favorite"}) {
        readPlayItems(jsonMember(doc, listName), keys, recomendData);
    }
}
