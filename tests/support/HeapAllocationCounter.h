#pragma once

// Counts the heap allocations of a test program. Include this header in exactly ONE source file of a test
// executable: it replaces the global operator new and delete for that whole executable. Blocks of the engine's
// frame memory, which bypass operator new, count too.

#include "engine/base/FrameMemory.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace testing_support {

inline std::atomic<bool> heapCounting{false};
inline std::atomic<long> heapAllocations{0};

/// Counts the allocations made on any thread while it exists.
class HeapAllocationWindow {
public:
    HeapAllocationWindow() : frameBlocksBefore_(engine::frame_memory::allocationCount()) {
        heapAllocations = 0;
        heapCounting = true;
    }
    ~HeapAllocationWindow() { heapCounting = false; }
    HeapAllocationWindow(const HeapAllocationWindow&) = delete;
    HeapAllocationWindow& operator=(const HeapAllocationWindow&) = delete;

    long count() const {
        return heapAllocations.load() + static_cast<long>(engine::frame_memory::allocationCount() - frameBlocksBefore_);
    }

private:
    uint64_t frameBlocksBefore_;
};

} // namespace testing_support

void* operator new(std::size_t size) {
    if (testing_support::heapCounting.load(std::memory_order_relaxed)) {
        testing_support::heapAllocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
// The standard library's temporary buffers use the non-throwing form; it must pair with the delete below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (testing_support::heapCounting.load(std::memory_order_relaxed)) {
        testing_support::heapAllocations.fetch_add(1, std::memory_order_relaxed);
    }
    return std::malloc(size ? size : 1);
}
// Optimised builds inline these into callers whose memory came from the replaced new above, and gcc then sees malloc'd
// memory meet a delete; it is the matching pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
