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

    /// Room for `keys` keys, so that reading a file grows each track once.
    void reserve(size_t keys);

    bool empty() const { return frames_.empty(); }
    size_t size() const { return frames_.size(); }
    int getStride() const { return stride_; }
    int getFrame(size_t key) const { return static_cast<int>(frames_[key]); }

    /// Writes `stride` floats for the position `frame` (fractional): the first key's values before it, the last
    /// key's after it, tweened values between. Nothing is written when the track is empty.
    void sample(float frame, float* out) const;

private:
    // Apart, so that finding the key reads only the frames; a tween is read once the key is found.
    int stride_;
    std::vector<float> frames_; ///< whole frames, exact as floats (durations are bounded)
    std::vector<Tween> tweens_;
    std::vector<float> values_; ///< stride_ per key
};

} // namespace skeleton
