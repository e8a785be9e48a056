#include "stats/DataClondFiles.h"

#include "engine/base/Log.h"
#include "util/JsonRead.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

struct SharedSettings {
    std::mutex mutex;
    DataClondSettings settings;
};

SharedSettings& shared() {
    static SharedSettings instance;
    return instance;
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

void xorWithKey(std::string& bytes, const std::string& key, bool keepLineFeeds) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char mixed = static_cast<char>(bytes[i] ^ key[i % key.size()]);
        if (!keepLineFeeds || mixed != '\n') {
            bytes[i] = mixed;
        }
    }
}

void writeText(JsonWriter& writer, const std::string& text) {
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

void writeControlObject(JsonWriter& writer, const DataItemOneCon& control) {
    writer.StartObject();
    writer.Key("pt");
    writeText(writer, control.pt);
    writer.Key("pid");
    writeText(writer, control.pid);
    writer.Key("pr");
    writer.Int(control.pr);
    writer.Key("wt");
    writer.Int(control.wt);
    writer.Key("st");
    writer.Int(control.st);
    writer.Key("kt");
    writer.Int(control.kt);
    writer.EndObject();
}

void writeControlObjects(JsonWriter& writer, const std::vector<DataItemOneCon>& controls) {
    writer.StartArray();
    for (const DataItemOneCon& control : controls) {
        writeControlObject(writer, control);
    }
    writer.EndArray();
}

std::vector<DataItemOneCon> readControlObjects(const rapidjson::Value* array) {
    std::vector<DataItemOneCon> controls;
    if (array == nullptr) {
        return controls;
    }
    for (const rapidjson::Value& item : array->GetArray()) {
        if (!item.IsObject()) {
            continue;
        }
        DataItemOneCon control;
        readJsonString(item, "pt", control.pt);
        readJsonString(item, "pid", control.pid);
        readJsonInt(item, "pr", control.pr);
        readJsonInt(item, "wt", control.wt);
        readJsonInt(item, "st", control.st);
        readJsonInt(item, "kt", control.kt);
        controls.push_back(std::move(control));
    }
    return controls;
}

// The temp file keeps the open event under "b"-prefixed keys and without an end; a list line keeps a finished
// one under plain keys. One table per format, in the order the members are written.
enum class EventField { Tid, Pid, Start, End, Value, Controls, Serial };

struct EventMember {
    const char* key;
    EventField field;
};

constexpr EventMember kTempEventMembers[] = {
    {"btid", EventField::Tid},  {"bpid", EventField::Pid},      {"bst", EventField::Start},
    {"bvt", EventField::Value}, {"bclt", EventField::Controls}, {"bsn", EventField::Serial},
};

constexpr EventMember kListEventMembers[] = {
    {"pid", EventField::Pid},  {"tid", EventField::Tid},      {"st", EventField::Start},  {"et", EventField::End},
    {"vt", EventField::Value}, {"clt", EventField::Controls}, {"sn", EventField::Serial},
};

template <size_t N>
void writeEventMembers(JsonWriter& writer, const DataClondItem& event, const EventMember (&members)[N]) {
    for (const EventMember& member : members) {
        writer.Key(member.key);
        switch (member.field) {
        case EventField::Tid:
            writer.Int(event.tid);
            break;
        case EventField::Pid:
            writeText(writer, event.pid);
            break;
        case EventField::Start:
            writer.Int64(event.st);
            break;
        case EventField::End:
            writer.Int64(event.et);
            break;
        case EventField::Value:
            writer.Int64(event.vt);
            break;
        case EventField::Controls:
            writeControlObjects(writer, event.controlList);
            break;
        case EventField::Serial:
            writer.Int64(event.serial);
            break;
        }
    }
}

/// Absent or mistyped members keep the defaults `out` already holds.
template <size_t N>
void readEventMembers(const rapidjson::Value& object, const EventMember (&members)[N], DataClondItem& out) {
    for (const EventMember& member : members) {
        switch (member.field) {
        case EventField::Tid:
            readJsonInt(object, member.key, out.tid);
            break;
        case EventField::Pid:
            readJsonString(object, member.key, out.pid);
            break;
        case EventField::Start:
            readJsonInt64(object, member.key, out.st);
            break;
        case EventField::End:
            readJsonInt64(object, member.key, out.et);
            break;
        case EventField::Value:
            readJsonInt64(object, member.key, out.vt);
            break;
        case EventField::Controls:
            out.controlList = readControlObjects(jsonArray(object, member.key));
            break;
        case EventField::Serial:
            readJsonInt64(object, member.key, out.serial);
            break;
        }
    }
}

// A keep entry's members, as keep files and request tags hold them.
void writeKeepMembers(JsonWriter& writer, const DataCloudNormalInfo& entry) {
    writer.Key("if");
    writeText(writer, entry.info);
    writer.Key("url");
    writeText(writer, entry.url);
    writer.Key("key");
    writeText(writer, entry.key);
    writer.Key("id");
    writer.Int(entry.id);
    writer.Key("cnt");
    writer.Int(entry.cnt);
}

/// False without a text "if"; other absent or mistyped members keep their defaults.
bool readKeepMembers(const rapidjson::Value& object, DataCloudNormalInfo& out) {
    if (!readJsonString(object, "if", out.info)) {
        return false;
    }
    readJsonString(object, "url", out.url);
    readJsonString(object, "key", out.key);
    readJsonInt(object, "id", out.id);
    readJsonInt(object, "cnt", out.cnt);
    return true;
}

bool parse(rapidjson::Document& doc, const std::string& plain) {
    doc.Parse<rapidjson::kParseIterativeFlag>(plain.data(), plain.size());
    return !doc.HasParseError();
}

} // namespace

