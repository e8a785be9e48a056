#pragma once

#include "engine/math/AffineTransform.h"
#include "skeleton/BlendWeight.h"
#include "skeleton/Transform.h"

namespace skeleton {

/// What a frame reads and writes of one bone: kept by the armature in one array (bones after their parents), so
/// that the movements and the pose walk go through an armature's bones one after the other instead of following
/// a pointer to each. Its bone reads and writes it; a bone outside an armature keeps one of its own. Engine thread
/// only.
struct BonePose {
    Transform setup;
    Transform offset{0, 0, 0, 0, 0, 0}; ///< what the movements added; scales hold (factor - 1), so weights add up
    Transform local;
    engine::AffineTransform world;
    BlendWeight blend;
    /// Index of the parent's entry in the armature's array; -1 for a root (or a bone outside an armature).
    int parent = -1;
    bool inheritRotation = true;
    bool inheritScale = true;
    bool visible = true;

    /// Clears what the movements added.
    void resetAnimation() {
        blend.reset();
        offset = Transform{0, 0, 0, 0, 0, 0};
    }
    /// Adds movement offsets weighted by `weight`; null parts are left alone. `scale` holds factors (1 = none).
    void addAnimation(float weight, const float* translate, const float* rotate, const float* scale) {
        if (translate) {
            offset.x += translate[0] * weight;
            offset.y += translate[1] * weight;
        }
        if (rotate) {
            offset.rotation += rotate[0] * weight;
            offset.skew += rotate[1] * weight;
        }
        if (scale) {
            offset.scaleX += (scale[0] - 1.0f) * weight;
            offset.scaleY += (scale[1] - 1.0f) * weight;
        }
    }
    /// Local pose from setup and offsets, then world from the parent's world (null for a root).
    void updateWorldTransform(const engine::AffineTransform* parentWorld);
};

} // namespace skeleton
