// The model's stores and shipped tables: the two scrambled JSON files in the writable folder and the lottery and
// line layout tables of the package.

#include "course/CourseStoreFile.h"
#include "course/LineData.h"

#include "app/JsonRead.h"
#include "app/TextHelpers.h"
#include "app/Utils.h"
#include "app/pelStaticData.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <optional>

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// These names are the format on disk, shared by writer and reader. The first five belong to the
// common store, the other five to the user store. Renaming one makes existing files lose that
// member on the next load.
const char kUpdateTimes[] = "course_last_update_time";
const char kStudentCounts[] = "course_his_use_count";
const char kOperatorText[] = "s_operatorerContent";
const char kChannelInfoText[] = "s_channelListContent";
const char kChannelListText[] = "s_channelListStr";
const char kHadPlayLists[] = "had_play_course_all_data";
const char kHadPlayText[] = "had_play_course_all_data_string";
const char kPreLoginTime[] = "pre_login_time";
const char kWatchTimes[] = "course_watch_time";
const char kTaskProgressText[] = "task_had_complete_data";

void writeText(JsonWriter& writer, const std::string& text) {
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// Turns a map into an array of pairs: {"7": 120} becomes [{"t":"7","v":120}]. It writes its own
// member name, so the caller must have an object open. An empty map still gives an empty array,
// and entries follow the map's text order, "10" before "2".
void writeIntEntries(JsonWriter& writer, const char* member, const std::map<std::string, int32_t>& entries) {
    writer.Key(member);
    writer.StartArray();
    for (const auto& [key, value] : entries) {
        writer.StartObject();
        writer.Key("t");
        writeText(writer, key);
        writer.Key("v");
        writer.Int(value);
        writer.EndObject();
    }
    writer.EndArray();
}

void writeTextEntries(JsonWriter& writer, const char* member, const std::map<std::string, std::string>& entries) {
    writer.Key(member);
    writer.StartArray();
    for (const auto& [key, value] : entries) {
        writer.StartObject();
        writer.Key("t");
        writeText(writer, key);
        writer.Key("v");
        writeText(writer, value);
        writer.EndObject();
    }
    writer.EndArray();
}

/// Calls `take`(key, value) for each {"t": text, "v": ...} element of the array `member` whose "v" `read` accepts.
template <typename Value, typename Read, typename Take>
void forEachEntry(const rapidjson::Value& doc, const char* member, Read read, Take take) {
    // Without the array no `take` call happens, so whatever the caller's map already held stays.
    const rapidjson::Value* list = jsonArray(doc, member);
    if (list == nullptr) {
        return;
    }
    for (const rapidjson::Value& entry : list->GetArray()) {
        std::string key;
        // Declared inside the loop so that a value from one entry cannot leak into the next. An
        // entry with an unreadable "t" or "v" is skipped and the rest still load.
        Value value{};
        if (readJsonString(entry, "t", key) && read(entry, "v", value)) {
            take(key, value);
        }
    }
}

template <typename Take> void forEachIntEntry(const rapidjson::Value& doc, const char* member, Take take) {
    forEachEntry<int32_t>(doc, member, readJsonInt, take);
}

template <typename Take> void forEachTextEntry(const rapidjson::Value& doc, const char* member, Take take) {
    forEachEntry<std::string>(doc, member, readJsonString, take);
}

/// A channel key back to its id; only the decimal form the model writes.
std::optional<int32_t> channelIdOf(const std::string& key) {
    // The round trip rejects text that no number prints as: "12" comes back as 12, while "007"
    // would print as "7" and is refused. Empty text is refused before any conversion.
    if (key.empty() || __toString(__toInt(key)) != key) {
        return std::nullopt;
    }
    return __toInt(key);
}

struct HadPlayField {
    const char* key;
    int32_t HadPlayCourseItem::*member;
};
// Saving and loading both walk this table, so a new int32_t field needs only a row here. The keys
// are stored text and differ from the members in places: "is_play" holds watchedOver.
const HadPlayField kHadPlayFields[] = {
    {"course_id", &HadPlayCourseItem::courseId},
    {"is_review", &HadPlayCourseItem::isReview},
    {"is_play", &HadPlayCourseItem::watchedOver},
    {"playTime", &HadPlayCourseItem::watchTime},
    {"review_duration", &HadPlayCourseItem::reviewDuration},
    {"review_lessonid", &HadPlayCourseItem::reviewLessonId},
    {"review_time", &HadPlayCourseItem::reviewTime},
};

} // namespace

