/*
 * The constructor makes the folder and stores its path, which the destructor deletes.
 */
#include "support/TempDir.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace testing_support {

TempDir::TempDir(const std::string& label) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("pelorin-" + label + "-XXXXXX")).string();
    // Replaces the X's inside pattern itself, so pattern then holds the real name.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace testing_support
