/*
 * Turns the offsets that movements summed in a bone's `local` into its finished local pose, then
 * into its armature-space matrix, leaving out the parent rotation or scale the bone does not
 * inherit.
 */
#include "skeleton/BonePose.h"

#include "engine/math/AffineMath.h"

#include <cmath>

namespace skeleton {

const Transform BonePose::kIdentitySetup;

void BonePose::updateWorldTransform(const engine::AffineTransform* parentWorld) {
    const Transform& s = *setup;
    if (animated) {
        local.x = s.x + local.x;
        local.y = s.y + local.y;
        local.rotation = s.rotation + local.rotation;
        local.skew = s.skew + local.skew;
        // Scale offsets arrive as factor - 1: a setup scale of 2 with a movement factor of 1.5 at
        // weight 0.5 has 0.25 stored here and gives 2 * 1.25 = 2.5.
        local.scaleX = s.scaleX * (1.0f + local.scaleX);
        local.scaleY = s.scaleY * (1.0f + local.scaleY);
        animated = false;
    } else {
        local = s;
    }
    const engine::AffineTransform matrix = local.toMatrix();
    if (!parentWorld) {
        world = matrix;
        return;
    }
    const engine::AffineTransform& p = *parentWorld;
    if (inheritRotation && inheritScale) {
        world = engine::concat(p, matrix);
        return;
    }
    // Rebuild the parent's axes without the parts this bone does not inherit; the origin still follows the
    // parent in full so the bone stays attached.
    float scaleX = std::hypot(p.a, p.b);
    float scaleY = std::hypot(p.c, p.d);
    float angleX = std::atan2(-p.b, p.a);
    float angleY = std::atan2(p.c, p.d);
    // A negative determinant means the parent is mirrored. The flip goes into the sign of scaleY
    // instead of the angle: for a parent scaled (1, -1), angleY becomes 0 rather than 180 degrees,
    // so the mirror survives when the angles are zeroed below.
    if (p.a * p.d - p.b * p.c < 0.0f) {
        scaleY = -scaleY;
        angleY = std::atan2(-p.c, -p.d);
    }
    if (!inheritRotation) {
        angleX = 0.0f;
        angleY = 0.0f;
    }
    if (!inheritScale) {
        scaleX = 1.0f;
        scaleY = scaleY < 0.0f ? -1.0f : 1.0f;
    }
    const engine::AffineTransform axes{scaleX * std::cos(angleX),
                                       -scaleX * std::sin(angleX),
                                       scaleY * std::sin(angleY),
                                       scaleY * std::cos(angleY),
                                       0.0f,
                                       0.0f};
    world = engine::concat(axes, matrix);
    const engine::Vec2 origin = p.apply(engine::Vec2(local.x, local.y));
    world.tx = origin.x;
    world.ty = origin.y;
}

} // namespace skeleton
