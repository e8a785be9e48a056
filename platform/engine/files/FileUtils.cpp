/*
 * Turns names into full paths, reads whole files, lists folders, and replaces files by renaming a
 * finished temporary over them. Relative reads go through fullPathForFilename, which tries the
 * search paths in order and remembers what it finds; relative writes go through writeTarget into
 * the writable folder. A lookup copies the search paths under mutex_ and asks the disk after
 * releasing it. Removing or renaming drops the remembered paths, since they may name what is gone.
 * Property lists are read as plain bytes and handed to PropertyListReader.
 */
#include "engine/files/FileUtils.h"

#include "engine/base/Log.h"
#include "engine/files/PropertyListReader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace engine {
namespace {

// Guards creating and destroying the instance, not the use of the pointer afterwards.
std::mutex instanceMutex;
std::unique_ptr<FileUtils> instance;

// Lets callers join a folder and a name by plain concatenation: "a" becomes "a/", "a/" stays as it
// is.
std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

// An empty path stands for the current folder. With the process in /home/app, "writable" gives
// "/home/app/writable/". The error_code overloads report failure without throwing, and the path is
// then kept as given.
std::string absoluteFolder(const std::string& path) {
    std::error_code error;
    fs::path absolute = path.empty() ? fs::current_path(error) : fs::absolute(path, error);
    return withSlash(error ? path : absolute.string());
}

// Follows symbolic links, so a link to a folder counts as a folder. A failing stat, for a missing
// path or one that may not be searched, answers false.
bool statIs(const std::string& path, mode_t kind) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == kind;
}

