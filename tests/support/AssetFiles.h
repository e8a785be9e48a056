#pragma once

// Finding sample files for tests that walk the repository's content.

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

/// Regular files under `root` (recursively) whose names end in `suffix` (".xml", "anisound.cfg"), sorted; none
/// when `root` is missing.
std::vector<std::filesystem::path> filesEndingWith(const std::filesystem::path& root, const std::string& suffix);

} // namespace testing_support
