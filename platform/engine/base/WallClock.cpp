/*
 * Answers the time from the system clock until a fixed time is set, and from three shared atomics
 * while it is, with the calendar fields following the same switch.
 */
#include "engine/base/WallClock.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<bool> fixed{false};
std::atomic<int64_t> fixedSeconds{0};
std::atomic<int32_t> fixedOffset{0};
} // namespace

int64_t WallClock::now() {
    if (fixed.load()) {
        return fixedSeconds.load();
    }
    return static_cast<int64_t>(std::time(nullptr));
}

std::tm WallClock::localTime(int64_t seconds) {
    std::tm result{};
    if (fixed.load()) {
        time_t shifted = static_cast<time_t>(seconds + fixedOffset.load());
        gmtime_r(&shifted, &result);
    } else {
        time_t plain = static_cast<time_t>(seconds);
        localtime_r(&plain, &result);
    }
    return result;
}

void WallClock::setFixed(int64_t seconds, int32_t utcOffsetSeconds) {
    fixedSeconds.store(seconds);
    fixedOffset.store(utcOffsetSeconds);
    // The flag goes up last, so a thread that sees it set also sees the seconds and offset stored
    // before it.
    fixed.store(true);
}

void WallClock::advance(int64_t seconds) { fixedSeconds.fetch_add(seconds); }

void WallClock::clearFixed() { fixed.store(false); }

bool WallClock::isFixed() { return fixed.load(); }

} // namespace engine
