#pragma once

#include "skeleton/KeyStore.h"
#include "skeleton/Tween.h"

#include <algorithm>
#include <cstddef>

namespace skeleton {

/// Keys of one animated quantity of `stride` floats (2 for a translation, 8 for a colour...), at whole frames in
/// increasing order, each with the tween towards the next key. The keys live in a `KeyStore` (the skeleton's),
/// which must outlive the track. Immutable once assigned; sampling is stateless and allocation-free. Any thread.
class KeyTrack {
public:
    explicit KeyTrack(int stride) : stride_(stride) {}

    /// Copies `count` keys into `store` and makes them the track's: `frames` strictly increasing (the caller
    /// checks), a tween per key, `stride` values per key.
    void assign(KeyStore& store, size_t count, const float* frames, const Tween* tweens, const float* values);

    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    int getStride() const { return stride_; }
    int getFrame(size_t key) const { return static_cast<int>(frames_[key]); }

    /// Writes `stride` floats for the position `frame` (fractional): the first key's values before it, the last
    /// key's after it, tweened values between. Nothing is written when the track is empty. Inline: every bone of
    /// every playing character samples three tracks a frame.
    void sample(float frame, float* out) const {
        if (size_ == 0) {
            return;
        }
        // The first key after `frame`; the key before it (if any) is the one we tween from.
        const float* next = std::upper_bound(frames_, frames_ + size_, frame);
        const auto stride = static_cast<size_t>(stride_);
        if (next == frames_ || next == frames_ + size_) {
            std::copy_n(values_ + (next == frames_ ? 0 : size_ - 1) * stride, stride, out);
            return;
        }
        const auto from = static_cast<size_t>(next - frames_) - 1;
        const float t = tweens_[from].apply((frame - frames_[from]) * inverseSpans_[from]);
        const float* a = values_ + from * stride;
        const float* b = a + stride;
        for (size_t i = 0; i < stride; ++i) {
            out[i] = a[i] + (b[i] - a[i]) * t;
        }
    }

private:
    // Frames apart from the values, so that finding the key reads only the frames; the rest is read once the key
    // is found.
    int stride_;
    size_t size_ = 0;
    const float* frames_ = nullptr;       ///< whole frames, exact as floats (durations are bounded)
    const float* inverseSpans_ = nullptr; ///< 1 / (next frame - frame) per key but the last, so sampling never divides
    const float* values_ = nullptr;       ///< stride_ per key
    const Tween* tweens_ = nullptr;
};

} // namespace skeleton
