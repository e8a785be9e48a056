#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

namespace engine {

/// The device clock in whole seconds since the epoch, and the local calendar time.
/// Tests fix it instead of sleeping. Any thread (the override is atomic).
class WallClock {
public:
    static int64_t now();
    /// Local time of `seconds`; with a fixed clock, computed with the fixed UTC offset instead of the machine's zone.
    static std::tm localTime(int64_t seconds);
    static std::tm localNow() { return localTime(now()); }

    /// Fixes the clock at `seconds` with a local offset from UTC (seconds east). `clearFixed` returns to the device.
    static void setFixed(int64_t seconds, int32_t utcOffsetSeconds = 0);
    static void advance(int64_t seconds); ///< moves a fixed clock forward; no effect on the device clock
    static void clearFixed();
    static bool isFixed();
};

} // namespace engine
