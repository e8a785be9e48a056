// The shared speech collection and the texts of a saying.

#include "scenes/Speak.h"

#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "scenes/CfgParseHelper.h"
#include "util/TextHelpers.h"

#include <cmath>
#include <cstdlib>

std::map<std::string, _singleCfgInfo> Speak::m_cfgInfoCollect;

namespace {

const char* const kRecordSeparator = "-----";
const char* const kPartSeparator = "#####";

// Step times are decimal seconds; anything unreadable counts as the start of the saying.
float toSeconds(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const float value = std::strtof(begin, &end);
    return end == begin || !std::isfinite(value) ? 0.0f : value;
}

bool flagOf(const std::string& text) {
    return !text.empty() && text != "0" && text != "false";
}

} // namespace

std::map<std::string, _singleCfgInfo> Speak::parseCfgCollection(const std::string& text, const std::string& source,
                                                                int* leftOut) {
    std::map<std::string, _singleCfgInfo> records;
    int unreadable = 0;
    std::string firstUnreadable;
    for (const std::string& record : splitComponents(text, kRecordSeparator, true)) {
        std::vector<std::string> parts = splitComponents(record, kPartSeparator, true);
        std::string key = parts.empty() ? std::string() : parts[0];
        string_replace(key, "\r", "");
        string_replace(key, "\n", "");
        if (key.empty() && parts.size() <= 1) {
            continue; // the blank between two separators, or after the last one
        }
        if (key.empty() || parts.size() < 2) {
            if (unreadable++ == 0) {
                firstUnreadable = key.substr(0, 40);
            }
            continue;
        }
        if (records.count(key) != 0) {
            continue; // the first record of a key wins
        }
        _singleCfgInfo& info = records[key];
        info.key = key;
        info.actionText = parts[1];
        info.nickText = parts.size() > 2 ? parts[2] : std::string();
    }
    if (unreadable > 0) {
        engine::logWarning("[speech] %s: %d record(s) without a key and an action text left out (first: \"%s\"); "
                           "records are separated by \"-----\", key and texts by \"#####\"",
                           source.c_str(), unreadable, firstUnreadable.c_str());
    }
    if (leftOut) {
        *leftOut = unreadable;
    }
    return records;
}

void Speak::readCfgByPath(const std::string& path) {
    clearCfg();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (path.empty() || !files->isFileExist(path)) {
        return;
    }
    int leftOut = 0;
    m_cfgInfoCollect = parseCfgCollection(files->getStringFromFile(path), path, &leftOut);
    if (m_cfgInfoCollect.empty() && leftOut == 0) {
        engine::logWarning("[speech] %s holds no sayings; every saying reads its own folder", path.c_str());
    }
}

void Speak::clearCfg() {
    m_cfgInfoCollect.clear();
}

std::string Speak::getSingleCfgKey(const std::string& path, std::string& dir) {
    if (path.empty() || m_cfgInfoCollect.empty()) {
        return std::string();
    }
    std::string key = path;
    // The search starts before the last character, so that "a/b/" names "b" in "a/".
    const size_t slash = path.size() >= 2 ? path.rfind('/', path.size() - 2) : std::string::npos;
    if (slash != std::string::npos) {
        dir = path.substr(0, slash + 1);
        key = path.substr(slash + 1);
    }
    if (!key.empty() && key.back() == '/') {
        key.pop_back();
    }
    return m_cfgInfoCollect.count(key) != 0 ? key : std::string();
}

bool Speak::parseActionText(const std::string& text, SpeakActionText& out) {
    const std::vector<std::string> lines = CfgParseHelper::splitLines(text);
    out = SpeakActionText();
    if (lines.empty()) {
        return false;
    }
    out.lineCount = lines.size();
    const std::vector<std::string> fields = splitComponents(lines[0], "|", true);
    const std::vector<std::string> header =
        fields.empty() ? std::vector<std::string>() : splitComponents(fields[0], ",", true);
    if (!header.empty()) {
        out.animName = header[0];
    }
    if (header.size() > 1 && header[1] != "null") {
        out.soundName = header[1];
    }
    out.bubble = header.size() > 2 && flagOf(header[2]);
    out.nameMode = header.size() > 3 ? __toInt(header[3]) : 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> stepFields = splitComponents(lines[i], "|", true);
        SpeakStep step;
        if (!stepFields.empty()) {
            step.time = toSeconds(stepFields[0]);
        }
        if (stepFields.size() > 1) {
            const std::vector<std::string> anim = splitComponents(stepFields[1], ",", true);
            step.animName = anim.empty() ? std::string() : anim[0];
            step.animIndex = anim.size() > 1 ? __toInt(anim[1]) : 0;
            step.loop = anim.size() > 2 ? __toInt(anim[2]) : 1;
        }
        if (stepFields.size() > 2) {
            step.extra = stepFields[2];
        }
        out.steps.push_back(step);
    }
    return true;
}
