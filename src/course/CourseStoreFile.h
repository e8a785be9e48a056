#pragma once

#include <rapidjson/document.h>

#include <string>

// The course stores on disk: a JSON object scrambled with EncodeString, written whole through the engine's atomic
// write (a temporary renamed over the file), so a killed writer leaves the previous store or the new one. Only the
// exact file name is ever read; temporaries a killed writer left are never taken for a store. Any thread.

/// The result of reading a store file.
enum class StoreRead {
    kLoaded,   ///< `doc` holds the file's object
    kMissing,  ///< no such file, or an empty one: nothing to load (no log line)
    kBroken,   ///< unreadable, or not a JSON object once unscrambled (one log line naming the file and the place)
};

StoreRead readCourseStoreFile(const std::string& path, rapidjson::Document& doc);

/// Scrambles `json` and writes it over `path`; false when the write failed (the file layer logs it) and the old
/// file is left as it was.
bool writeCourseStoreFile(const std::string& path, const std::string& json);
