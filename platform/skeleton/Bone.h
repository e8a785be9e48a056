#pragma once

#include "engine/math/AffineTransform.h"
#include "skeleton/BlendWeight.h"
#include "skeleton/BoneData.h"

#include <string>

namespace skeleton {

/// A bone of an armature: its pose this update and its world transform (in the armature's space). Owned by its
/// armature; pointers stay valid until the bone is removed or the armature destroyed. Engine thread only.
class Bone {
public:
    /// `data` may be null for bones added at run time; their setup pose is the identity.
    Bone(std::string name, const BoneData* data, Bone* parent);

    const std::string& getName() const { return name_; }
    /// Null for bones added at run time.
    const BoneData* getData() const { return data_; }
    Bone* getParent() const { return parent_; }

    const Transform& getSetupTransform() const { return setup_; }
    /// The pose of the last update: setup plus what the playing movements added.
    const Transform& getLocalTransform() const { return local_; }
    /// The local pose as a matrix (parent space).
    engine::AffineTransform getLocalMatrix() const { return local_.toMatrix(); }
    /// Local to armature space, from the last update.
    const engine::AffineTransform& getWorldTransform() const { return world_; }

    /// A hidden bone hides its slots (not its child bones' slots).
    void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }

    // --- used by the armature's update and by bone timelines --------------------------------------------------
    /// Clears what the movements added in the previous update.
    void resetAnimation();
    BlendWeight& animationBlend() { return blend_; }
    /// Adds movement offsets weighted by `weight`; null parts are left alone. `scale` holds factors (1 = none).
    void addAnimation(float weight, const float* translate, const float* rotate, const float* scale);
    /// Local pose from setup and offsets, then world from the parent's world (parents update first).
    void updateWorldTransform();

private:
    std::string name_;
    const BoneData* data_;
    Bone* parent_;
    Transform setup_;
    bool inheritRotation_ = true;
    bool inheritScale_ = true;
    bool visible_ = true;

    BlendWeight blend_;
    Transform offset_{0, 0, 0, 0, 0, 0}; ///< scales hold (factor - 1), so that weights add up
    Transform local_;
    engine::AffineTransform world_;
};

} // namespace skeleton
