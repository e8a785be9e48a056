#pragma once

#include <cstdint>

/// Priority of a request to the host; the request queue serves larger values first and keeps arrival order among
/// equal ones.
using PriorityLevel = int32_t;

constexpr PriorityLevel kDefaultPriorityLevel = 10;
