#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace engine {

/// Memory for what a frame walks over and over: the objects and arrays read and written for every character of
/// a crowd each frame, and the renderer's quads. Small blocks are cut, in the order asked for, from 2 MB regions
/// kept apart from the rest of the heap, so that what one object allocates while it is built lies together and
/// away from pages it only touches when it changes; blocks of 1 MB and more get regions of their own. The system
/// is asked to back the regions with large pages, so that a walk over thousands of objects does not miss the
/// address-translation caches on every array (only advice: without large pages the data is still dense).
///
/// Freed small blocks are kept for the next block of the same size; their regions stay with the process, so the
/// most ever used at once stays reserved. Any thread (one lock, taken only to allocate and to free). Under the
/// address sanitizer every small block is followed by a poisoned guard and freed blocks are poisoned, so
/// overflows and use after free are still caught.
namespace frame_memory {

/// At least `bytes` bytes, aligned to 64; throws std::bad_alloc when the system has no memory left.
void* allocate(size_t bytes);
/// Gives back a block from `allocate` of the same `bytes` (null is ignored).
void deallocate(void* block, size_t bytes) noexcept;
/// Blocks handed out since the process started, on any thread, that bypassed the global operator new (the
/// mid-sized ones take it), so that whoever counts heap allocations can add these.
uint64_t allocationCount();

} // namespace frame_memory

/// A standard allocator over `frame_memory`.
template <typename T> struct FrameAllocator {
    using value_type = T;

    FrameAllocator() = default;
    template <typename U> FrameAllocator(const FrameAllocator<U>&) {}

    T* allocate(size_t count) {
        if (count > static_cast<size_t>(-1) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        return static_cast<T*>(frame_memory::allocate(count * sizeof(T)));
    }
    void deallocate(T* block, size_t count) noexcept { frame_memory::deallocate(block, count * sizeof(T)); }

    template <typename U> bool operator==(const FrameAllocator<U>&) const { return true; }
    template <typename U> bool operator!=(const FrameAllocator<U>&) const { return false; }
};

template <typename T> using FrameVector = std::vector<T, FrameAllocator<T>>;

/// A base that puts the objects of a class (and of its subclasses) into `frame_memory`.
struct InFrameMemory {
    static void* operator new(size_t bytes) { return frame_memory::allocate(bytes); }
    static void operator delete(void* block, size_t bytes) noexcept { frame_memory::deallocate(block, bytes); }
};

} // namespace engine
