#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

/// A new folder of its own under the system's temporary folder (mkdtemp), removed with everything in it when the
/// object goes. Tests run in parallel processes, so no two share a folder and none removes another's parent.
class TempDir {
public:
    /// `label` starts the folder's name, to tell leftovers apart. Throws when the folder cannot be made.
    explicit TempDir(const std::string& label);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    /// The path with a trailing "/", as the file utilities take folders.
    std::string slashed() const { return path_.string() + "/"; }
    /// `relative` inside the folder, with a trailing "/".
    std::string folder(const std::string& relative) const { return (path_ / relative).string() + "/"; }

private:
    std::filesystem::path path_;
};

} // namespace testing_support
