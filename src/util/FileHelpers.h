#pragma once

#include <string>

namespace engine {
class TextureCache;
}

// Whole-file reads through the engine's file search and the small debug log file.

/// The whole content of the file found through the engine's search paths; empty when it is missing or unreadable.
/// Any thread.
std::string GetFileData(const std::string& path);
/// As above; a null path reads as empty.
std::string GetFileData(const char* path);

/// True when the picture file exists (through the search paths), is at most 1049599 bytes long and `cache` loads
/// it; the texture stays cached. False for a null cache. Engine thread.
bool isImgLicit(const std::string& path, engine::TextureCache* cache);
/// The same with the director's texture cache.
bool isImgLicit(const std::string& path);

/// The host's sandbox root, ending in "/"; the writable folder when the host names none (or a relative one), with
/// one log line. The statistics and the debug log live there. Engine thread.
std::string getSandboxRoot();

/// Where writeToFile appends: "kwLog.txt" directly in the host's sandbox folder (the writable folder when the host
/// names none). Engine thread.
std::string getDebugLogPath();

/// Appends a line feed and "<seconds since the epoch>>> <text>" to the debug log, so every entry starts on a new
/// line and the file does not end with one. A log that has grown beyond 1024000 bytes is emptied first.
/// Engine thread (one file, no locking).
void writeToFile(const std::string& text);
