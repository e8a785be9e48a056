#include "util/ScrambleHelpers.h"

#include "engine/base/Log.h"

#include <mutex>

namespace {

struct Keys {
    std::mutex mutex;
    std::string record = "Tz7hQe2Vn$%&";
    std::string host = "qwmtzrhk7392nxcv";
};

Keys& keys() {
    static Keys instance;
    return instance;
}

void setKey(std::string Keys::*which, const std::string& key, const char* name) {
    if (key.empty()) {
        engine::logWarning("[app] refusing an empty %s scramble key; keeping the current one", name);
        return;
    }
    std::lock_guard<std::mutex> lock(keys().mutex);
    keys().*which = key;
}

std::string getKey(std::string Keys::*which) {
    std::lock_guard<std::mutex> lock(keys().mutex);
    return keys().*which;
}

} // namespace

char encryptChar(char a, char b) {
    return static_cast<char>(a ^ b);
}

std::string strSimpleEncrypt(const std::string& text, const std::string& key) {
    if (key.empty()) {
        return text;
    }
    std::string out = text;
    for (size_t i = 0; i < out.size(); ++i) {
        // Zero bytes are kept as well as produced-zero ones, so the transformation stays its own inverse.
        char mixed = encryptChar(text[i], key[i % key.size()]);
        if (mixed != 0 && text[i] != 0) {
            out[i] = mixed;
        }
    }
    return out;
}

std::string strSimpleDecrypt(const std::string& text, const std::string& key) {
    return strSimpleEncrypt(text, key);
}

void EncodeString(std::string& text) {
    const std::string key = getRecordScrambleKey();
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = encryptChar(text[i], key[i % key.size()]);
    }
}

void DecodeString(std::string& text) {
    EncodeString(text);
}

void setRecordScrambleKey(const std::string& key) {
    setKey(&Keys::record, key, "record");
}

std::string getRecordScrambleKey() {
    return getKey(&Keys::record);
}

void setHostScrambleKey(const std::string& key) {
    setKey(&Keys::host, key, "host");
}

std::string getHostScrambleKey() {
    return getKey(&Keys::host);
}
