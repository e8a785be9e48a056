/*
 * Prepares Google Benchmark for a benchmark program and runs what was registered. The setup first
 * proves that allocations are counted, then adds default flags to the command line; the run ends
 * by shutting the library down, so setup must come first.
 */
#include "BenchMain.h"

#include "AllocationCounter.h"

#include "engine/base/Log.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace bench {
namespace {

bool hasFlag(int argc, char** argv, const std::string& name) {
    for (int i = 1; i < argc; ++i) {
        // Compares only the prefix, so the bare flag name matches whatever value follows it.
        if (std::strncmp(argv[i], name.c_str(), name.size()) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

bool initialize(int argc, char** argv, int repetitions) {
    {
        AllocationWindow probe;
        std::vector<int> allocated(16);
        // Keeps the compiler from removing the vector's allocation, which would make the probe
        // read zero.
        benchmark::DoNotOptimize(allocated.data());
        if (probe.count() == 0) {
            std::fprintf(stderr, "the counting operator new is not linked in; allocation counts would be wrong\n");
            return false;
        }
    }
    // Google Benchmark keeps pointers into the arguments, so they live as long as the process.
    static std::vector<std::string> defaults;
    static std::vector<char*> args;
    defaults = {"--benchmark_repetitions=" + std::to_string(repetitions), "--benchmark_enable_random_interleaving=true",
                "--benchmark_report_aggregates_only=true"};
    args.assign(argv, argv + argc);
    // The strings are complete before their pointers are taken; adding to `defaults` later could
    // move them.
    for (std::string& flag : defaults) {
        if (!hasFlag(argc, argv, flag.substr(0, flag.find('=')))) {
            args.push_back(flag.data());
        }
    }
    int count = static_cast<int>(args.size());
    // Removes the flags it knows and lowers `count`, so what remains after the program name is
    // unrecognized.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return false;
    }
    engine::setLogLevel(engine::LogLevel::Warning);
    return true;
}

void runAll(SideBySideReporter::Summary summary) {
    SideBySideReporter reporter(std::move(summary));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

} // namespace bench
