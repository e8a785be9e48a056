#pragma once

#include "engine/math/AffineTransform.h"
#include "skeleton/BlendWeight.h"
#include "skeleton/Transform.h"

namespace skeleton {

/// What a frame reads and writes of one bone: kept by the armature in one array (bones after their parents), so
/// that the movements and the pose walk go through an armature's bones one after the other instead of following
/// a pointer to each. Its bone reads and writes it; a bone outside an armature keeps one of its own. Engine thread
/// only.
///
/// Kept small (80 bytes) because a crowd's poses do not stay cached from one frame to the next: the setup pose is
/// read from the shared bone data, and what the movements add is summed in `local` itself until the world update
/// turns it into the local pose.
struct BonePose {
    /// The identity setup of bones added at run time.
    static const Transform kIdentitySetup;

    /// Shared and immutable: the bone data's transform (kept alive by the armature's skeleton data), or the identity.
    const Transform* setup = &kIdentitySetup;
    /// The local pose of the last update; between the movements and the world update, what they added (scales as
    /// factor - 1, so that weights add up) when `animated`.
    Transform local;
    engine::AffineTransform world;
    BlendWeight blend;
    /// Index of the parent's entry in the armature's array; -1 for a root (or a bone outside an armature).
    int parent = -1;
    bool inheritRotation = true;
    bool inheritScale = true;
    bool visible = true;
    /// A movement added to `local` since the last world update.
    bool animated = false;

    /// Forgets the movements' weights of this update (the offsets go with the next world update).
    void resetAnimation() {
        blend.reset();
        animated = false;
    }
    /// Adds movement offsets weighted by `weight`; null parts are left alone. `scale` holds factors (1 = none).
    void addAnimation(float weight, const float* translate, const float* rotate, const float* scale) {
        if (!animated) {
            local = Transform{0, 0, 0, 0, 0, 0};
            animated = true;
        }
        if (translate) {
            local.x += translate[0] * weight;
            local.y += translate[1] * weight;
        }
        if (rotate) {
            local.rotation += rotate[0] * weight;
            local.skew += rotate[1] * weight;
        }
        if (scale) {
            local.scaleX += (scale[0] - 1.0f) * weight;
            local.scaleY += (scale[1] - 1.0f) * weight;
        }
    }
    /// Local pose from setup and offsets, then world from the parent's world (null for a root).
    void updateWorldTransform(const engine::AffineTransform* parentWorld);
};

} // namespace skeleton
