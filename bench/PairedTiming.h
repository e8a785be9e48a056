#pragma once

// What the benchmarks that time two sides against each other share: the interleaved pair timing, the per-frame
// allocation count, the process setup that keeps the sides comparable and the summary's small helpers. Main
// thread only.

#include "AllocationCounter.h"
#include "SideBySideReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace bench {

/// The middle value (the upper one of an even count); 0 when there are none.
double median(std::vector<double> values);

/// Runs `subject` and `baseline` once per iteration, in alternating order (the subject first in the first one), and
/// reports their median times as the counters "subject_us" and "baseline_us" and the ratio of the medians as
/// "ratio". `untimed` runs after each pair, outside the clocks.
template <typename Subject, typename Baseline, typename Untimed = void (*)()>
void sideBySide(
    benchmark::State& state, Subject subject, Baseline baseline, Untimed untimed = [] {}) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> subjectTimes;
    std::vector<double> baselineTimes;
    bool subjectFirst = true;
    const auto timed = [](auto& fn) {
        const auto start = Clock::now();
        fn();
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    };
    for (auto _ : state) {
        if (subjectFirst) {
            subjectTimes.push_back(timed(subject));
            baselineTimes.push_back(timed(baseline));
        } else {
            baselineTimes.push_back(timed(baseline));
            subjectTimes.push_back(timed(subject));
        }
        subjectFirst = !subjectFirst;
        untimed();
    }
    const double s = median(subjectTimes);
    const double b = median(baselineTimes);
    state.counters["subject_us"] = s / 1000.0;
    state.counters["baseline_us"] = b / 1000.0;
    state.counters["ratio"] = b > 0.0 ? s / b : 0.0;
}

/// Runs `frame` once per iteration and reports the heap allocations per run as "allocs_per_frame".
template <typename Frame> void allocationsPerFrame(benchmark::State& state, Frame frame) {
    double frames = 0;
    const AllocationWindow window;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    state.counters["allocs_per_frame"] = frames > 0 ? static_cast<double>(window.count()) / frames : 0.0;
}

/// Registers `run(state, argument)` as benchmark `name`, reported in microseconds, each repetition running for at
/// least 0.2 s (long enough for a frame of 1,000 characters to be timed many times).
template <typename Run> void registerFor(const std::string& name, Run run, int argument) {
    benchmark::RegisterBenchmark(name.c_str(), run, argument)->Unit(benchmark::kMicrosecond)->MinTime(0.2);
}

/// Frees what the engine's autorelease pool holds: with no frames run, nothing else drains it, and every node ever
/// built would stay alive.
void drainAutoreleasePool();

/// Keeps freed memory with the process and the process on the core it runs on, so that no side pays for the system
/// handing pages back and again or for a move between caches (a parse's time moved by half with what ran before
/// it, when the heap's shape decided whether its memory was returned after each run).
void keepMemoryAndCore();

/// The summary's mark of a goal.
const char* verdict(bool met);

/// The medians of benchmark `name`, or null when it did not run.
const Median* findMedian(const std::map<std::string, Median>& medians, const std::string& name);

} // namespace bench
