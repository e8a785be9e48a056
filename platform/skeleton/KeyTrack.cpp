/*
 * Packs a track's frames, inverse spans and values into one run of floats from the store, in that
 * order.
 */
#include "skeleton/KeyTrack.h"

namespace skeleton {

void KeyTrack::assign(KeyStore& store, size_t count, const float* frames, const Tween* tweens, const float* values) {
    const size_t valueCount = count * static_cast<size_t>(stride_);
    float* numbers = store.floats(2 * count + valueCount);
    Tween* keyTweens = store.tweens(count);
    std::copy_n(frames, count, numbers);
    float* inverseSpans = numbers + count;
    for (size_t i = 0; i + 1 < count; ++i) {
        // Keys at 10 and 14 store 0.25, so frame 12 samples at 2 * 0.25 = 0.5.
        inverseSpans[i] = 1.0f / (frames[i + 1] - frames[i]);
    }
    // The last key has no span; without the test, zero keys would index before the array.
    if (count > 0) {
        inverseSpans[count - 1] = 0.0f;
    }
    std::copy_n(values, valueCount, numbers + 2 * count);
    std::copy_n(tweens, count, keyTweens);
    size_ = count;
    frames_ = numbers;
    inverseSpans_ = inverseSpans;
    values_ = numbers + 2 * count;
    tweens_ = keyTweens;
}

} // namespace skeleton
