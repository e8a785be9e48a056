#include "skeleton/Bone.h"

#include "skeleton/AffineMath.h"

#include <cmath>

namespace skeleton {

Bone::Bone(std::string name, const BoneData* data, Bone* parent)
    : name_(std::move(name)), data_(data), parent_(parent) {
    if (data) {
        setup_ = data->transform;
        inheritRotation_ = data->inheritRotation;
        inheritScale_ = data->inheritScale;
    }
    local_ = setup_;
    world_ = setup_.toMatrix();
}

void Bone::resetAnimation() {
    blend_.reset();
    offset_ = Transform{0, 0, 0, 0, 0, 0};
}

void Bone::addAnimation(float weight, const float* translate, const float* rotate, const float* scale) {
    if (translate) {
        offset_.x += translate[0] * weight;
        offset_.y += translate[1] * weight;
    }
    if (rotate) {
        offset_.rotation += rotate[0] * weight;
        offset_.skew += rotate[1] * weight;
    }
    if (scale) {
        offset_.scaleX += (scale[0] - 1.0f) * weight;
        offset_.scaleY += (scale[1] - 1.0f) * weight;
    }
}

void Bone::updateWorldTransform() {
    local_.x = setup_.x + offset_.x;
    local_.y = setup_.y + offset_.y;
    local_.rotation = setup_.rotation + offset_.rotation;
    local_.skew = setup_.skew + offset_.skew;
    local_.scaleX = setup_.scaleX * (1.0f + offset_.scaleX);
    local_.scaleY = setup_.scaleY * (1.0f + offset_.scaleY);
    const engine::AffineTransform matrix = local_.toMatrix();
    if (!parent_) {
        world_ = matrix;
        return;
    }
    const engine::AffineTransform& p = parent_->world_;
    if (inheritRotation_ && inheritScale_) {
        world_ = concat(p, matrix);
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
    if (!inheritRotation_) {
        angleX = 0.0f;
        angleY = 0.0f;
    }
    if (!inheritScale_) {
        scaleX = 1.0f;
        scaleY = scaleY < 0.0f ? -1.0f : 1.0f;
    }
    const engine::AffineTransform axes{scaleX * std::cos(angleX),
                                       -scaleX * std::sin(angleX),
                                       scaleY * std::sin(angleY),
                                       scaleY * std::cos(angleY),
                                       0.0f,
                                       0.0f};
    world_ = concat(axes, matrix);
    const engine::Vec2 origin = p.apply(engine::Vec2(local_.x, local_.y));
    world_.tx = origin.x;
    world_.ty = origin.y;
}

} // namespace skeleton
