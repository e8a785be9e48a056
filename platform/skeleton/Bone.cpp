/*
 * Sets up a bone's pose and passes updates on to it. Both constructors fill the bone's own pose,
 * which `pose_` uses until `bindPose` points it elsewhere.
 */
#include "skeleton/Bone.h"

#include "skeleton/Armature.h"

namespace skeleton {

Bone::Bone(std::string name, const BoneData* data, Bone* parent)
    : ownName_(std::move(name)), data_(data), parent_(parent) {
    initPose();
}

Bone::Bone(const BoneData& data, Bone* parent) : name_(&data.name), data_(&data), parent_(parent) {
    initPose();
}

void Bone::initPose() {
    if (const BoneData* data = data_) {
        ownPose_.setup = &data->transform;
        ownPose_.inheritRotation = data->inheritRotation;
        ownPose_.inheritScale = data->inheritScale;
    }
    // Gives the bone a pose before its first update; `world` leaves the parent out until then.
    ownPose_.local = *ownPose_.setup;
    ownPose_.world = ownPose_.local.toMatrix();
}

void Bone::setVisible(bool visible) {
    pose_->visible = visible;
    if (armature_) {
        armature_->boneVisibilityChanged(*this);
    }
}

void Bone::updateWorldTransform() {
    pose_->updateWorldTransform(parent_ ? &parent_->getWorldTransform() : nullptr);
}

} // namespace skeleton
