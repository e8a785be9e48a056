#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace skeleton {

/// Names to indices for the readers, without a string copy or a node per name: an open-addressing table of views.
/// The viewed text must outlive the index. Kept by a reader and cleared between uses, so it allocates only when it
/// grows past its largest use. Any thread; one per thread.
class NameIndex {
public:
    /// Empties the index.
    void clear() {
        if (count_ > 0) {
            std::fill(slots_.begin(), slots_.end(), Slot{});
            count_ = 0;
        }
    }

    /// The index stored for `name`, or -1.
    int find(std::string_view name) const {
        if (slots_.empty()) {
            return -1;
        }
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash(name) & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.value < 0) {
                return -1;
            }
            if (slot.size == name.size() && std::string_view(slot.data, slot.size) == name) {
                return slot.value;
            }
        }
    }

    /// Stores `value` (>= 0) for `name`; false, storing nothing, when the name is there already.
    bool insert(std::string_view name, int value) {
        if ((count_ + 1) * 2 > slots_.size()) {
            grow();
        }
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash(name) & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.value < 0) {
                slot = Slot{name.data(), name.size(), value};
                ++count_;
                return true;
            }
            if (slot.size == name.size() && std::string_view(slot.data, slot.size) == name) {
                return false;
            }
        }
    }

    /// The hash the index files `name` under (also used by other name tables of the readers' output). Eight bytes
    /// at a time: names run to tens of bytes, and a loop per byte was a visible part of a build's look-ups.
    static size_t hash(std::string_view name) {
        constexpr uint64_t kMultiplier = 0xff51afd7ed558ccdull;
        uint64_t h = 0x9e3779b97f4a7c15ull ^ name.size();
        const char* p = name.data();
        size_t left = name.size();
        for (; left >= 8; p += 8, left -= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            h = (h ^ word) * kMultiplier;
            h ^= h >> 32;
        }
        if (left > 0) {
            uint64_t word = 0;
            for (size_t i = 0; i < left; ++i) {
                word |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
            }
            h = (h ^ word) * kMultiplier;
        }
        h ^= h >> 29;
        h *= 0xc4ceb9fe1a85ec53ull;
        return static_cast<size_t>(h ^ (h >> 32));
    }

private:
    struct Slot {
        const char* data = nullptr;
        size_t size = 0;
        int value = -1; ///< -1: empty
    };

    void grow() {
        std::vector<Slot> old(slots_.empty() ? 32 : slots_.size() * 2);
        old.swap(slots_);
        count_ = 0;
        for (const Slot& slot : old) {
            if (slot.value >= 0) {
                insert(std::string_view(slot.data, slot.size), slot.value);
            }
        }
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
};

} // namespace skeleton
