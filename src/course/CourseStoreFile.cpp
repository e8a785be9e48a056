/*
 * Loads and saves a scrambled JSON object as one whole file. Reading goes from raw bytes through
 * DecodeString to the parser, and writing runs EncodeString before the file layer stores the
 * bytes. The caller may use the document only after kLoaded.
 */
#include "course/CourseStoreFile.h"

#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "util/ScrambleHelpers.h"

#include <rapidjson/error/en.h>

#include <vector>

StoreRead readCourseStoreFile(const std::string& path, rapidjson::Document& doc) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!files->isFileExistRaw(path)) {
        return StoreRead::kMissing;
    }
    std::vector<uint8_t> data;
    if (!files->readWholeFile(path, data)) {
        return StoreRead::kBroken; // the file layer named the file and the cause
    }
    if (data.empty()) {
        return StoreRead::kMissing;
    }
    std::string text(data.begin(), data.end());
    DecodeString(text);
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (doc.HasParseError()) {
        // The size is that of the file, while the offset counts in the unscrambled text.
        engine::logWarning("[course] store %s is corrupted (%zu bytes): %s at offset %zu; not loaded", path.c_str(),
                           data.size(), rapidjson::GetParseError_En(doc.GetParseError()), doc.GetErrorOffset());
        return StoreRead::kBroken;
    }
    // RapidJSON member lookups require an object, so valid JSON such as an array is refused here.
    if (!doc.IsObject()) {
        engine::logWarning("[course] store %s is corrupted (%zu bytes): not a JSON object; not loaded", path.c_str(),
                           data.size());
        return StoreRead::kBroken;
    }
    return StoreRead::kLoaded;
}

bool writeCourseStoreFile(const std::string& path, const std::string& json) {
    // EncodeString changes its argument in place, hence the copy.
    std::string bytes = json;
    EncodeString(bytes);
    return engine::FileUtils::getInstance()->writeStringToFile(bytes, path);
}
