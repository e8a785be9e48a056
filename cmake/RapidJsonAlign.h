#pragma once

// Read before every source of a target that uses RapidJSON (cmake/Dependencies.cmake), so that all of them agree.
// RapidJSON's allocators align their blocks to 4 bytes on 32-bit targets, but its values hold doubles and 64-bit
// integers, which ARM's 32-bit ABI aligns to 8; aligning to 8 everywhere changes nothing on 64-bit targets.

#include <cstddef>

#define RAPIDJSON_ALIGN(x) (((x) + static_cast<std::size_t>(7u)) & ~static_cast<std::size_t>(7u))
