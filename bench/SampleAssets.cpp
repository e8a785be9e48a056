/*
 * Locates the sample files that benchmarks read, using the path compiled into this source file.
 */
#include "SampleAssets.h"

#include <algorithm>

namespace bench {

namespace fs = std::filesystem;

fs::path assetsFolder() {
    // The first parent is bench/, the second the repository root.
    return fs::path(__FILE__).parent_path().parent_path() / "assets";
}

std::vector<fs::path> filesWithExtension(const fs::path& root, const std::string& extension) {
    std::vector<fs::path> found;
    if (fs::exists(root)) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file() && entry.path().extension() == extension) {
                found.push_back(entry.path());
            }
        }
    }
    // Directory iteration order is unspecified; sorting makes it repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace bench
