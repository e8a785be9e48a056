#pragma once

#include "armature/ArmatureData.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/math/AffineTransform.h"
#include "engine/math/Color.h"
#include "engine/scene/Node.h"

#include <string>
#include <vector>

namespace armature {

class Armature;

/// One bone of a legacy armature: its displays (one shown at a time), colour, draw order and whether movements
/// drive it. The pose itself lives in the armature (`getWorldTransform` reads it).
///
/// Display entries own their nodes: pictures are `engine::Sprite`s of the shared frame cache (an empty sprite
/// when the frame is missing), particle systems are `engine::ParticleSystemQuad`s, nested armatures are
/// `Armature`s playing their first movement. Reference counted; `create` autoreleases. A bone belongs to at most
/// one armature. Engine thread only.
class Bone : public engine::Ref {
public:
    /// A bone with no displays at the origin, autoreleased.
    static Bone* create(const std::string& name);
    ~Bone() override;

    const std::string& getName() const { return name_; }
    /// The armature holding the bone (not retained), or null.
    Armature* getArmature() const { return armature_; }
    /// The parent bone, or null for a root or a bone outside an armature.
    Bone* getParentBone() const;

    // --- displays ---------------------------------------------------------------------------------------------
    size_t getDisplayCount() const { return displays_.size(); }
    /// The entry shown (-1: none).
    int getCurrentDisplayIndex() const { return displayIndex_; }
    /// Null outside 0 … count − 1.
    const DisplayData* getDisplayData(int index) const;
    const DisplayData* getCurrentDisplayData() const { return getDisplayData(displayIndex_); }
    /// The node shown, or null.
    engine::Node* getDisplayRenderNode() const;
    /// Puts a display built from `data` at `index`: an index inside the list replaces that entry, any other one
    /// appends. Returns the index it went to.
    int addDisplay(const DisplayData& data, int index);
    /// Shows entry `index` (-1 hides the bone's display). An index outside the list does nothing (false).
    /// Unless `force`, showing the entry already shown changes nothing.
    bool changeDisplayWithIndex(int index, bool force);

    // --- look and behaviour -----------------------------------------------------------------------------------
    /// Multiplies the bone's pictures (with the node's colour and the movement's alpha).
    void setColor(const engine::Color3B& color);
    const engine::Color3B& getColor() const { return color_; }
    /// Draw order among the armature's bones (lower first; equal orders keep bone order). Movement keys set it too
    /// unless the bone ignores movement data.
    void setLocalZOrder(int zOrder);
    int getLocalZOrder() const { return zOrder_; }
    /// A bone that ignores movement data keeps its setup pose and display whatever the armature plays.
    void setIgnoreMovementBoneData(bool ignore);
    bool getIgnoreMovementBoneData() const { return ignoreMovement_; }
    /// Setup placement relative to the parent bone; movement keys are offsets from it.
    void setSetupTransform(const BoneTransform& transform);
    const BoneTransform& getSetupTransform() const { return setup_; }

    /// The bone's placement in the armature's space as of the last pose (identity outside an armature).
    engine::AffineTransform getWorldTransform() const;

private:
    friend class Armature;

    struct Entry {
        DisplayData data;
        engine::RefPtr<engine::Node> node;
    };

    explicit Bone(const std::string& name) : name_(name) {}
    /// Builds the entry's node; `depth` is the nesting of armatures (deep nesting shows nothing).
    void buildNode(Entry& entry, int depth);
    void showCurrent();

    std::string name_;
    Armature* armature_ = nullptr;
    int index_ = -1; ///< in the armature's bone list
    std::vector<Entry> displays_;
    int displayIndex_ = -1;
    engine::Color3B color_ = engine::Color3B::WHITE;
    int zOrder_ = 0;
    bool ignoreMovement_ = false;
    BoneTransform setup_;
    int depth_ = 0;
};

} // namespace armature
