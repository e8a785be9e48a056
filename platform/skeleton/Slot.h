#pragma once

#include "engine/base/RefPtr.h"
#include "engine/math/AffineTransform.h"
#include "skeleton/BlendWeight.h"
#include "skeleton/ColorTransform.h"
#include "skeleton/DisplayData.h"
#include "skeleton/SlotAnimation.h"
#include "skeleton/SlotData.h"
#include "skeleton/SlotPose.h"

#include <string>
#include <vector>

namespace engine {
class Node;
}

namespace skeleton {

class Armature;
class Bone;

/// Where one bone's displays are drawn: a display list (engine nodes and child armatures, retained), the index of
/// the one shown, a colour and a visibility flag. The engine-side armature node draws slots in the armature's
/// slot order and reads these values each frame; subclasses may extend the setters (they are virtual).
/// Owned by its armature. Engine thread only.
class Slot {
public:
    /// One entry of the display list. Either part may be empty (an entry reserved for a node attached later).
    struct Display {
        engine::RefPtr<engine::Node> node;
        engine::RefPtr<Armature> armature;
        /// Authored data of the entry; null for entries added at run time.
        const DisplayData* data = nullptr;
    };

    Slot();
    virtual ~Slot();
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    /// Set up from authored data (null for slots added at run time, which take `name` and `zOrder`).
    void init(const SlotData* data, Bone* bone, const std::string& name, int zOrder);

    const std::string& getName() const { return *name_; }
    const SlotData* getData() const { return data_; }
    Bone* getBone() const { return bone_; }
    int getZOrder() const { return zOrder_; }
    BlendMode getBlendMode() const { return blendMode_; }

    // --- displays ---------------------------------------------------------------------------------------------
    size_t getDisplayCount() const { return displayCount_; }
    const Display* getDisplayEntry(size_t index) const;
    /// -1 when nothing is shown.
    int getDisplayIndex() const { return displayIndex_; }
    /// -1 (or any index outside the list) shows nothing.
    virtual void setDisplayIndex(int index);
    /// The engine node of the shown entry, or null.
    engine::Node* getDisplay() const { return pose_->display; }
    /// The child armature of the shown entry, or null.
    Armature* getChildArmature() const { return childArmature_; }
    /// Replaces the entry's node (retained; null empties it) and keeps its data. `index` equal to the count
    /// appends an entry; beyond that the call is refused with a log line.
    virtual void setDisplay(size_t index, engine::Node* node);
    /// The same for a child armature (retained).
    virtual void setChildArmature(size_t index, Armature* armature);
    /// Appends an entry (built by the factory).
    void addDisplay(Display display);
    /// Room for `count` entries, so that a factory's appends do not regrow the list.
    void reserveDisplays(size_t count);
    /// Empties the list; the slot then shows nothing.
    virtual void clearDisplays();

    // --- colour and visibility --------------------------------------------------------------------------------
    const ColorTransform& getColor() const { return color_; }
    virtual void setColor(const ColorTransform& color);
    void setVisible(bool visible) { pose_->visible = visible; }
    bool isVisible() const { return pose_->visible; }
    /// Shown only when the slot and its bone are visible and an entry is selected.
    bool isShown() const;

    /// Display to armature space: the bone's world transform with the shown entry's authored placement.
    const engine::AffineTransform& getWorldTransform() const { return pose_->world; }

    // --- used by the armature's update and by slot timelines --------------------------------------------------
    /// Applies what the movements wrote (parts no movement touched keep their value) and the world transform.
    void update();
    /// `update` without the world transform (the armature computes that for all its slots in one walk).
    void applyAnimation();

    /// The slot's entries in its armature's pose and animation arrays, or its own before it joins one.
    SlotPose& pose() { return *pose_; }
    const SlotPose& pose() const { return *pose_; }
    /// What the movements wrote this update; slot timelines write it through `Armature::animateSlot`, which lists
    /// the slot for the update's walk.
    SlotAnimation& animation() { return *animation_; }
    /// Reads and writes the entries at `pose` and `animation` from now on (which hold the values of `pose()` and
    /// `animation()` already); used by the armature when it moves its arrays.
    void bindPose(SlotPose* pose, SlotAnimation* animation) {
        pose_ = pose;
        animation_ = animation;
    }

private:
    /// Caches the shown entry's parts; called by everything that changes the list or the index.
    void refreshShown();
    Display& entryAt(size_t index) { return index == 0 ? firstDisplay_ : moreDisplays_[index - 1]; }
    void appendDisplay(Display display);

    std::string ownName_;                 ///< for slots without authored data
    const std::string* name_ = &ownName_; ///< the data's name when there is data
    const SlotData* data_ = nullptr;
    Bone* bone_ = nullptr;
    int zOrder_ = 0;
    BlendMode blendMode_ = BlendMode::Normal;
    // Most slots show one entry: it is kept in the slot, the rest in the list.
    Display firstDisplay_;
    std::vector<Display> moreDisplays_;
    size_t displayCount_ = 0;
    int displayIndex_ = -1;
    ColorTransform color_;
    Armature* childArmature_ = nullptr; ///< the shown entry's
    // The bone, the shown entry (cached so that a frame reads neither the list nor this object), the pose and what
    // the movements wrote.
    SlotPose ownPose_;
    SlotPose* pose_ = &ownPose_;
    SlotAnimation ownAnimation_;
    SlotAnimation* animation_ = &ownAnimation_;
};

} // namespace skeleton
