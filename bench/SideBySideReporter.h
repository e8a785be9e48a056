#pragma once

// A console reporter that also keeps the median of every benchmark, so that after the run it can print pairs
// side by side (ratios of medians) and whether each goal was met.

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

/// One benchmark's medians over its repetitions.
struct Median {
    double cpuNs = 0.0;  ///< CPU time per iteration, nanoseconds
    double realNs = 0.0; ///< wall time per iteration, nanoseconds
    int64_t repetitions = 0;
    std::map<std::string, double> counters;
    double counter(const std::string& name) const;
};

class SideBySideReporter : public benchmark::ConsoleReporter {
public:
    /// Receives the medians by benchmark name once every benchmark has run; prints the summary lines.
    using Summary = std::function<void(const std::map<std::string, Median>&)>;

    explicit SideBySideReporter(Summary summary);
    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;

private:
    Summary summary_;
    std::map<std::string, Median> medians_;
};

} // namespace bench
