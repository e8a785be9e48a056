/*
 * Gathers one update's weighted colour offsets and display choice for a slot; reset clears them
 * but leaves setupColor.
 */
#include "skeleton/SlotAnimation.h"

#include <algorithm>
#include <iterator>

namespace skeleton {

void SlotAnimation::reset() {
    blend.reset();
    colorTouched = false;
    std::fill(std::begin(colorOffset), std::end(colorOffset), 0.0f);
    displayWeight = 0.0f;
    display = -1;
}

void SlotAnimation::addColor(float weight, const float* values) {
    float setup[ColorTransform::kChannels];
    setupColor.toArray(setup);
    for (int i = 0; i < ColorTransform::kChannels; ++i) {
        // Setup 1, value 0.5 and weight 0.5 add -0.25.
        colorOffset[i] += (values[i] - setup[i]) * weight;
    }
    colorTouched = true;
}

} // namespace skeleton