std::string LineData::commonStorePath() {
    return engine::FileUtils::getInstance()->getWritablePath() + kCommonStoreName;
}

std::string LineData::userStorePath(int32_t userId) {
    // User 42 gets "42_" in front of kUserStoreName. Zero and negative ids share the bare name,
    // which loadUserStore also uses as its fallback.
    const std::string name = userId > 0 ? __toString(userId) + "_" + kUserStoreName : std::string(kUserStoreName);
    return engine::FileUtils::getInstance()->getWritablePath() + name;
}

int32_t LineData::takeCurUserId() {
    // Refreshed on each call, so a save or load picks the file of the user signed in at that
    // moment and not of the one seen last.
    curUserId = pelStaticData::shareData()->getUserData().uid;
    return curUserId;
}

// --- common store ---------------------------------------------------------------------------------------------

bool LineData::saveDataInfo() const {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writeIntEntries(writer, kUpdateTimes, updateTimes);
    writeIntEntries(writer, kStudentCounts, studentCounts);
    // The operator and channel data are stored as text, not as parsed records; loadDataInfo runs
    // them through the parsers again.
    writer.Key(kOperatorText);
    writeText(writer, operatorText);
    writeTextEntries(writer, kChannelInfoText, channelInfoText);
    writer.Key(kChannelListText);
    writeText(writer, channelListText);
    writer.EndObject();
    // The document is built completely in memory before it is handed over. The explicit size
    // avoids a search for the terminating zero, and the result tells the caller whether the write
    // worked.
    return writeCourseStoreFile(commonStorePath(), std::string(buffer.GetString(), buffer.GetSize()));
}

void LineData::loadDataInfo() {
    rapidjson::Document doc;
    if (readCourseStoreFile(commonStorePath(), doc) != StoreRead::kLoaded) {
        return;
    }
    // Read once so that every entry is measured against the same moment. With now at 1000, a
    // stored 1500 becomes 0 and a stored 900 stays.
    const int64_t now = Utils::GetInstance()->getCurServerTime();
    // A time from the future (a clock set back) would keep a line from ever looking stale.
    forEachIntEntry(doc, kUpdateTimes,
                    [&](const std::string& key, int32_t value) { updateTimes[key] = value > now ? 0 : value; });
    // Entries are merged into the map: a key in the file overwrites, and a key missing from the
    // file keeps its value in memory.
    forEachIntEntry(doc, kStudentCounts, [&](const std::string& key, int32_t value) { studentCounts[key] = value; });
    std::string text;
    // saveDataInfo writes this member even when operatorText is empty, so the empty case is normal
    // and must not reach the parser.
    if (readJsonString(doc, kOperatorText, text) && !text.empty()) {
        ansyicOperaterList(text, false);
    }
    forEachTextEntry(doc, kChannelInfoText, [&](const std::string& key, const std::string& value) {
        if (std::optional<int32_t> id = channelIdOf(key)) {
            ansyicOneChannelInfo(*id, value, false);
        }
    });
    if (readJsonString(doc, kChannelListText, text) && !text.empty()) {
        ansyicChannelList(text);
    }
}

// --- user store -----------------------------------------------------------------------------------------------

bool LineData::saveUserDataInfo() {
    // Taken first because it decides the file name used at the end. It also updates curUserId,
    // which is why this save is not const while saveDataInfo is.
    const int32_t userId = takeCurUserId();
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writer.Key(kHadPlayLists);
    writer.StartArray();
    for (const auto& [key, list] : hadPlayLists) {
        // A key without lessons is left out, so it does not come back after a save and a load.
        if (list.empty()) {
            continue;
        }
        writer.StartObject();
        writer.Key("t");
        writeText(writer, key);
        writer.Key("list");
        writer.StartArray();
        for (const HadPlayCourseItem& item : list) {
            writer.StartObject();
            for (const HadPlayField& field : kHadPlayFields) {
                writer.Key(field.key);
                writer.Int(item.*field.member);
            }
            writer.EndObject();
        }
        writer.EndArray();
        writer.EndObject();
    }
    writer.EndArray();
    writeTextEntries(writer, kHadPlayText, hadPlayText);
    writer.Key(kPreLoginTime);
    writer.Int(preLoginTime);
    writeIntEntries(writer, kWatchTimes, watchTimes);
    writeTextEntries(writer, kTaskProgressText, taskProgressText);
    writer.EndObject();
    return writeCourseStoreFile(userStorePath(userId), std::string(buffer.GetString(), buffer.GetSize()));
}

