#pragma once

#include "skeleton/Tween.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace skeleton {

/// The storage of every key of one skeleton's tracks (frames, values, tweens and curve samples), in a few large
/// blocks that never move, so that reading a file allocates per block rather than per track. Tracks point into
/// it; it lives as long as the skeleton data that owns it. Filled while parsing (one thread), read-only after.
class KeyStore {
public:
    /// Room for `count` floats (uninitialised), valid as long as the store.
    float* floats(size_t count) { return floats_.take(count); }
    /// Room for `count` tweens (linear), valid as long as the store.
    Tween* tweens(size_t count) { return tweens_.take(count); }

private:
    template <typename T> class Blocks {
    public:
        T* take(size_t count) {
            if (count > left_) {
                // Each block twice the last (up to a bound), so that a large file takes few blocks.
                last_ = std::max(count, std::min(last_ * 2, kLargestBlock));
                blocks_.emplace_back(new T[last_]);
                next_ = blocks_.back().get();
                left_ = last_;
            }
            T* at = next_;
            next_ += count;
            left_ -= count;
            return at;
        }

    private:
        static constexpr size_t kLargestBlock = 1 << 16;
        std::vector<std::unique_ptr<T[]>> blocks_;
        T* next_ = nullptr;
        size_t left_ = 0;
        size_t last_ = 256;
    };

    Blocks<float> floats_;
    Blocks<Tween> tweens_;
};

} // namespace skeleton
