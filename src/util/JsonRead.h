#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <string>

// Typed reads of the members of the JSON documents the host hands in. A member is taken only when it is present
// and of the expected kind; otherwise the target keeps its value and the read reports false. Any thread.

/// Parses `text` into `doc`; true only when it parses and is an object. Parsing is iterative, so a deeply nested
/// document cannot exhaust the stack.
inline bool parseJsonObject(rapidjson::Document& doc, const std::string& text) {
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    return !doc.HasParseError() && doc.IsObject();
}

/// The member `key` of `object`, or null when `object` is not an object or has no such member.
inline const rapidjson::Value* jsonMember(const rapidjson::Value& object, const char* key) {
    if (!object.IsObject()) {
        return nullptr;
    }
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

/// The member `key` when it is an array, else null.
inline const rapidjson::Value* jsonArray(const rapidjson::Value& object, const char* key) {
    const rapidjson::Value* value = jsonMember(object, key);
    return value != nullptr && value->IsArray() ? value : nullptr;
}

inline bool readJsonInt(const rapidjson::Value& object, const char* key, int32_t& out) {
    const rapidjson::Value* value = jsonMember(object, key);
    if (value == nullptr || !value->IsInt()) {
        return false;
    }
    out = value->GetInt();
    return true;
}

inline bool readJsonInt64(const rapidjson::Value& object, const char* key, int64_t& out) {
    const rapidjson::Value* value = jsonMember(object, key);
    if (value == nullptr || !value->IsInt64()) {
        return false;
    }
    out = value->GetInt64();
    return true;
}

inline bool readJsonString(const rapidjson::Value& object, const char* key, std::string& out) {
    const rapidjson::Value* value = jsonMember(object, key);
    if (value == nullptr || !value->IsString()) {
        return false;
    }
    out.assign(value->GetString(), value->GetStringLength());
    return true;
}
