#pragma once

#include "skeleton/BlendWeight.h"
#include "skeleton/ColorTransform.h"

namespace skeleton {

/// What the movements of one update wrote for a slot (colour and display index), kept by the armature in one array
/// parallel to its slots, so that slot timelines write there instead of into each slot object. A slot outside an
/// armature keeps one of its own. Engine thread only.
struct SlotAnimation {
    BlendWeight blend;
    /// The slot's authored colour, which colour values are offsets from.
    ColorTransform setupColor;
    bool colorTouched = false;
    float colorOffset[ColorTransform::kChannels] = {};
    float displayWeight = 0.0f;
    int display = -1;
    /// In the armature's list of slots to apply at this update's walk.
    bool listed = false;

    /// Clears what the movements wrote (not `listed`, which the armature keeps).
    void reset();
    /// Colour values (ColorTransform order), absolute, weighted.
    void addColor(float weight, const float* values);
    /// The display index of the heaviest movement wins.
    void addDisplay(float weight, int index) {
        if (weight > displayWeight) {
            displayWeight = weight;
            display = index;
        }
    }
};

} // namespace skeleton
