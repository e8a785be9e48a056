/*
 * Converts statistics sessions, events and the keep list to JSON text and back, and scrambles
 * bytes with the two keys held in the shared settings. A stored event passes through
 * `writeEventRecord`, then `scrambleWithKeyA`, then gets a line feed; `readEventList` undoes those
 * steps line by line. The session record and the keep list are returned as plain text, so any
 * scrambling of them is the caller's step. The upload form is a separate, nameless array whose
 * meaning lies in the order of its values. The settings sit behind a mutex and are handed out as
 * copies; nothing else here is shared between calls.
 */
#include "app/DataClondFiles.h"

#include "app/JsonRead.h"
#include "engine/base/Log.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <mutex>

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

struct SharedSettings {
    std::mutex mutex;
    DataClondSettings settings;
};

// Built on first use, with initialisation that the language makes thread-safe, so it is ready even
// for a caller that runs during static start-up.
SharedSettings& shared() {
    static SharedSettings instance;
    return instance;
}

// XOR is its own inverse, so the same call scrambles and restores. With `keepLineFeeds`, a byte
// that would turn into a line feed stays as it is: 'a' (0x61) with key byte 'k' (0x6B) gives 0x0A,
// so 'a' is kept, and the second pass meets the same 'a' and keeps it again. This round trip holds
// for text without raw line feeds, which the JSON writer escapes.
void xorWithKey(std::string& bytes, const std::string& key, bool keepLineFeeds) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The key repeats along the text and must not be empty, or the remainder would divide by
        // zero.
        const char mixed = static_cast<char>(bytes[i] ^ key[i % key.size()]);
        if (!keepLineFeeds || mixed != '\n') {
            bytes[i] = mixed;
        }
    }
}

