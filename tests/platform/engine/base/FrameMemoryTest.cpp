/*
 * Checks the frame memory allocator directly and through the container and base class that build
 * on it. The tests cover alignment, separation of live blocks, reuse, counting and use from two
 * threads, and death tests join them when the address sanitizer is on. A block goes back with the
 * size it was requested with, so each test keeps pointer and size together.
 */
#include "engine/base/FrameMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using engine::frame_memory::allocate;
using engine::frame_memory::deallocate;

TEST(FrameMemoryTest, EveryBlockIsAlignedWholeAndItsOwn) {
    // Pooled sizes, the edge of the pool, heap blocks and blocks with regions of their own.
    const size_t sizes[] = {0, 1, 63, 64, 65, 4000, 32 * 1024, 32 * 1024 + 1, 1024 * 1024, 3 * 1024 * 1024 + 5};
    std::vector<std::pair<unsigned char*, size_t>> blocks;
    for (const size_t size : sizes) {
        for (int copy = 0; copy < 2; ++copy) {
            auto* block = static_cast<unsigned char*>(allocate(size));
            ASSERT_NE(block, nullptr) << size;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u) << size;
            // Each block is filled with its own index. There are 20 blocks, so the index fits in a
            // byte and is unique.
            std::memset(block, static_cast<int>(blocks.size()), size);
            blocks.emplace_back(block, size);
        }
    }
    // No block overlaps another: each still holds what was written into it.
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto [block, size] = blocks[i];
        // A stride of 61 is shorter than the 64-byte alignment, so every aligned 64-byte stretch
        // is sampled.
        for (size_t at = 0; at < size; at += 61) {
            ASSERT_EQ(block[at], static_cast<unsigned char>(i)) << "block " << i << " of " << size << " bytes";
        }
        if (size == 0) {
            // Both copies of a size are stored next to each other, so i ^ 1 is the twin: 0 pairs
            // with 1.
            EXPECT_NE(block, blocks[i ^ 1].first) << "empty blocks have addresses of their own";
        }
    }
    for (const auto& [block, size] : blocks) {
        deallocate(block, size);
    }
    deallocate(nullptr, 64);
}

TEST(FrameMemoryTest, AFreedBlockServesTheNextOfItsSizeAndEveryBlockIsCounted) {
    const uint64_t before = engine::frame_memory::allocationCount();
    void* first = allocate(3200);
    deallocate(first, 3200);
    // This request comes while the 3200-byte block is free and must not take it, or the next one
    // couldn't get it back.
    void* other = allocate(100); // another size class
    void* again = allocate(3200);
    EXPECT_EQ(again, first);
    // The count covers requests, so the reused block counts again and frees take nothing off.
    EXPECT_EQ(engine::frame_memory::allocationCount() - before, 3u) << "heap counters add these blocks";
    deallocate(again, 3200);
    deallocate(other, 100);
}

TEST(FrameMemoryTest, ContainersAndObjectsLiveThereFromAnyThread) {
    struct Tracked : engine::InFrameMemory {
        int value = 7;
    };
    // Both threads grow and free vectors at the same time. Their values start at 0 and 1000, so a
    // block handed to both would show foreign numbers.
    const auto work = [](int seed) {
        for (int round = 0; round < 200; ++round) {
            engine::FrameVector<int> values;
            for (int i = 0; i < 100; ++i) {
                values.push_back(seed + i);
            }
            auto* object = new Tracked();
            ASSERT_EQ(values[99], seed + 99);
            ASSERT_EQ(object->value, 7);
            delete object;
        }
    };
    std::thread other(work, 1000);
    work(0);
    other.join();
}

#if defined(__SANITIZE_ADDRESS__)
TEST(FrameMemoryDeathTest, WritingPastABlockOrIntoAFreedOneIsCaughtUnderTheAddressSanitizer) {
    // The death test runs its statement in a child process, so the parent's memory stays intact.
    // Offset 100 is the first byte past the block, and volatile keeps the compiler from dropping
    // the write.
    EXPECT_DEATH(
        {
            auto* block = static_cast<volatile char*>(allocate(100));
            block[100] = 1;
        },
        "use-after-poison|heap-buffer-overflow");
    EXPECT_DEATH(
        {
            auto* block = static_cast<volatile char*>(allocate(200));
            deallocate(const_cast<char*>(block), 200);
            block[10] = 1;
        },
        "use-after-poison");
}
#endif

} // namespace
