/*
 * Samples a movement's display and colour tracks at the end of the time step and adds them to the
 * slot's SlotAnimation, using the weight that its BlendWeight returns for the layer.
 */
#include "skeleton/SlotTimeline.h"

#include "skeleton/AnimationState.h"
#include "skeleton/Armature.h"

#include <cmath>

namespace skeleton {

SlotTimeline::SlotTimeline(int slotIndex, std::string slotName)
    : slotIndex_(slotIndex), slotName_(std::move(slotName)), display_(1), color_(ColorTransform::kChannels) {}

void SlotTimeline::apply(AnimationState& instance, float, float to, EventQueue*, float weight) const {
    SlotAnimation* slot = instance.getArmature()->animateSlot(slotIndex_);
    if (!slot) {
        return;
    }
    const float effective = slot->blend.take(instance.getLayer(), weight);
    if (effective <= 0.0f) {
        return;
    }
    if (!display_.empty()) {
        float index = 0.0f;
        display_.sample(to, &index);
        // The track yields a float, so it is rounded; truncation would turn 1.9999 into 1.
        slot->addDisplay(effective, static_cast<int>(std::lround(index)));
    }
    if (!color_.empty()) {
        float values[ColorTransform::kChannels];
        color_.sample(to, values);
        slot->addColor(effective, values);
    }
}

} // namespace skeleton
