#pragma once

#include "SideBySideReporter.h"

namespace bench {

/// Sets up Google Benchmark with the defaults that keep side-by-side pairs honest: `repetitions` repetitions,
/// interleaved at random across all benchmarks, aggregates only (flags given on the command line win). Checks that
/// the counting operator new is linked in and keeps the engine's log to warnings, so lines do not interleave with
/// the table. False, with a message, when an argument is not understood or the counter does not work.
bool initialize(int argc, char** argv, int repetitions);

/// Runs the registered benchmarks through a side-by-side reporter that hands the medians to `summary`, then shuts
/// Google Benchmark down.
void runAll(SideBySideReporter::Summary summary);

} // namespace bench
