#include "skeleton/KeyTrack.h"

#include <algorithm>

namespace skeleton {

bool KeyTrack::addKey(int frame, const Tween& tween, const float* values) {
    if (!keys_.empty() && frame <= keys_.back().frame) {
        return false;
    }
    keys_.push_back({frame, tween});
    values_.insert(values_.end(), values, values + stride_);
    return true;
}

void KeyTrack::sample(float frame, float* out) const {
    if (keys_.empty()) {
        return;
    }
    // The first key after `frame`; the key before it (if any) is the one we tween from.
    const auto next = std::upper_bound(keys_.begin(), keys_.end(), frame,
                                       [](float f, const Key& key) { return f < static_cast<float>(key.frame); });
    if (next == keys_.begin() || next == keys_.end()) {
        const size_t index = next == keys_.begin() ? 0 : keys_.size() - 1;
        std::copy_n(values_.begin() + static_cast<std::ptrdiff_t>(index * stride_), stride_, out);
        return;
    }
    const size_t from = static_cast<size_t>(next - keys_.begin()) - 1;
    const Key& key = keys_[from];
    const float span = static_cast<float>(next->frame - key.frame);
    const float t = key.tween.apply((frame - static_cast<float>(key.frame)) / span);
    const float* a = values_.data() + from * stride_;
    const float* b = a + stride_;
    for (int i = 0; i < stride_; ++i) {
        out[i] = a[i] + (b[i] - a[i]) * t;
    }
}

} // namespace skeleton