// Accepts a file, a folder or a special file alike; callers that care about the kind use statIs as
// well.
bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Keeps the final slash: "a/b.txt" gives "a/", "/b.txt" gives "/". A bare "b.txt" gives an empty
// text, which callers take as the current folder.
std::string parentFolder(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// One write call may take only part of the data, so this loops over the rest: if 6 of 10 bytes go
// out first, the next call starts at byte 6 with 4 left. Size 0 succeeds without a call.
bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            // A signal arrived before a byte was written; the same range is tried again.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// The rename itself lives in the folder's entry list; syncing the folder makes it survive a power cut too.
void syncFolder(const std::string& folder) {
    // An empty folder means the target has no slash and lies in the current folder. Failures are
    // ignored because the rename has already taken place.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Guards writeHook, which setWriteHook may replace while a write on another thread is about to
// copy it.
std::mutex writeHookMutex;
FileUtils::WriteHook writeHook;

// isWriteTemporary recognises leftovers by this same text, so changing it would leave temporaries
// already on disk unrecognised.
constexpr const char* kTemporaryPrefix = ".tmp.";

// Checks the half-open range from `from` to `to`. An empty range is no number, which is what
// rejects ".tmp..5".
bool isNumber(const std::string& text, size_t from, size_t to) {
    return from < to &&
           std::all_of(text.begin() + from, text.begin() + to, [](char c) { return c >= '0' && c <= '9'; });
}

/// "<pid>.<n>" from `from` to the end.
bool endsWithSerial(const std::string& name, size_t from) {
    // For ".tmp.812.3" with `from` 5, the dot is at 8, leaving "812" and "3". A further dot would
    // fall into the second range and fail the digit test.
    const size_t dot = name.find('.', from);
    return dot != std::string::npos && isNumber(name, from, dot) && isNumber(name, dot + 1, name.size());
}

// Unique per process and call, so concurrent writers of one folder never share a temporary. Hidden and without
// the target's name, so that no scan of the folder by name or suffix takes a temporary left by a killed writer for
// the file it was meant to become.
std::string temporaryNameFor(const std::string& target) {
    // The counter restarts at 0 in each process and the process id tells processes apart. In
    // process 812 the first write of "/data/save.json" uses "/data/.tmp.812.0". Staying in the
    // target's folder matters because a rename cannot cross file systems.
    static std::atomic<unsigned> counter{0};
    return parentFolder(target) + kTemporaryPrefix + std::to_string(::getpid()) + "." +
           std::to_string(counter.fetch_add(1));
}

// Copies the hook under the lock and calls it after unlocking, so a hook may itself write a file
// or call setWriteHook without a deadlock. Without a hook the answer is 0 and the write goes on.
int hookBeforeRename(const std::string& target) {
    FileUtils::WriteHook hook;
    {
        std::lock_guard<std::mutex> lock(writeHookMutex);
        if (!writeHook) {
            return 0;
        }
        hook = writeHook;
    }
    return hook(target);
}

// The order carries the guarantee: data is written and synced under the temporary name, then
// renamed, then the folder is synced. Renaming before the data is synced could leave the target's
// name on incomplete content after a power cut.
bool atomicWrite(const uint8_t* data, size_t size, const std::string& target) {
    std::string folder = parentFolder(target);
    if (!folder.empty() && !statIs(folder, S_IFDIR)) {
        std::error_code error;
        fs::create_directories(folder, error);
        // Judged by what is on disk rather than by the error, so a folder that another thread
        // created meanwhile counts as success.
        if (!statIs(folder, S_IFDIR)) {
            logWarning("[files] cannot write %s: cannot create the folder %s: %s", target.c_str(), folder.c_str(),
                       error ? error.message().c_str() : "a file is in the way");
            return false;
        }
    }
    // A file cannot be renamed over a folder; testing first spares writing the temporary and gives
    // a clearer message.
    if (statIs(target, S_IFDIR)) {
        logWarning("[files] cannot write %s: it is a folder", target.c_str());
        return false;
    }
    std::string temporary = temporaryNameFor(target);
    // The finished file gets this mode less the process's umask, whatever mode the file it
    // replaces had. O_CLOEXEC keeps the descriptor out of programs the process starts.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        logWarning("[files] cannot write %s: %s", target.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = writeAll(fd, data, size) && ::fsync(fd) == 0;
    // Saved at once, because the calls below may change errno before the failure is logged.
    int savedErrno = errno;
    // close stands first in the expression so that the descriptor is released even when writing
    // failed.
    ok = (::close(fd) == 0) && ok;
    if (ok) {
        // A non-zero answer is handled like a failed system call: the rename is skipped, the
        // temporary is removed and the old target stays untouched.
        if (int injected = hookBeforeRename(target)) {
            savedErrno = injected;
            ok = false;
        }
    }
    // Replaces an existing target in one step; a reader that already has the old file open goes on
    // reading the old content.
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        savedErrno = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        logWarning("[files] cannot write %s: %s", target.c_str(), std::strerror(savedErrno));
        return false;
    }
    syncFolder(folder);
    return true;
}

} // namespace

FileUtils* FileUtils::getInstance() {
    std::lock_guard<std::mutex> lock(instanceMutex);
    if (!instance) {
        // Uses new because the constructor is private and std::make_unique cannot reach it.
        instance.reset(new FileUtils());
    }
    return instance.get();
}

// Pointers obtained from getInstance dangle after this, so no thread may still be using one.
void FileUtils::destroyInstance() {
    std::lock_guard<std::mutex> lock(instanceMutex);
    instance.reset();
}

// Both folders are made absolute here, so a later change of the current folder does not move them.
// Started in /app, they are "/app/" and "/app/writable/". The writable folder is not created until
// getWritablePath or setWritablePath runs.
FileUtils::FileUtils() : defaultRoot_(absoluteFolder("")), writablePath_(absoluteFolder("writable")) {
    searchPaths_.push_back(defaultRoot_);
}

// --- roots and search paths -------------------------------------------------------------------------------------

void FileUtils::setDefaultResourceRootPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string root = absoluteFolder(path);
    // The old root entry follows the root; explicit entries keep their place.
    std::replace(searchPaths_.begin(), searchPaths_.end(), defaultRoot_, root);
    // Assigned after the replacement above, which needs the old value to find its entry.
    defaultRoot_ = root;
    fullPathCache_.clear();
}

const std::string& FileUtils::getDefaultResourceRootPath() const {
    return defaultRoot_;
}

