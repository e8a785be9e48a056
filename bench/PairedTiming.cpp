/*
 * Gives the paired benchmarks their median, pool draining, process setup and summary lookups.
 */
#include "PairedTiming.h"

#include "engine/base/AutoreleasePool.h"

#include <malloc.h>
#include <sched.h>

#include <algorithm>

namespace bench {

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    // Partial ordering is enough to place the middle value: {4, 1, 3, 2} has its middle at index 2
    // and gives 3.
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

void drainAutoreleasePool() {
    engine::PoolManager::getInstance().getCurrentPool()->clear();
}

void keepMemoryAndCore() {
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    const int core = sched_getcpu();
    // A negative core means the lookup failed; the affinity then stays as it was.
    if (core >= 0) {
        cpu_set_t cores;
        CPU_ZERO(&cores);
        CPU_SET(core, &cores);
        sched_setaffinity(0, sizeof(cores), &cores);
    }
}

const char* verdict(bool met) {
    return met ? "MET   " : "MISSED";
}

const Median* findMedian(const std::map<std::string, Median>& medians, const std::string& name) {
    const auto it = medians.find(name);
    return it == medians.end() ? nullptr : &it->second;
}

} // namespace bench
