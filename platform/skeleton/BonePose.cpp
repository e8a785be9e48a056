#include "skeleton/BonePose.h"

#include "skeleton/AffineMath.h"

#include <cmath>

namespace skeleton {

void BonePose::updateWorldTransform(const engine::AffineTransform* parentWorld) {
    local.x = setup.x + offset.x;
    local.y = setup.y + offset.y;
    local.rotation = setup.rotation + offset.rotation;
    local.skew = setup.skew + offset.skew;
    local.scaleX = setup.scaleX * (1.0f + offset.scaleX);
    local.scaleY = setup.scaleY * (1.0f + offset.scaleY);
    const engine::AffineTransform matrix = local.toMatrix();
    if (!parentWorld) {
        world = matrix;
        return;
    }
    const engine::AffineTransform& p = *parentWorld;
    if (inheritRotation && inheritScale) {
        world = concat(p, matrix);
        return;
    }
    // Rebuild the parent's axes without the parts this bone does not inherit; the origin still follows the
    // parent in full so the bone stays attached.
    float scaleX = std::hypot(p.a, p.b);
    float scaleY = std::hypot(p.c, p.d);
    float angleX = std::atan2(-p.b, p.a);
    float angleY = std::atan2(p.c, p.d);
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
    world = concat(axes, matrix);
    const engine::Vec2 origin = p.apply(engine::Vec2(local.x, local.y));
    world.tx = origin.x;
    world.ty = origin.y;
}

} // namespace skeleton