void FileUtils::setWritablePath(const std::string& path) {
    std::string folder = absoluteFolder(path);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        logWarning("[files] cannot create the writable folder %s: %s", folder.c_str(), error.message().c_str());
    }
    // The folder is stored even when creating it failed; getWritablePath tries again whenever it
    // finds the folder missing.
    std::lock_guard<std::mutex> lock(mutex_);
    writablePath_ = folder;
}

std::string FileUtils::getWritablePath() const {
    std::string folder;
    {
        // Takes mutex_, which is not recursive, so neither this method nor writeTarget with a
        // relative path may be called while holding it.
        std::lock_guard<std::mutex> lock(mutex_);
        folder = writablePath_;
    }
    // Brings back a folder that was deleted while the program runs. A failure is not reported
    // here; the path is returned all the same and the write that uses it then fails.
    if (!statIs(folder, S_IFDIR)) {
        std::error_code error;
        fs::create_directories(folder, error);
    }
    return folder;
}

// Reads defaultRoot_ without locking, so callers must hold mutex_. With the root "/app/", "hd"
// gives "/app/hd/" and an empty path gives the root itself.
std::string FileUtils::normalisedSearchPath(const std::string& path) const {
    return withSlash(isAbsolutePath(path) ? path : defaultRoot_ + path);
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(mutex_);
    searchPaths_.clear();
    for (const std::string& path : paths) {
        std::string entry = normalisedSearchPath(path);
        // The first of several equal entries keeps its place. With the root "/app/", the list
        // "hd", "/ext", "hd/" is stored as "/app/hd/", "/ext/", "/app/". Entries are compared as
        // text, so "./hd" would be a separate one.
        if (std::find(searchPaths_.begin(), searchPaths_.end(), entry) == searchPaths_.end()) {
            searchPaths_.push_back(entry);
        }
    }
    if (std::find(searchPaths_.begin(), searchPaths_.end(), defaultRoot_) == searchPaths_.end()) {
        searchPaths_.push_back(defaultRoot_);
    }
    fullPathCache_.clear();
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string entry = normalisedSearchPath(path);
    searchPaths_.erase(std::remove(searchPaths_.begin(), searchPaths_.end(), entry), searchPaths_.end());
    // The iterators are taken after the erase, which would have invalidated earlier ones.
    // Appending also goes behind the package root: with only "/app/" listed, adding "hd" gives
    // "/app/", then "/app/hd/".
    searchPaths_.insert(front ? searchPaths_.begin() : searchPaths_.end(), entry);
    fullPathCache_.clear();
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return searchPaths_;
}

// --- lookup -----------------------------------------------------------------------------------------------------

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) {
        return "";
    }
    if (isAbsolutePath(filename)) {
        // Absolute paths bypass the cache, so this answer reflects the disk at the time of the
        // call.
        return exists(filename) ? filename : "";
    }
    std::vector<std::string> paths;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto cached = fullPathCache_.find(filename);
        if (cached != fullPathCache_.end()) {
            // Returned without asking the disk again. After changes made other than through
            // removeFile, renameFile or removeDirectory, purgeCachedEntries is what makes the
            // lookup start afresh.
            return cached->second;
        }
        // A copy, so that the disk is searched without holding up other threads on the lock.
        paths = searchPaths_;
    }
    for (const std::string& path : paths) {
        // Each stored path ends in "/", so joining is enough. With "/app/hd/" before "/app/", a
        // "ui/a.png" present only in the second fails once, then "/app/ui/a.png" is remembered
        // under "ui/a.png".
        std::string candidate = path + filename;
        if (exists(candidate)) {
            std::lock_guard<std::mutex> lock(mutex_);
            // Only when the search paths did not change meanwhile, so a purge is never undone by a stale answer.
            if (paths == searchPaths_) {
                fullPathCache_[filename] = candidate;
            }
            return candidate;
        }
    }
    // Misses are not remembered, so a file created later is found by the next call.
    return "";
}

void FileUtils::purgeCachedEntries() {
    forgetFullPaths();
}

