#include "skeleton/KeyTrack.h"

#include <algorithm>

namespace skeleton {

void KeyTrack::reserve(size_t keys) {
    frames_.reserve(keys);
    tweens_.reserve(keys);
    values_.reserve(keys * static_cast<size_t>(stride_));
}

bool KeyTrack::addKey(int frame, const Tween& tween, const float* values) {
    if (!frames_.empty() && static_cast<float>(frame) <= frames_.back()) {
        return false;
    }
    frames_.push_back(static_cast<float>(frame));
    tweens_.push_back(tween);
    values_.insert(values_.end(), values, values + stride_);
    return true;
}

void KeyTrack::sample(float frame, float* out) const {
    if (frames_.empty()) {
        return;
    }
    // The first key after `frame`; the key before it (if any) is the one we tween from.
    const auto next = std::upper_bound(frames_.begin(), frames_.end(), frame);
    if (next == frames_.begin() || next == frames_.end()) {
        const size_t index = next == frames_.begin() ? 0 : frames_.size() - 1;
        std::copy_n(values_.begin() + static_cast<std::ptrdiff_t>(index * stride_), stride_, out);
        return;
    }
    const size_t from = static_cast<size_t>(next - frames_.begin()) - 1;
    const float start = frames_[from];
    const float t = tweens_[from].apply((frame - start) / (*next - start));
    const float* a = values_.data() + from * stride_;
    const float* b = a + stride_;
    for (int i = 0; i < stride_; ++i) {
        out[i] = a[i] + (b[i] - a[i]) * t;
    }
}

} // namespace skeleton