void setDataClondSettings(const DataClondSettings& settings) {
    if (settings.recordKey.empty() || settings.uploadKey.empty()) {
        engine::logWarning("[stats] refusing an empty scramble key; keeping the current settings");
        return;
    }
    std::lock_guard<std::mutex> lock(shared().mutex);
    shared().settings = settings;
}

DataClondSettings getDataClondSettings() {
    std::lock_guard<std::mutex> lock(shared().mutex);
    return shared().settings;
}

void scrambleWithKeyA(std::string& bytes) {
    xorWithKey(bytes, getDataClondSettings().recordKey, true);
}

void scrambleWithKeyB(std::string& bytes) {
    xorWithKey(bytes, getDataClondSettings().uploadKey, false);
}

std::string writeTempRecord(const DataClondSession& session) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("v");
    writeText(writer, session.version);
    writer.Key("udid");
    writeText(writer, session.udid);
    writer.Key("deviceId");
    writeText(writer, session.deviceId);
    writer.Key("uid");
    writer.Int64(session.uid);
    writer.Key("st");
    writer.Int64(session.st);
    writer.Key("et");
    writer.Int64(session.et);
    writeEventMembers(writer, session.event, kTempEventMembers);
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool readTempRecord(const std::string& plain, DataClondSession& out) {
    rapidjson::Document doc;
    if (!parseJsonObject(doc, plain)) {
        return false;
    }
    out = DataClondSession();
    readJsonString(doc, "v", out.version);
    readJsonString(doc, "udid", out.udid);
    readJsonString(doc, "deviceId", out.deviceId);
    readJsonInt64(doc, "uid", out.uid);
    readJsonInt64(doc, "st", out.st);
    readJsonInt64(doc, "et", out.et);
    readEventMembers(doc, kTempEventMembers, out.event);
    return true;
}

std::string writeEventRecord(const DataClondItem& event) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writeEventMembers(writer, event, kListEventMembers);
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool readEventRecord(const std::string& plain, DataClondItem& out) {
    rapidjson::Document doc;
    if (!parseJsonObject(doc, plain)) {
        return false;
    }
    out = DataClondItem();
    readEventMembers(doc, kListEventMembers, out);
    return true;
}

std::vector<DataClondItem> readEventList(const std::string& stored, size_t* skipped) {
    std::vector<DataClondItem> events;
    size_t bad = 0;
    size_t start = 0;
    while (start < stored.size()) {
        size_t end = stored.find('\n', start);
        if (end == std::string::npos) {
            end = stored.size();
        }
        std::string line = stored.substr(start, end - start);
        start = end + 1;
        if (line.empty()) {
            continue;
        }
        scrambleWithKeyA(line);
        DataClondItem event;
        if (readEventRecord(line, event)) {
            events.push_back(std::move(event));
        } else {
            ++bad;
        }
    }
    if (skipped != nullptr) {
        *skipped = bad;
    }
    return events;
}

std::string storedEventLine(const DataClondItem& event) {
    std::string line = writeEventRecord(event);
    scrambleWithKeyA(line);
    line.push_back('\n');
    return line;
}

