/*
 * Walks a folder tree and collects the regular files whose names have a given ending.
 */
#include "support/AssetFiles.h"

#include <algorithm>

namespace testing_support {

namespace fs = std::filesystem;

std::vector<fs::path> filesEndingWith(const fs::path& root, const std::string& suffix) {
    std::vector<fs::path> found;
    // The iterator would throw on a missing root.
    if (!fs::exists(root)) {
        return found;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        // The length is tested first, because the subtraction below would wrap around for a name
        // shorter than the suffix.
        if (entry.is_regular_file() && name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            found.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting makes runs repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace testing_support
