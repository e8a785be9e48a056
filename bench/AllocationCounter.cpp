/*
 * Replaces the global operator new and delete, so heap requests pass through a counter before
 * malloc or aligned_alloc serves them. The throwing forms send the result through orThrow, while
 * the nothrow forms hand a null straight back. A reading adds the engine's own frame-memory count
 * to the shared counter.
 */
#include "AllocationCounter.h"

#include "engine/base/FrameMemory.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialized, so allocations made by static constructors elsewhere are counted too.
// Relaxed order is enough because no other data depends on the count.
std::atomic<uint64_t> allocations{0};

void* allocate(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // operator new must return a unique pointer even for zero bytes.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    std::size_t rounded = (size + align - 1) / align * align;
    // With alignment 64, a size of 100 rounds to 163 / 64 * 64 = 128; size 0 rounds to 0, so one
    // whole alignment unit is requested.
    return std::aligned_alloc(align, rounded == 0 ? align : rounded);
}

void* orThrow(void* p) {
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

} // namespace

namespace bench {

uint64_t allocationCount() {
    return allocations.load(std::memory_order_relaxed) + engine::frame_memory::allocationCount();
}

} // namespace bench

void* operator new(std::size_t size) {
    return orThrow(allocate(size));
}
void* operator new[](std::size_t size) {
    return orThrow(allocate(size));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return orThrow(allocateAligned(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return orThrow(allocateAligned(size, alignment));
}
// free accepts blocks from both malloc and aligned_alloc, so the delete forms can ignore size and
// alignment.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
