#include "sim/host/LessonPlayer.h"

#include "engine/base/Log.h"
#include "util/JsonRead.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <fstream>
#include <sstream>

namespace sim {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A number member, 0 when it is missing or no integer.
int64_t intMember(const rapidjson::Value& object, const char* name) {
    int64_t value = 0;
    readJsonInt64(object, name, value);
    return value;
}

std::string written(const rapidjson::Document& doc) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// The task ids of "101|102".
std::vector<int64_t> taskIds(const std::string& list) {
    std::vector<int64_t> ids;
    std::istringstream pieces(list);
    for (std::string piece; std::getline(pieces, piece, '|');) {
        if (!piece.empty()) {
            ids.push_back(std::atoll(piece.c_str()));
        }
    }
    return ids;
}

} // namespace

void LessonPlayer::start(int32_t templateId, int32_t templatePosition, const std::string& details, double now) {
    if (playing_) {
        engine::logInfo("[sim] a lesson starts while lesson %d plays; ignored", playing_->templateId);
        return;
    }
    rapidjson::Document doc;
    const rapidjson::Value* result = nullptr;
    if (parseJsonObject(doc, details)) {
        const rapidjson::Value* inner = jsonMember(doc, "result");
        result = inner && inner->IsObject() ? inner : &doc;
    }
    const int64_t channel = result ? intMember(*result, "channelId") : 0;
    if (channel <= 0 || channel > INT32_MAX) {
        engine::logWarning("[sim] lesson details name no channel; the lesson is not played");
        return;
    }
    playing_ = Playing{static_cast<int32_t>(channel), templateId, templatePosition, now + options_.lessonSeconds};
}

std::vector<int32_t> LessonPlayer::takeDueSignals(double now) {
    std::vector<int32_t> signals;
    if (playing_ && now >= playing_->endsAt) {
        finish(*playing_);
        playing_.reset();
        profileAt_ = now + options_.profileSeconds;
        signals.push_back(1000);
    }
    if (profileAt_ && now >= *profileAt_) {
        profileAt_.reset();
        signals.push_back(1002);
    }
    return signals;
}

void LessonPlayer::finish(const Playing& lesson) {
    ++lessonsPlayed_;
    levels_ += options_.levelsPerLesson;
    const std::string path = options_.content + "server/course/task/" + std::to_string(lesson.channel) + ".json";
    rapidjson::Document doc;
    const rapidjson::Value* result = parseJsonObject(doc, readFile(path)) ? jsonMember(doc, "result") : nullptr;
    const rapidjson::Value* info = result ? jsonArray(*result, "info") : nullptr;
    if (!info) {
        engine::logWarning("[sim] no task document %s; the lesson grants nothing", path.c_str());
        return;
    }
    for (const rapidjson::Value& entry : info->GetArray()) {
        if (!entry.IsObject() || intMember(entry, "id") != lesson.templateId) {
            continue;
        }
        if (intMember(entry, "rewardtype") == 1) {
            coins_ += intMember(entry, "rewardvalue");
        }
        std::string list;
        if (readJsonString(entry, "tasklist", list)) {
            for (int64_t id : taskIds(list)) {
                done_[lesson.channel].push_back(Done{id, lesson.position});
            }
        }
        return;
    }
    engine::logWarning("[sim] task template %d is not in %s; the lesson grants only its level", lesson.templateId,
                       path.c_str());
}

std::string LessonPlayer::profile(const std::string& base) const {
    if (lessonsPlayed_ == 0) {
        return base;
    }
    rapidjson::Document doc;
    if (!parseJsonObject(doc, base)) {
        return base;
    }
    auto& allocator = doc.GetAllocator();
    const auto add = [&](const char* name, int64_t amount) {
        const int64_t value = intMember(doc, name) + amount;
        doc.RemoveMember(name);
        doc.AddMember(rapidjson::StringRef(name), rapidjson::Value(value), allocator);
    };
    add("wiseCoin", coins_);
    add("level", levels_);
    add("expPoint", levels_ * 100);
    return written(doc);
}

std::string LessonPlayer::withProgress(const std::string& channel, const std::string& served) const {
    auto done = done_.find(std::atoi(channel.c_str()));
    if (done == done_.end()) {
        return served;
    }
    rapidjson::Document doc;
    if (!parseJsonObject(doc, served) || !jsonMember(doc, "result") || !doc["result"].IsObject()) {
        return served;
    }
    auto& allocator = doc.GetAllocator();
    rapidjson::Value& result = doc["result"];
    if (!result.HasMember("info") || !result["info"].IsArray()) {
        result.RemoveMember("info");
        result.AddMember("info", rapidjson::Value(rapidjson::kArrayType), allocator);
    }
    rapidjson::Value& info = result["info"];
    for (const Done& task : done->second) {
        rapidjson::Value entry(rapidjson::kObjectType);
        entry.AddMember("taskid", rapidjson::Value(task.taskId), allocator);
        entry.AddMember("ranking", rapidjson::Value(task.ranking), allocator);
        info.PushBack(entry, allocator);
    }
    return written(doc);
}

} // namespace sim
