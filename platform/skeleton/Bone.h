#pragma once

#include "engine/math/AffineTransform.h"
#include "skeleton/BlendWeight.h"
#include "skeleton/BoneData.h"
#include "skeleton/BonePose.h"

#include <string>

namespace skeleton {

class Armature;

/// A bone of an armature: its pose this update and its world transform (in the armature's space). Owned by its
/// armature; pointers stay valid until the bone is removed or the armature destroyed. Engine thread only.
class Bone {
public:
    /// `data` may be null for bones added at run time; their setup pose is the identity.
    Bone(std::string name, const BoneData* data, Bone* parent);
    /// An authored bone, named as its data (which must outlive it).
    Bone(const BoneData& data, Bone* parent);
    Bone(const Bone&) = delete;
    Bone& operator=(const Bone&) = delete;

    const std::string& getName() const { return *name_; }
    /// Null for bones added at run time.
    const BoneData* getData() const { return data_; }
    Bone* getParent() const { return parent_; }

    const Transform& getSetupTransform() const { return *pose_->setup; }
    /// The pose of the last update: setup plus what the playing movements added.
    const Transform& getLocalTransform() const { return pose_->local; }
    /// The local pose as a matrix (parent space).
    engine::AffineTransform getLocalMatrix() const { return pose_->local.toMatrix(); }
    /// Local to armature space, from the last update.
    const engine::AffineTransform& getWorldTransform() const { return pose_->world; }

    /// A hidden bone hides its slots (not its child bones' slots).
    void setVisible(bool visible);
    bool isVisible() const { return pose_->visible; }

    // --- used by the armature's update and by bone timelines --------------------------------------------------
    /// Clears what the movements added in the previous update.
    void resetAnimation() { pose_->resetAnimation(); }
    BlendWeight& animationBlend() { return pose_->blend; }
    /// Adds movement offsets weighted by `weight`; null parts are left alone. `scale` holds factors (1 = none).
    void addAnimation(float weight, const float* translate, const float* rotate, const float* scale) {
        pose_->addAnimation(weight, translate, rotate, scale);
    }
    /// Local pose from setup and the offsets added since the last call, then world from the parent's world
    /// (parents update first).
    void updateWorldTransform();

    /// The bone's entry in its armature's pose array, or its own outside one.
    BonePose& pose() { return *pose_; }
    const BonePose& pose() const { return *pose_; }
    /// Reads and writes the entry at `pose` from now on (which holds the values of `pose()` already) and tells
    /// `armature` of visibility changes; used by the armature when it moves its array.
    void bindPose(BonePose* pose, Armature* armature) {
        pose_ = pose;
        armature_ = armature;
    }

private:
    void initPose();

    std::string ownName_;                 ///< for bones added at run time
    const std::string* name_ = &ownName_; ///< the data's name for authored bones
    const BoneData* data_;
    Bone* parent_;
    BonePose ownPose_;
    BonePose* pose_ = &ownPose_;
    Armature* armature_ = nullptr;
};

} // namespace skeleton