std::string writeUploadArray(const DataClondSession& session, const std::vector<DataClondItem>& events) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartArray();
    writeText(writer, session.udid);
    writeText(writer, session.deviceId);
    writer.Int64(session.uid);
    writeText(writer, session.version);
    writer.Int64(session.st);
    writer.Int64(session.et);
    writer.StartArray();
    for (const DataClondItem& event : events) {
        writer.StartArray();
        writeText(writer, event.pid);
        writer.Int(event.tid);
        writer.Int64(event.st);
        writer.Int64(event.et);
        writer.StartArray();
        for (const DataItemOneCon& control : event.controlList) {
            writer.StartArray();
            writeText(writer, control.pt);
            writeText(writer, control.pid);
            writer.Int(control.pr);
            writer.Int(control.wt);
            writer.Int(control.st);
            writer.Int(control.kt);
            writer.EndArray();
        }
        writer.EndArray();
        writer.Int64(event.vt);
        writer.EndArray();
    }
    writer.EndArray();
    writer.EndArray();
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool isUploadArray(const std::string& plain) {
    rapidjson::Document doc;
    return parse(doc, plain) && doc.IsArray();
}

std::string writeKeepList(const std::vector<DataCloudNormalInfo>& entries) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartArray();
    for (const DataCloudNormalInfo& entry : entries) {
        writer.StartObject();
        writeKeepMembers(writer, entry);
        writer.EndObject();
    }
    writer.EndArray();
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool readKeepList(const std::string& plain, std::vector<DataCloudNormalInfo>& out) {
    rapidjson::Document doc;
    if (!parse(doc, plain) || !doc.IsArray()) {
        return false;
    }
    out.clear();
    for (const rapidjson::Value& item : doc.GetArray()) {
        DataCloudNormalInfo entry;
        if (readKeepMembers(item, entry)) {
            out.push_back(std::move(entry));
        }
    }
    return true;
}

std::string writeRequestTag(const DataCloudNormalInfo& entry, bool keep) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("keep");
    writer.Bool(keep);
    writeKeepMembers(writer, entry);
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool readRequestTag(const std::string& tag, DataCloudNormalInfo& entry, bool& keep) {
    rapidjson::Document doc;
    entry = DataCloudNormalInfo();
    keep = false;
    if (!parseJsonObject(doc, tag) || !readKeepMembers(doc, entry)) {
        entry = DataCloudNormalInfo();
        return false;
    }
    const rapidjson::Value* flag = jsonMember(doc, "keep");
    keep = flag != nullptr && flag->IsTrue();
    return true;
}

bool isSafeKeepKey(const std::string& key) {
    return !key.empty() && key != "." && key != ".." && key.find('/') == std::string::npos &&
           key.find('\\') == std::string::npos && key.find('\0') == std::string::npos;
}

std::string requestOrigin(const std::string& url) {
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos ||
        std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\\'; })) {
        return std::string();
    }
    const std::string scheme = lowered(url.substr(0, schemeEnd));
    if (scheme != "http" && scheme != "https") {
        return std::string();
    }
    const size_t start = schemeEnd + 3;
    const std::string authority = lowered(url.substr(start, url.find_first_of("/?#", start) - start));
    if (authority.empty() || authority.find('@') != std::string::npos) {
        return std::string();
    }
    // A bracketed IPv6 literal holds colons of its own; the port follows the bracket.
    const bool ipv6 = authority[0] == '[';
    const size_t hostEnd = ipv6 ? authority.find(']') : authority.find(':');
    if (ipv6 && hostEnd == std::string::npos) {
        return std::string();
    }
    const std::string host = authority.substr(0, ipv6 ? hostEnd + 1 : hostEnd);
    const std::string hostBody = ipv6 ? host.substr(1, host.size() - 2) : host;
    const char* const allowed = ipv6 ? "0123456789abcdef:." : "0123456789abcdefghijklmnopqrstuvwxyz.-_";
    if (hostBody.empty() || hostBody.find_first_not_of(allowed) != std::string::npos) {
        return std::string();
    }
    const std::string rest = host.size() < authority.size() ? authority.substr(host.size()) : std::string();
    int port = scheme == "https" ? 443 : 80;
    if (!rest.empty()) {
        if (rest[0] != ':' || rest.size() < 2 || rest.size() > 6 ||
            rest.find_first_not_of("0123456789", 1) != std::string::npos) {
            return std::string();
        }
        port = std::stoi(rest.substr(1));
        if (port < 1 || port > 65535) {
            return std::string();
        }
    }
    return scheme + "://" + host + ":" + std::to_string(port);
}
