/*
 * Blends one bone's keys into its animated pose, at the weight that the bone's blend grants this
 * state's layer.
 */
#include "skeleton/BoneTimeline.h"

#include "skeleton/AnimationState.h"
#include "skeleton/Armature.h"

namespace skeleton {

void BoneTimeline::apply(AnimationState& instance, float, float to, EventQueue*, float weight) const {
    BonePose* bone = instance.getArmature()->getAnimatedBonePose(boneIndex_);
    if (!bone) {
        return;
    }
    const float effective = bone->blend.take(instance.getLayer(), weight);
    if (effective <= 0.0f) {
        return;
    }
    float translate[2], rotate[2], scale[2];
    translate_.sample(to, translate);
    rotate_.sample(to, rotate);
    scale_.sample(to, scale);
    // An empty track leaves its array unwritten, so null goes in its place and uninitialised
    // floats are never read.
    bone->addAnimation(effective, translate_.empty() ? nullptr : translate, rotate_.empty() ? nullptr : rotate,
                       scale_.empty() ? nullptr : scale);
}

} // namespace skeleton
