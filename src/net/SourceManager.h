#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

/// Finds channel resources (pictures, description texts, audio folders) in the channel package the host
/// downloaded ("<download folder><channel id>/...") or, failing that, among the packaged fallback files
/// ("vora/img/line/<channel id>/...").
///
/// Names given here may come from server data, so a name or a "setting.cfg" piece that could reach outside its
/// folder (absolute, a ".." segment, a backslash) is refused with a log line and gives empty text.
///
/// A channel id below 1 means the current channel (the one the session state shows). Paths returned are the
/// download folder's (absolute) or package-relative ones, ready for the engine's file utilities; empty text
/// means not found. Keeps two caches for the process: description texts and audio folder lists, never
/// refreshed. A singleton created on first use and never destroyed. Engine thread only.
class SourceManager {
public:
    /// Packaged fallback of the channel packages.
    static constexpr const char* kFallbackFolder = "vora/img/line/";
    /// Name of the description text in a channel package.
    static constexpr const char* kDisibleFileName = "disible.txt";
    /// Name of the folder list in an audio folder: folder names cut at "|".
    static constexpr const char* kSettingFileName = "setting.cfg";

    static SourceManager* getInstance();

    /// `base` + `name`.
    std::string getLocalFilePath(const std::string& base, const std::string& name) const;
    /// `base` + `id` + "/" + `name` when that file exists, else `base` + `fallbackId` + "/" + `name` (not checked).
    std::string getLocalFilePath(const std::string& base, const std::string& name, int32_t id,
                                 int32_t fallbackId) const;
    /// The file or folder (`name` ending in "/") `name` of the channel's package when it exists; else, with
    /// `useFallback`, the packaged fallback's when that exists; else empty text.
    std::string getCurChannelFilePathByName(const std::string& name, int32_t channelId, bool useFallback) const;
    /// The channel's help text: the package's "disible.txt" without "\r", or the built-in text of channels 1, 2, 3,
    /// 4 and 6 when there is no such file; empty for other channels and for an empty file. Non-empty answers are
    /// cached by channel id.
    std::string getChannelDisibleById(int32_t channelId);
    /// One of the sub-folder names listed in "setting.cfg" of the channel's folder `name` (cut at "|", spaces and
    /// line breaks removed) that exists there, chosen uniformly at random; empty when there is none. The list is cached
    /// under `cacheKey` once it is non-empty.
    std::string getDirByName(const std::string& name, const std::string& cacheKey, int32_t channelId);
    /// Type 1: a folder of "todayaudio", type 2: of "tomorrowaudio" (by getDirByName, cached per type and
    /// channel); other types give empty text.
    std::string getPathByType(int32_t type, int32_t channelId);

    /// Forgets both caches, as a new process would (tests).
    void clearCaches();

private:
    SourceManager();

    std::map<std::string, std::string> disibleTexts_;             // channel id text -> help text
    std::map<std::string, std::vector<std::string>> folderLists_; // cache key -> folder names
    std::mt19937 random_;
};