void writeText(JsonWriter& writer, const std::string& text) {
    // The explicit length keeps text after an embedded null character, where a plain C string
    // would end.
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// The key names here are the stored format and must match those in `readControlObjects`.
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
    // The caller passes null when it found no array; that reads as an empty list, not as a
    // failure.
    if (array == nullptr) {
        return controls;
    }
    for (const rapidjson::Value& item : array->GetArray()) {
        // An element of another type is dropped alone; the controls around it are still read.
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

bool parse(rapidjson::Document& doc, const std::string& plain) {
    // The iterative parser keeps its stack on the heap, so deeply nested input cannot exhaust the
    // call stack. Any JSON root is accepted; callers check the type they need.
    doc.Parse<rapidjson::kParseIterativeFlag>(plain.data(), plain.size());
    return !doc.HasParseError();
}

} // namespace

void setDataClondSettings(const DataClondSettings& settings) {
    // One empty key refuses the whole set, so the two keys are replaced together or not at all.
    if (settings.recordKey.empty() || settings.uploadKey.empty()) {
        engine::logWarning("[stats] refusing an empty scramble key; keeping the current settings");
        return;
    }
    std::lock_guard<std::mutex> lock(shared().mutex);
    shared().settings = settings;
}

// Returns a copy, so the caller can work with the keys after the lock is gone even if another
// thread replaces the settings.
DataClondSettings getDataClondSettings() {
    std::lock_guard<std::mutex> lock(shared().mutex);
    return shared().settings;
}

void scrambleWithKeyA(std::string& bytes) {
    // Line feeds are kept out of the result because these records are stored one per line.
    xorWithKey(bytes, getDataClondSettings().recordKey, true);
}

void scrambleWithKeyB(std::string& bytes) {
    // Every byte is mixed here, so the result may hold line feeds and null bytes and must be
    // handled by length, not by line.
    xorWithKey(bytes, getDataClondSettings().uploadKey, false);
}

// The session's own fields and its current event share one flat object; the event's keys carry a
// leading "b", so the session's "st" and the event's "bst" do not collide. The event's end time is
// not written.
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
    writer.Key("btid");
    writer.Int(session.event.tid);
    writer.Key("bpid");
    writeText(writer, session.event.pid);
    writer.Key("bst");
    writer.Int64(session.event.st);
    writer.Key("bvt");
    writer.Int64(session.event.vt);
    writer.Key("bclt");
    writeControlObjects(writer, session.event.controlList);
    writer.Key("bsn");
    writer.Int64(session.event.serial);
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool readTempRecord(const std::string& plain, DataClondSession& out) {
    rapidjson::Document doc;
    if (!parseJsonObject(doc, plain)) {
        return false;
    }
    // Reset only after the text has parsed: a failed read leaves `out` alone, and a successful one
    // mixes in nothing from its earlier content.
    out = DataClondSession();
    readJsonString(doc, "v", out.version);
    readJsonString(doc, "udid", out.udid);
    readJsonString(doc, "deviceId", out.deviceId);
    readJsonInt64(doc, "uid", out.uid);
    readJsonInt64(doc, "st", out.st);
    readJsonInt64(doc, "et", out.et);
    readJsonInt(doc, "btid", out.event.tid);
    readJsonString(doc, "bpid", out.event.pid);
    readJsonInt64(doc, "bst", out.event.st);
    readJsonInt64(doc, "bvt", out.event.vt);
    readJsonInt64(doc, "bsn", out.event.serial);
    out.event.controlList = readControlObjects(jsonArray(doc, "bclt"));
    return true;
}

// Unlike the event inside the session record, this one includes its end time and uses the plain
// key names.
std::string writeEventRecord(const DataClondItem& event) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("pid");
    writeText(writer, event.pid);
    writer.Key("tid");
    writer.Int(event.tid);
    writer.Key("st");
    writer.Int64(event.st);
    writer.Key("et");
    writer.Int64(event.et);
    writer.Key("vt");
    writer.Int64(event.vt);
    writer.Key("clt");
    writeControlObjects(writer, event.controlList);
    writer.Key("sn");
    writer.Int64(event.serial);
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool readEventRecord(const std::string& plain, DataClondItem& out) {
    rapidjson::Document doc;
    if (!parseJsonObject(doc, plain)) {
        return false;
    }
    // As in `readTempRecord`, `out` changes only once the text has proved readable.
    out = DataClondItem();
    readJsonString(doc, "pid", out.pid);
    readJsonInt(doc, "tid", out.tid);
    readJsonInt64(doc, "st", out.st);
    readJsonInt64(doc, "et", out.et);
    readJsonInt64(doc, "vt", out.vt);
    readJsonInt64(doc, "sn", out.serial);
    out.controlList = readControlObjects(jsonArray(doc, "clt"));
    return true;
}

// Empty lines are passed over without counting as skipped: "A\n\nB" offers two lines to the
// reader, "A" and "B". The last line needs no line feed.
std::vector<DataClondItem> readEventList(const std::string& stored, size_t* skipped) {
    std::vector<DataClondItem> events;
    size_t bad = 0;
    size_t start = 0;
    while (start < stored.size()) {
        size_t end = stored.find('\n', start);
        if (end == std::string::npos) {
            // Without this, `end + 1` would wrap round to zero for a last line with no line feed,
            // and the loop would start over for ever.
            end = stored.size();
        }
        std::string line = stored.substr(start, end - start);
        start = end + 1;
        if (line.empty()) {
            continue;
        }
        // Unscrambled after the split, because each line was scrambled from the first byte of the
        // key.
        scrambleWithKeyA(line);
        DataClondItem event;
        if (readEventRecord(line, event)) {
            events.push_back(std::move(event));
        } else {
            // One unreadable line costs only itself; reading goes on with the next.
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
    // Added after the scrambling so that it stays a real line feed, the separator `readEventList`
    // looks for.
    line.push_back('\n');
    return line;
}

// The values carry no names, so their order is the format: udid, deviceId, uid, version, start,
// end, then the events. The event's serial is left out.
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
        // Here `vt` follows the controls, while `writeEventRecord` puts it before them.
        writer.Int64(event.vt);
        writer.EndArray();
    }
    writer.EndArray();
    writer.EndArray();
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool isUploadArray(const std::string& plain) {
    rapidjson::Document doc;
    // Checks only that the text parses and its root is an array; the number and types of the
    // elements are not looked at.
    return parse(doc, plain) && doc.IsArray();
}

std::string writeKeepList(const std::vector<DataCloudNormalInfo>& entries) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartArray();
    for (const DataCloudNormalInfo& entry : entries) {
        writer.StartObject();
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
    // Cleared only once the root is known to be an array, so a failed read leaves the caller's
    // list as it was.
    out.clear();
    for (const rapidjson::Value& item : doc.GetArray()) {
        DataCloudNormalInfo entry;
        // The info text is what makes an entry; without it the entry is dropped, while the results
        // of reading the other fields are not checked.
        if (!readJsonString(item, "if", entry.info)) {
            continue;
        }
        readJsonString(item, "url", entry.url);
        readJsonString(item, "key", entry.key);
        readJsonInt(item, "id", entry.id);
        readJsonInt(item, "cnt", entry.cnt);
        out.push_back(std::move(entry));
    }
    return true;
}

bool isSafeKeepKey(const std::string& key) {
    // Accepts only what can stand as a single file name: "a.b" passes, "a/b" and ".." do not. A
    // null character is refused because a C path would end there.
    return !key.empty() && key != "." && key != ".." && key.find('/') == std::string::npos &&
           key.find('\\') == std::string::npos && key.find('\0') == std::string::npos;
}
