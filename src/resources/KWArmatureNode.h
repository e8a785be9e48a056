#pragma once

#include "engine/base/RefPtr.h"
#include "engine/math/Color.h"
#include "engine/particles/ParticleConfig.h"
#include "resources/KWAnimation.h"
#include "skeleton/ArmatureNode.h"

#include <string>
#include <vector>

namespace engine {
class ParticleSystem;
}

class KWSlot;

namespace armature {
class Bone;
}

/// The node that shows one armature built by the system's skeletal factory (`DBCCFactoryAsync`), extended so
/// that characters can change their look at run time: pictures, nodes and child armatures per slot, bones added
/// with a picture, a particle system or a looping child armature, listeners on nested armatures, display reloading
/// and slot colours. Playing goes through `getAnimation()` (the system's loop convention, pause and resume that
/// reach nested armatures); reverse playback is the runtime node's `setIsBackPlay`.
///
/// Operations that take an `armature` act on it instead of this node's own one when it is given (an armature
/// nested in this one). Missing slots, bones, pictures, files or armatures make an operation do nothing (false,
/// null), with a log line where the cause is not plain.
///
/// Added bones belong to this node: leaving the scene removes them (with their slots, whose displays are cleaned up
/// and released) from the armatures they were added to, and so does destruction. Pictures come from the factory's
/// atlases and sprite frames; child armatures from its skeleton data (`dragonBonesName` unless named otherwise).
///
/// Autoreleased. Engine thread only.
class KWArmatureNode : public skeleton::ArmatureNode {
public:
    /// The node showing `armature` (retained), built from skeleton data `dragonBonesName` (a factory name, the
    /// full path of the data file). Null, with a log line, for a null armature. This is the factory's hook.
    static KWArmatureNode* create(skeleton::Armature* armature, const std::string& dragonBonesName = std::string());
    /// The node showing `armature` (retained) with `clock` as the armature's clock. The runtime has no separate
    /// world clock: an armature is advanced by the armature whose slot shows it, so `clock` is that parent
    /// armature, and the node only draws `armature`, never advancing it on its own frames (as
    /// `skeleton::ArmatureNode::createForChild`); its movements move on while `clock` advances and a slot of
    /// `clock` shows `armature`, and stand still otherwise. `clock` is not retained. With no clock, or `armature`
    /// as its own clock, the node advances the armature itself (`create`). Null, with a log line, for a null
    /// armature.
    static KWArmatureNode* createWithWorldClock(skeleton::Armature* armature, skeleton::Armature* clock,
                                                const std::string& dragonBonesName = std::string());
    ~KWArmatureNode() override;

    const std::string& getDragonBonesName() const { return dragonBonesName_; }
    void setDragonBonesName(const std::string& name) { dragonBonesName_ = name; }

    KWAnimation& getAnimation() { return animation_; }
    const KWAnimation& getAnimation() const { return animation_; }

    // --- skins per slot ---------------------------------------------------------------------------------------
    /// Slot `slot` shows picture `image` (its display data from `dragonBonesName`, else the slot's first authored
    /// display's placement): with two or more displays every entry becomes a fresh picture, otherwise only the
    /// shown one (entry 0 when none is shown). An empty image empties the shown entry.
    bool changeOneSkin(const std::string& slot, const std::string& image, skeleton::Armature* armature = nullptr);
    /// With fewer than two displays the slot shows `node` (retained; null empties it); otherwise the shown entry
    /// is emptied and, when `node` is given, every entry becomes `node`.
    bool changeOneSkinToNode(const std::string& slot, engine::Node* node, skeleton::Armature* armature = nullptr);
    /// Every entry of slot `slot` of this node's armature shows a new child armature `armatureName` (with the
    /// movements of armature `movement`, its own when empty) from skeleton data `file` (`dragonBonesName` when
    /// empty), playing its first movement. Nothing happens when the first child cannot be built.
    bool changeOneSkinToArmature(const std::string& slot, const std::string& file, const std::string& armatureName,
                                 const std::string& movement = std::string());

