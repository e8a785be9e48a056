#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

/// The repository's `assets/` folder (found from this source file, so benchmarks run from any folder).
std::filesystem::path assetsFolder();

/// Regular files under `root` (recursively) whose extension is `extension` (".xml"), sorted; none when `root` is
/// missing.
std::vector<std::filesystem::path> filesWithExtension(const std::filesystem::path& root, const std::string& extension);

} // namespace bench
