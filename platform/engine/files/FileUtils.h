#pragma once

#include "engine/base/Value.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

/// The engine's file utilities: a package root (the packaged assets; a folder on Linux), ordered search paths,
/// the writable folder, full-path lookup with a cache, existence tests, whole-file reads and atomic writes, folder
/// listings inside the package, the directory cache and the XML property-list reader.
///
/// Relative paths resolve through the search paths in order; a search path that is itself relative is taken
/// inside the package root. Absolute paths are used as given. Reads and existence tests may be called from any
/// thread (the caches are locked); changing the search paths or the roots is for the engine thread.
class FileUtils {
public:
    static FileUtils* getInstance();
    /// Forgets every setting and cache; the next getInstance starts afresh (tests).
    static void destroyInstance();

    // --- roots and search paths ---------------------------------------------------------------------------------
    /// The package root, made absolute; ends with "/". Default: the current folder. The root's entry in the search
    /// paths follows it.
    void setDefaultResourceRootPath(const std::string& path);
    const std::string& getDefaultResourceRootPath() const;
    /// The writable folder; ends with "/"; created when missing. Default: "./writable/".
    void setWritablePath(const std::string& path);
    std::string getWritablePath() const;
    /// Entries are stored as full paths ending in "/" (a relative one inside the package root), without
    /// duplicates; the package root is appended when missing, so it is searched last. Purges the lookup cache.
    void setSearchPaths(const std::vector<std::string>& paths);
    /// Appends, or with `front` puts first; a path already listed moves there. Purges the lookup cache.
    void addSearchPath(const std::string& path, bool front = false);
    /// Full paths, highest priority first.
    std::vector<std::string> getSearchPaths() const;

    // --- lookup -------------------------------------------------------------------------------------------------
    /// The full path of an existing file or directory found through the search paths (results are cached), the
    /// path itself when absolute and existing, or an empty text when nothing is found.
    std::string fullPathForFilename(const std::string& filename) const;
    void purgeCachedEntries();
    bool isAbsolutePath(const std::string& path) const;
    /// True for a non-empty relative name that stays inside the folder it is joined to: not absolute, no ".."
    /// segment, no backslash, no NUL. For names that come from content or server data. Any thread.
    static bool isNameInsideFolder(const std::string& name);
    /// Through the search paths (a relative name) or as given (absolute).
    bool isFileExist(const std::string& filename) const;
    /// Exactly the path given, no search: absolute, or relative to the package root.
    bool isFileExistRaw(const std::string& path) const;
    /// Through the search paths (relative) or as given (absolute); a true entry of the directory cache for a
    /// candidate (with or without the final "/") answers before the file system is asked.
    bool isDirectoryExist(const std::string& dirPath) const;
    int64_t getFileSize(const std::string& filename) const; ///< -1 when missing

    // --- reading ------------------------------------------------------------------------------------------------
    /// Whole file through the lookup; empty when missing or unreadable (with a log line).
    std::vector<uint8_t> getDataFromFile(const std::string& filename) const;
    std::string getStringFromFile(const std::string& filename) const;
    /// The same, telling an empty file from a failure: false with one log line naming the file when it is missing,
    /// not a regular file (a folder) or cannot be read (an I/O error). Never throws.
    bool readWholeFile(const std::string& filename, std::vector<uint8_t>& out) const;

    // --- writing (absolute or writable-relative paths) ----------------------------------------------------------
    /// Writes to a temporary file in the same folder and renames it over the target, so readers see the old or
    /// the new content, never half. Creates missing parent folders. False with a log line on failure.
    bool writeStringToFile(const std::string& text, const std::string& fullPath) const;
    bool writeDataToFile(const std::vector<uint8_t>& data, const std::string& fullPath) const;
    bool createDirectory(const std::string& dirPath) const; ///< with parents; true when it exists afterwards
    bool removeDirectory(const std::string& dirPath) const; ///< recursive
    bool removeFile(const std::string& path) const;         ///< false when missing (no log line) or not removable
    bool renameFile(const std::string& oldFullPath, const std::string& newFullPath) const;
    /// Whether a file name (not a path) is one a write gives its temporary: what a writer killed before its rename
    /// leaves behind. Such names are hidden and hold nothing of the target's name, so scans by name or suffix pass
    /// them by; a folder's owner may remove them when no write of its own runs. Any thread.
    static bool isWriteTemporary(const std::string& name);
    /// Removes the write temporaries directly inside `folder` (a full path ending in "/"); answers the paths removed.
    /// Only for a folder's owner at a moment when none of its writes runs. Engine thread.
    std::vector<std::string> removeWriteTemporaries(const std::string& folder) const;
    /// Answers 0 to let a write go on, or an errno value to fail it as the system would (ENOSPC for a full disk).
    using WriteHook = std::function<int(const std::string& target)>;
    /// Test seam: every write calls `hook` once its temporary holds the data, just before the rename over
    /// `target`; a failed write removes its temporary. Null (the default) for none. Any thread.
    static void setWriteHook(WriteHook hook);

    // --- package listings ---------------------------------------------------------------------------------------
    /// Names (not paths) of the files directly inside a package folder (relative to the package root, or absolute),
    /// in byte order of the names; empty when the folder is missing.
    std::vector<std::string> listFilesInPackage(const std::string& folder) const;
    /// Names of the sub-folders directly inside a package folder, name order.
    std::vector<std::string> listDirectoriesInPackage(const std::string& folder) const;

    // --- directory cache ----------------------------------------------------------------------------------------
    /// Directory paths known to exist, consulted by isDirectoryExist before the file system. Callers clear and
    /// refill it (the launch rebuilds it from a shipped list) on the engine thread while no other thread runs a
    /// directory test; isDirectoryExist reads it under the lock.
    std::unordered_map<std::string, bool>& directoryCache() { return directoryCache_; }

    // --- property lists -----------------------------------------------------------------------------------------
    /// The XML property list's root dictionary / array; empty (with one log line naming the file and the problem)
    /// when the file is missing, malformed or of the other root kind. See PropertyListReader for the value kinds.
    ValueMap getValueMapFromFile(const std::string& filename) const;
    ValueVector getValueVectorFromFile(const std::string& filename) const;
    /// The same from bytes in memory; `origin` names the source in log lines.
    static ValueMap getValueMapFromData(const char* data, size_t size, const std::string& origin);
    /// Any root kind; null when the bytes are not a property list.
    static Value getValueFromData(const char* data, size_t size, const std::string& origin);

private:
    FileUtils();
    /// A search path as stored: inside the package root when relative, ending in "/".
    std::string normalisedSearchPath(const std::string& path) const;
    /// Writes resolve relative paths inside the writable folder.
    std::string writeTarget(const std::string& path) const;
    std::vector<std::string> listPackage(const std::string& folder, bool directories) const;
    /// After a removal or rename, cached lookups may name what is gone.
    void forgetFullPaths() const;

    mutable std::mutex mutex_;
    std::string defaultRoot_;
    std::string writablePath_;
    std::vector<std::string> searchPaths_;
    mutable std::unordered_map<std::string, std::string> fullPathCache_;
    std::unordered_map<std::string, bool> directoryCache_;
};

} // namespace engine