// Const, with a mutable cache, so that the const removal and rename methods can call it. It locks
// mutex_ itself, so the caller must not hold it.
void FileUtils::forgetFullPaths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    fullPathCache_.clear();
}

bool FileUtils::isAbsolutePath(const std::string& path) const {
    return !path.empty() && path[0] == '/';
}

bool FileUtils::isFileExist(const std::string& filename) const {
    std::string fullPath = fullPathForFilename(filename);
    // The lookup accepts folders too, so the kind is tested on the path it settled on; later
    // search paths are not tried.
    return !fullPath.empty() && statIs(fullPath, S_IFREG);
}

bool FileUtils::isFileExistRaw(const std::string& path) const {
    if (path.empty()) {
        return false;
    }
    return statIs(isAbsolutePath(path) ? path : getDefaultResourceRootPath() + path, S_IFREG);
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const {
    if (dirPath.empty()) {
        return false;
    }
    std::vector<std::string> candidates;
    if (isAbsolutePath(dirPath)) {
        candidates.push_back(dirPath);
    } else {
        // getSearchPaths locks mutex_ itself and so has to run before the locked block below.
        for (const std::string& path : getSearchPaths()) {
            candidates.push_back(path + dirPath);
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& candidate : candidates) {
            // Entries are written with or without the final "/"; both name the same folder.
            std::string other = candidate.back() == '/' ? candidate.substr(0, candidate.size() - 1) : candidate + "/";
            // For "ui" under "/app/" this looks up both "/app/ui" and "/app/ui/".
            for (const std::string& key : {candidate, other}) {
                auto known = directoryCache_.find(key);
                // Only a true entry settles the matter. A false or absent one proves nothing, and
                // the disk is asked after all candidates have been looked up.
                if (known != directoryCache_.end() && known->second) {
                    return true;
                }
            }
        }
    }
    return std::any_of(candidates.begin(), candidates.end(), [](const std::string& c) { return statIs(c, S_IFDIR); });
}

int64_t FileUtils::getFileSize(const std::string& filename) const {
    std::string fullPath = fullPathForFilename(filename);
    struct stat info {};
    // A folder or other special file answers -1 as well, while an empty regular file answers 0.
    if (fullPath.empty() || ::stat(fullPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    return static_cast<int64_t>(info.st_size);
}

// --- reading ----------------------------------------------------------------------------------------------------

bool FileUtils::readWholeFile(const std::string& filename, std::vector<uint8_t>& out) const {
    // Cleared before the first possible return, so a caller that ignores the result sees no old
    // content after a failure.
    out.clear();
    std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) {
        logWarning("[files] cannot find %s", filename.c_str());
        return false;
    }
    // The kind is taken from the opened descriptor, so a path swapped for a folder after the lookup is still caught;
    // non-blocking so that opening a pipe of that name does not wait for a writer.
    int fd = ::open(fullPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        logWarning("[files] cannot read %s: %s", fullPath.c_str(), std::strerror(errno));
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        logWarning("[files] cannot read %s: not a file", fullPath.c_str());
        return false;
    }
    const char* failure = nullptr;
    // Growing the buffer can throw; catching that here lets the descriptor be closed below and
    // turns the failure into a plain false.
    try {
        // The size is a hint: the file may change while it is read, and some files report 0. One byte more than
        // it lets the end be seen without growing the buffer.
        out.resize(static_cast<size_t>(info.st_size) + 1);
        size_t used = 0;
        for (;;) {
            // A 10-byte file gets an 11-byte buffer: the first read may fill 10, the second has
            // one byte of room and returns 0. A file that reports size 0 starts with 1 byte and
            // grows to 2, 4, 8 as needed.
            if (used == out.size()) {
                out.resize(out.size() * 2);
            }
            ssize_t got = ::read(fd, out.data() + used, out.size() - used);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                failure = std::strerror(errno);
                break;
            }
            // Zero means the end of the file only because the growth above guarantees that the
            // read asked for at least one byte.
            if (got == 0) {
                break;
            }
            used += static_cast<size_t>(got);
        }
        // Cuts off the unused room, so the size of `out` is the number of bytes read.
        out.resize(used);
    } catch (const std::exception&) {
        failure = "too large to hold in memory";
    }
    ::close(fd);
    if (failure != nullptr) {
        // Drops a partial read and gives its memory back, so a failure never looks like a shorter
        // file.
        out.clear();
        out.shrink_to_fit();
        logWarning("[files] cannot read %s: %s", fullPath.c_str(), failure);
        return false;
    }
    return true;
}

std::vector<uint8_t> FileUtils::getDataFromFile(const std::string& filename) const {
    std::vector<uint8_t> data;
    // The result can be ignored because a failed read leaves `data` empty.
    readWholeFile(filename, data);
    return data;
}

std::string FileUtils::getStringFromFile(const std::string& filename) const {
    std::vector<uint8_t> data;
    readWholeFile(filename, data);
    // Bytes are taken as they are: no text conversion, and NUL bytes are kept.
    return std::string(data.begin(), data.end());
}

// --- writing ----------------------------------------------------------------------------------------------------

std::vector<std::string> FileUtils::removeWriteTemporaries(const std::string& folder) const {
    std::vector<std::string> removed;
    // The listing is complete before the first removal, so deleting does not disturb the loop.
    // `folder` has to be absolute: the listing takes a relative one inside the package root,
    // removeFile inside the writable folder.
    for (const std::string& name : listFilesInPackage(folder)) {
        if (isWriteTemporary(name) && removeFile(folder + name)) {
            removed.push_back(folder + name);
        }
    }
    return removed;
}

bool FileUtils::isWriteTemporary(const std::string& name) {
    const size_t prefix = std::strlen(kTemporaryPrefix);
    // A name starting with the prefix is decided here: ".tmp.812.3" passes, ".tmp.notes" does not.
    // The search below therefore starts at index 1.
    if (name.compare(0, prefix, kTemporaryPrefix) == 0) {
        return endsWithSerial(name, prefix);
    }
    // Earlier builds named a temporary "<target>.tmp.<pid>.<n>".
    for (size_t at = name.find(kTemporaryPrefix, 1); at != std::string::npos;
         at = name.find(kTemporaryPrefix, at + 1)) {
        // In "save.json.tmp.812.3" the prefix is found at 9 and the serial starts at 14. The
        // search continues after a mismatch because the target's own name may contain the prefix,
        // as in "a.tmp.b.tmp.812.3".
        if (endsWithSerial(name, at + prefix)) {
            return true;
        }
    }
    return false;
}

// A write that has already copied the previous hook still calls that one.
void FileUtils::setWriteHook(WriteHook hook) {
    std::lock_guard<std::mutex> lock(writeHookMutex);
    writeHook = std::move(hook);
}

// An empty path resolves to the writable folder itself, which matters to callers that remove or
// rename.
std::string FileUtils::writeTarget(const std::string& path) const {
    return isAbsolutePath(path) ? path : getWritablePath() + path;
}

bool FileUtils::writeStringToFile(const std::string& text, const std::string& fullPath) const {
    return writeDataToFile(std::vector<uint8_t>(text.begin(), text.end()), fullPath);
}

bool FileUtils::writeDataToFile(const std::vector<uint8_t>& data, const std::string& fullPath) const {
    // An empty name would resolve to the writable folder, so it is refused before that.
    if (fullPath.empty()) {
        logWarning("[files] cannot write a file without a name");
        return false;
    }
    return atomicWrite(data.data(), data.size(), writeTarget(fullPath));
}

bool FileUtils::createDirectory(const std::string& dirPath) const {
    std::string target = writeTarget(dirPath);
    std::error_code error;
    fs::create_directories(target, error);
    if (!statIs(target, S_IFDIR)) {
        logWarning("[files] cannot create the folder %s: %s", target.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

bool FileUtils::removeDirectory(const std::string& dirPath) const {
    std::string target = writeTarget(dirPath);
    std::error_code error;
    // A folder that is already missing is no error, so removing it again answers true.
    fs::remove_all(target, error);
    // Done even after an error, because part of the tree may be gone by then.
    forgetFullPaths();
    if (error || exists(target)) {
        logWarning("[files] cannot remove the folder %s: %s", target.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

bool FileUtils::removeFile(const std::string& path) const {
    std::string target = writeTarget(path);
    // unlink does not remove folders; those go through removeDirectory.
    if (::unlink(target.c_str()) != 0) {
        if (errno != ENOENT) {
            logWarning("[files] cannot remove %s: %s", target.c_str(), std::strerror(errno));
        }
        return false;
    }
    forgetFullPaths();
    return true;
}

bool FileUtils::renameFile(const std::string& oldFullPath, const std::string& newFullPath) const {
    std::string from = writeTarget(oldFullPath);
    std::string to = writeTarget(newFullPath);
    // An existing file at the new path is replaced. Missing parent folders are not created, and a
    // move to another file system fails.
    if (::rename(from.c_str(), to.c_str()) != 0) {
        logWarning("[files] cannot rename %s to %s: %s", from.c_str(), to.c_str(), std::strerror(errno));
        return false;
    }
    forgetFullPaths();
    return true;
}

// --- package listings -------------------------------------------------------------------------------------------

std::vector<std::string> FileUtils::listPackage(const std::string& folder, bool directories) const {
    // The search paths play no part here; a relative folder is looked for in the package root
    // alone.
    std::string root = isAbsolutePath(folder) ? folder : getDefaultResourceRootPath() + folder;
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(root, error);
    if (error) {
        logDebug("[files] cannot list %s: %s", root.c_str(), error.message().c_str());
        return names;
    }
    for (const fs::directory_entry& entry : it) {
        std::error_code kindError;
        // An entry whose kind cannot be determined is left out of both listings. Links are judged
        // by what they point to.
        if (directories ? entry.is_directory(kindError) : entry.is_regular_file(kindError)) {
            names.push_back(entry.path().filename().string());
        }
    }
    // The file system returns entries in no particular order; sorting makes the result repeatable.
    // By byte order "Z" comes before "a".
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> FileUtils::listFilesInPackage(const std::string& folder) const {
    return listPackage(folder, false);
}

std::vector<std::string> FileUtils::listDirectoriesInPackage(const std::string& folder) const {
    return listPackage(folder, true);
}

// --- property lists ---------------------------------------------------------------------------------------------

ValueMap FileUtils::getValueMapFromFile(const std::string& filename) const {
    std::vector<uint8_t> data;
    // readWholeFile has already logged the reason, so parsing is skipped rather than adding a
    // second message.
    if (!readWholeFile(filename, data)) {
        return {};
    }
    return getValueMapFromData(reinterpret_cast<const char*>(data.data()), data.size(), filename);
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& filename) const {
    std::vector<uint8_t> data;
    if (!readWholeFile(filename, data)) {
        return {};
    }
    Value root = PropertyListReader::read(data.data(), data.size(), filename, Value::Type::Vector);
    // Asks for an array root because asValueVector is called on whatever comes back. `root` is
    // local, so its content may be moved out.
    return std::move(root.asValueVector());
}

ValueMap FileUtils::getValueMapFromData(const char* data, size_t size, const std::string& origin) {
    Value root = PropertyListReader::read(data, size, origin, Value::Type::Map);
    return std::move(root.asValueMap());
}

Value FileUtils::getValueFromData(const char* data, size_t size, const std::string& origin) {
    // Null as the wanted kind places no demand on the root.
    return PropertyListReader::read(data, size, origin, Value::Type::Null);
}

// Works on the text alone, segment by segment, and never asks the disk whether the name exists.
bool FileUtils::isNameInsideFolder(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        return false;
    }
    size_t start = 0;
    // The "<=" admits an empty last segment: for "a/" the second round has start 2 and length 0,
    // then start becomes 3 and the loop ends.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        end = end == std::string::npos ? name.size() : end;
        // Only a segment of exactly two dots is refused, so "a..b" and "..." pass. In "a/../b" the
        // second segment spans 2 to 4 and is rejected.
        if (end - start == 2 && name.compare(start, 2, "..") == 0) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

} // namespace engine
