#pragma once

// Counts every call of the global operator new in the benchmark binary (all threads), so a benchmark can report
// how many heap allocations one frame makes, with the blocks of the engine's frame memory, which bypass it. The
// replacement operators forward to malloc and free.

#include <cstdint>

namespace bench {

/// Global operator new calls (any form) and frame-memory blocks since the program started.
uint64_t allocationCount();

/// Allocations made while it lives, read with `count`.
class AllocationWindow {
public:
    AllocationWindow() : start_(allocationCount()) {}
    uint64_t count() const { return allocationCount() - start_; }

private:
    uint64_t start_;
};

} // namespace bench