    // --- bones added at run time ------------------------------------------------------------------------------
    /// Adds bone `bone` under `parentBone` (a root when empty) with a slot of the node's local z-order showing
    /// `node` (retained). False when the node is null, the parent is missing or the name is taken.
    bool addNewShowNodeAsNewBone(const std::string& bone, engine::Node* node, const std::string& parentBone,
                                 skeleton::Armature* armature = nullptr);
    /// A particle system from `particleFile` (through the search paths) with that position type, shown as bone
    /// `bone`; it steps itself while the node runs. Null when the file is missing or the bone cannot be added.
    engine::ParticleSystem* addParticleSystemAsNewBone(const std::string& bone, const std::string& particleFile,
                                                       engine::ParticlePositionType positionType,
                                                       const std::string& parentBone,
                                                       skeleton::Armature* armature = nullptr);
    /// A node of armature `childArmature` (movements of `childAnimation`, its own when empty) from skeleton data
    /// `file` (`dragonBonesName` when empty), shown as bone `bone` and playing its first movement with `loop` (the
    /// loop convention of KWAnimation). Null when it cannot be built or added.
    KWArmatureNode* addOneAnimationAsNewBone(const std::string& parentBone, const std::string& bone,
                                             const std::string& childArmature, const std::string& childAnimation,
                                             int loop, skeleton::Armature* armature = nullptr,
                                             const std::string& file = std::string());
    /// When the legacy-module bone's shown display is a particle system, shows the same particle file here as a
    /// new bone of the same name under `parentBone` (a root when empty). Null when it is not, or the bone cannot
    /// be added.
    engine::ParticleSystem* addBone(armature::Bone* bone, const std::string& parentBone);
    /// Removes a bone added through this node (with its descendants and their slots). Authored bones are never
    /// removed: false for them and for unknown names.
    bool removeNewBoneByName(const std::string& bone, skeleton::Armature* armature = nullptr);
    /// `removeNewBoneByName` for the bone of `slot`, in whichever armature it was added to.
    bool removeBone(KWSlot* slot);
    /// Names of the bones added and not yet removed, in order of addition.
    std::vector<std::string> getAddedBoneNames() const;

    // --- events, reloading, colour ----------------------------------------------------------------------------
    /// Registers `listener` for `type` on the armature and on every armature nested in its slots (each once).
    /// Returns the number of armatures it was registered on.
    int addCustomEventToArmatures(skeleton::EventType type, const skeleton::Armature::Listener& listener,
                                  skeleton::Armature* armature = nullptr);
    /// Rebuilds the display list of every authored slot from the armature's skin (the "default" or unnamed skin,
    /// else the first), so that displays pick up reloaded or exchanged pictures; the shown index is kept. A
    /// non-empty `path` names, through the search paths, the skeleton data whose pictures are wanted: when the
    /// factory has it, it becomes `dragonBonesName`.
    void reloadArmatureShow(const std::string& path);
    /// `KWSlot::updateDisplayedColor` on slot `slot` (any slot of the armature). False when there is none.
    bool updateOneSkinColor(const std::string& slot, const engine::Color4B& multiplier, const engine::Color4B& offset);

    void onExit() override;

protected:
    KWArmatureNode();

private:
    struct AddedBone {
        std::string name;
        engine::RefPtr<skeleton::Armature> armature;
    };

    skeleton::Armature* target(skeleton::Armature* armature) const;
    skeleton::Slot* findSlot(const std::string& slot, skeleton::Armature* armature) const;
    /// The display container of the node that shows `armature` (this node's or a nested armature node's).
    engine::Node* containerFor(skeleton::Armature* armature) const;
    void removeAllAddedBones();
    /// Forgets records whose bone is gone (removed with an ancestor).
    void forgetRemovedBones();

    std::string dragonBonesName_;
    KWAnimation animation_{nullptr};
    std::vector<AddedBone> addedBones_;
};
