#include "engine/base/FrameMemory.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include <sanitizer/asan_interface.h> // the poisoning macros do nothing without the address sanitizer

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace engine::frame_memory {

namespace {

constexpr size_t kGranule = 64;
/// Larger blocks come from the heap (up to kOwnRegion) or get regions of their own.
constexpr size_t kLargestPooled = 32 * 1024;
constexpr size_t kOwnRegion = 1024 * 1024;
constexpr size_t kRegionBytes = 2 * 1024 * 1024;

#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_FRAME_MEMORY_GUARD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_FRAME_MEMORY_GUARD 1
#endif
#endif
#ifdef ENGINE_FRAME_MEMORY_GUARD
constexpr size_t kGuard = kGranule;
#else
constexpr size_t kGuard = 0;
#endif

/// Never 0, so that every block has an address of its own.
size_t granulesFor(size_t bytes) {
    return std::max<size_t>(1, (bytes + kGuard + kGranule - 1) / kGranule);
}

/// `bytes` (whole regions), 2 MB aligned and advised for large pages; null when out of memory.
void* newRegion(size_t bytes) {
    void* region = std::aligned_alloc(kRegionBytes, bytes);
#ifdef MADV_HUGEPAGE
    if (region) {
        madvise(region, bytes, MADV_HUGEPAGE);
    }
#endif
    return region;
}

size_t regionBytesFor(size_t bytes) {
    return (bytes + kRegionBytes - 1) / kRegionBytes * kRegionBytes;
}

/// Free blocks by size in granules; new ones are cut from the current region.
class Pool {
public:
    void* take(size_t bytes) {
        const size_t granules = granulesFor(bytes);
        const std::lock_guard<std::mutex> lock(mutex_);
        void* block = free_[granules];
        if (block) {
            ASAN_UNPOISON_MEMORY_REGION(block, sizeof(FreeBlock));
            free_[granules] = static_cast<FreeBlock*>(block)->next;
        } else {
            const size_t size = granules * kGranule;
            if (size > left_) {
                // The rest of the old region stays unused: at most one block's size.
                next_ = static_cast<char*>(newRegion(kRegionBytes));
                if (!next_) {
                    left_ = 0;
                    throw std::bad_alloc();
                }
                left_ = kRegionBytes;
                ASAN_POISON_MEMORY_REGION(next_, left_);
            }
            block = next_;
            next_ += size;
            left_ -= size;
        }
        ASAN_UNPOISON_MEMORY_REGION(block, bytes);
        return block;
    }

    void give(void* block, size_t bytes) {
        const size_t granules = granulesFor(bytes);
        const std::lock_guard<std::mutex> lock(mutex_);
        ASAN_POISON_MEMORY_REGION(block, granules * kGranule);
        ASAN_UNPOISON_MEMORY_REGION(block, sizeof(FreeBlock));
        static_cast<FreeBlock*>(block)->next = free_[granules];
        ASAN_POISON_MEMORY_REGION(block, sizeof(FreeBlock));
        free_[granules] = static_cast<FreeBlock*>(block);
    }

private:
    struct FreeBlock {
        FreeBlock* next;
    };

    std::mutex mutex_;
    std::array<FreeBlock*, (kLargestPooled + kGuard) / kGranule + 2> free_{};
    char* next_ = nullptr;
    size_t left_ = 0;
};

std::atomic<uint64_t> handedOut{0};

/// Never destroyed: blocks may be given back by objects that outlive static destruction.
Pool& pool() {
    static Pool* instance = new Pool();
    return *instance;
}

} // namespace

void* allocate(size_t bytes) {
    if (bytes > kLargestPooled && bytes < kOwnRegion) {
        return ::operator new(bytes, std::align_val_t{kGranule});
    }
    handedOut.fetch_add(1, std::memory_order_relaxed);
    if (bytes <= kLargestPooled) {
        return pool().take(bytes);
    }
    void* region = newRegion(regionBytesFor(bytes));
    if (!region) {
        throw std::bad_alloc();
    }
    return region;
}

void deallocate(void* block, size_t bytes) noexcept {
    if (!block) {
        return;
    }
    if (bytes <= kLargestPooled) {
        pool().give(block, bytes);
    } else if (bytes < kOwnRegion) {
        ::operator delete(block, std::align_val_t{kGranule});
    } else {
        std::free(block);
    }
}

uint64_t allocationCount() {
    return handedOut.load(std::memory_order_relaxed);
}

} // namespace engine::frame_memory