void LineData::loadUserDataInfo() {
    loadUserStore(takeCurUserId());
}

void LineData::loadUserStore(int32_t userId) {
    std::string path = userStorePath(userId);
    // The fallback depends on the file being absent, not on its being readable: a damaged store of
    // the user's own does not bring the shared one back. Once saveUserDataInfo has written the
    // user's own file, that one is used and the shared file stays as it was.
    if (userId > 0 && !engine::FileUtils::getInstance()->isFileExistRaw(path)) {
        path = userStorePath(0); // stores from before sign-in, or of builds that had one user
    }
    rapidjson::Document doc;
    if (readCourseStoreFile(path, doc) != StoreRead::kLoaded) {
        return;
    }
    applyUserStore(doc);
    // Must follow applyUserStore, so that the update sees the loaded play records. The early
    // return above skips it, since nothing changed then.
    updateHadPlayForAllLineCourseData(0, true);
}

void LineData::applyUserStore(const rapidjson::Value& doc) {
    if (const rapidjson::Value* lists = jsonArray(doc, kHadPlayLists)) {
        // Built aside and moved in whole, so play lists in memory that the file lacks are dropped.
        // The text and watch time maps below are merged key by key instead.
        std::map<std::string, std::vector<HadPlayCourseItem>> played;
        for (const rapidjson::Value& entry : lists->GetArray()) {
            std::string key;
            const rapidjson::Value* list = jsonArray(entry, "list");
            if (!readJsonString(entry, "t", key) || list == nullptr) {
                continue;
            }
            // Looking the key up creates its list, so an empty "list" still yields an entry, and
            // two entries with the same "t" are joined into one list.
            std::vector<HadPlayCourseItem>& items = played[key];
            for (const rapidjson::Value& element : list->GetArray()) {
                HadPlayCourseItem item;
                for (const HadPlayField& field : kHadPlayFields) {
                    // The result is ignored on purpose of tolerance: an element lacking some of
                    // the fields, such as one stored before a row was added, is still kept.
                    readJsonInt(element, field.key, item.*field.member);
                }
                items.push_back(item);
            }
        }
        hadPlayLists = std::move(played);
    }
    forEachTextEntry(doc, kHadPlayText, [&](const std::string& key, const std::string& value) {
        hadPlayText[key] = value;
    });
    // A failed read here does not stop the maps below from loading.
    readJsonInt(doc, kPreLoginTime, preLoginTime);
    forEachIntEntry(doc, kWatchTimes, [&](const std::string& key, int32_t value) { watchTimes[key] = value; });
    forEachTextEntry(doc, kTaskProgressText, [&](const std::string& key, const std::string& value) {
        taskProgressText[key] = value;
    });
}

// --- shipped tables -------------------------------------------------------------------------------------------

void LineData::getLotteryLocalData() {
    const std::string text = engine::FileUtils::getInstance()->getStringFromFile(kLotteryFile);
    if (text.empty()) {
        return; // the file layer named what was missing
    }
    // Parsed into a local first, so a table the reader rejects leaves the current lotteryGroups
    // untouched.
    LotteryGroups groups;
    if (readLotteryTable(text, kLotteryFile, groups)) {
        lotteryGroups = std::move(groups);
    }
}

void LineData::ansyicFile() {
    const std::string text = engine::FileUtils::getInstance()->getStringFromFile(kLinePositionFile);
    if (text.empty()) {
        return;
    }
    // Sizes, positions and index come from one parse and are replaced together only on success.
    // Moving them separately could leave an index that belongs to another table.
    LineLayoutTable table;
    if (readLineLayoutTable(text, kLinePositionFile, table)) {
        lineSizes = std::move(table.sizes);
        linePositions = std::move(table.positions);
        linePositionIndex = std::move(table.index);
    }
}
