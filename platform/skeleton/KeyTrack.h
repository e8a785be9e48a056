#pragma once

#include "skeleton/Tween.h"

#include <cstddef>
#include <vector>

namespace skeleton {

/// Keys of one animated quantity of `stride` floats (2 for a translation, 8 for a colour...), at whole frames in
/// increasing order, each with the tween towards the next key. Immutable once parsed; sampling is stateless and
/// allocation-free. Any thread.
class KeyTrack {
public:
    explicit KeyTrack(int stride) : stride_(stride) {}

    /// Appends a key (`values` holds `stride` floats). A frame not after the previous key's is refused (false).
    bool addKey(int frame, const Tween& tween, const float* values);

    bool empty() const { return keys_.empty(); }
    size_t size() const { return keys_.size(); }
    int getStride() const { return stride_; }
    int getFrame(size_t key) const { return keys_[key].frame; }

    /// Writes `stride` floats for the position `frame` (fractional): the first key's values before it, the last
    /// key's after it, tweened values between. Nothing is written when the track is empty.
    void sample(float frame, float* out) const;

private:
    struct Key {
        int frame = 0;
        Tween tween;
    };

    int stride_;
    std::vector<Key> keys_;
    std::vector<float> values_; ///< stride_ per key
};

} // namespace skeleton
