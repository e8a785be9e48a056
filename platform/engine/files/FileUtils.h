#pragma once

#include "engine/base/Value.h"

#include <cstdint>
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
    /// The package root; ends with "/". Default: the current folder.
    void setDefaultResourceRootPath(const std::string& path);
    const std::string& getDefaultResourceRootPath() const;
    /// The writable folder; ends with "/"; created when missing. Default: "./writable/".
    void setWritablePath(const std::string& path);
    std::string getWritablePath() const;
    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path, bool front = false);
    std::vector<std::string> getSearchPaths() const;

    // --- lookup -------------------------------------------------------------------------------------------------
    /// The full path of an existing file or directory found through the search paths (results are cached), the
    /// path itself when absolute and existing, or an empty text when nothing is found.
    std::string fullPathForFilename(const std::string& filename) const;
    void purgeCachedEntries();
    bool isAbsolutePath(const std::string& path) const;
    /// Through the search paths (a relative name) or as given (absolute).
    bool isFileExist(const std::string& filename) const;
    /// Exactly the path given, no search.
    bool isFileExistRaw(const std::string& path) const;
    bool isDirectoryExist(const std::string& dirPath) const;
    int64_t getFileSize(const std::string& filename) const; ///< -1 when missing

    // --- reading ------------------------------------------------------------------------------------------------
    /// Whole file through the lookup; empty when missing or unreadable (with a log line).
    std::vector<uint8_t> getDataFromFile(const std::string& filename) const;
    std::string getStringFromFile(const std::string& filename) const;

    // --- writing (absolute or writable-relative paths) ----------------------------------------------------------
    /// Writes to a temporary file in the same folder and renames it over the target, so readers see the old or
    /// the new content, never half. Creates missing parent folders. False with a log line on failure.
    bool writeStringToFile(const std::string& text, const std::string& fullPath) const;
    bool writeDataToFile(const std::vector<uint8_t>& data, const std::string& fullPath) const;
    bool createDirectory(const std::string& dirPath) const; ///< with parents; true when it exists afterwards
    bool removeDirectory(const std::string& dirPath) const; ///< recursive
    bool removeFile(const std::string& path) const;
    bool renameFile(const std::string& oldFullPath, const std::string& newFullPath) const;

    // --- package listings ---------------------------------------------------------------------------------------
    /// Names (not paths) of the files directly inside a package folder (relative to the package root), name order.
    std::vector<std::string> listFilesInPackage(const std::string& folder) const;
    /// Names of the sub-folders directly inside a package folder, name order.
    std::vector<std::string> listDirectoriesInPackage(const std::string& folder) const;

    // --- directory cache ----------------------------------------------------------------------------------------
    /// Directory paths known to exist, consulted by isDirectoryExist before the file system. Callers clear and
    /// refill it (the launch rebuilds it from a shipped list). Engine thread.
    std::unordered_map<std::string, bool>& directoryCache() { return directoryCache_; }

    // --- property lists -----------------------------------------------------------------------------------------
    /// The XML property list's root dictionary / array; empty (with a log line naming the file) when the file is
    /// missing, malformed or of the other root kind.
    ValueMap getValueMapFromFile(const std::string& filename) const;
    ValueVector getValueVectorFromFile(const std::string& filename) const;
    /// The same from bytes in memory; `origin` names the source in log lines.
    static ValueMap getValueMapFromData(const char* data, size_t size, const std::string& origin);
    static Value getValueFromData(const char* data, size_t size, const std::string& origin);

private:
    FileUtils();

    mutable std::mutex mutex_;
    std::string defaultRoot_;
    std::string writablePath_;
    std::vector<std::string> searchPaths_;
    mutable std::unordered_map<std::string, std::string> fullPathCache_;
    std::unordered_map<std::string, bool> directoryCache_;
};

} // namespace engine
