#include "skeleton/KeyTrack.h"

#include <algorithm>

namespace skeleton {

void KeyTrack::assign(KeyStore& store, size_t count, const float* frames, const Tween* tweens, const float* values) {
    const size_t valueCount = count * static_cast<size_t>(stride_);
    float* numbers = store.floats(count + valueCount);
    Tween* keyTweens = store.tweens(count);
    std::copy_n(frames, count, numbers);
    std::copy_n(values, valueCount, numbers + count);
    std::copy_n(tweens, count, keyTweens);
    size_ = count;
    frames_ = numbers;
    values_ = numbers + count;
    tweens_ = keyTweens;
}

void KeyTrack::sample(float frame, float* out) const {
    if (size_ == 0) {
        return;
    }
    // The first key after `frame`; the key before it (if any) is the one we tween from.
    const float* next = std::upper_bound(frames_, frames_ + size_, frame);
    if (next == frames_ || next == frames_ + size_) {
        const size_t index = next == frames_ ? 0 : size_ - 1;
        std::copy_n(values_ + index * static_cast<size_t>(stride_), stride_, out);
        return;
    }
    const size_t from = static_cast<size_t>(next - frames_) - 1;
    const float start = frames_[from];
    const float t = tweens_[from].apply((frame - start) / (*next - start));
    const float* a = values_ + from * static_cast<size_t>(stride_);
    const float* b = a + stride_;
    for (int i = 0; i < stride_; ++i) {
        out[i] = a[i] + (b[i] - a[i]) * t;
    }
}

} // namespace skeleton
