/*
 * Passes every report on to the console and keeps one set of medians per benchmark name, which
 * Finalize hands to the summary callback.
 */
#include "SideBySideReporter.h"

#include <ostream>
#include <utility>

namespace bench {

double Median::counter(const std::string& name) const {
    auto found = counters.find(name);
    return found == counters.end() ? 0.0 : found->second;
}

SideBySideReporter::SideBySideReporter(Summary summary)
    : benchmark::ConsoleReporter(OO_None), summary_(std::move(summary)) {}

void SideBySideReporter::ReportRuns(const std::vector<Run>& reports) {
    for (const Run& run : reports) {
        bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        // A benchmark run once (no repetitions) is its own median.
        bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (run.error_occurred || !(median || single)) {
            continue;
        }
        // The multiplier is units per second: 1e6 for microseconds, so toNs is 1000.
        const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        // function_name leaves out suffixes such as "/real_time", so keys equal the registered
        // names.
        Median& m = medians_[run.run_name.function_name];
        m.cpuNs = run.GetAdjustedCPUTime() * toNs;
        m.realNs = run.GetAdjustedRealTime() * toNs;
        m.repetitions = run.repetitions;
        for (const auto& [name, counter] : run.counters) {
            m.counters[name] = counter.value;
        }
    }
    ConsoleReporter::ReportRuns(reports);
}

void SideBySideReporter::Finalize() {
    ConsoleReporter::Finalize();
    // Flushed first so that the console table comes before whatever the summary prints.
    GetOutputStream().flush();
    summary_(medians_);
}

} // namespace bench
