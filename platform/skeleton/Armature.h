#pragma once

#include "engine/base/FrameMemory.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "skeleton/Animation.h"
#include "skeleton/ArmatureEvent.h"
#include "skeleton/Bone.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/Slot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace skeleton {

/// An instance of an armature: bones, slots in draw order, its movements and its own listeners. It points into
/// its skeleton data (held alive by a shared pointer) and holds only its pose, animation states and displays.
///
/// `advanceTime` moves the movements, poses the bones and slots, advances the child armatures shown in slots,
/// then delivers the events of the update to the listeners. Listeners may start or stop movements, advance the
/// armature again, add or remove listeners, bones and slots, or drop the last reference to the armature: events
/// are collected first and delivered after the pose is done, nested updates queue onto the delivery in progress,
/// and the armature keeps itself alive until it returns.
///
/// What a frame reads and writes of bones and slots lives in arrays here (`BonePose`, `SlotPose`,
/// `SlotAnimation`), one entry per bone and slot, which the `Bone` and `Slot` objects point into: movements and the
/// pose walk go through them one after the other, and slot objects are touched only when a movement changes their
/// colour or display. Adding or removing bones and slots moves the entries (pointers to `Bone` and `Slot` stay).
///
/// Reference counted; built by a factory (`BaseFactory::buildArmature`), autoreleased. Engine thread only.
class Armature : public engine::Ref, public engine::InFrameMemory {
public:
    using Listener = std::function<void(const ArmatureEvent&)>;
    using ListenerId = uint32_t;

    /// Autoreleased; empty until `setup`.
    static Armature* create();
    ~Armature() override;

    /// Builds the bones of `data` (which must belong to `skeleton`) and takes the movements of `animationSource`
    /// (`data` itself when null; another armature's movements drive bones and slots of the same names). Slots
    /// are added by the factory afterwards.
    void setup(std::shared_ptr<const SkeletonData> skeleton, const ArmatureData* data,
               const ArmatureData* animationSource = nullptr);

    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    const ArmatureData* getArmatureData() const { return data_; }
    const std::shared_ptr<const SkeletonData>& getSkeletonData() const { return skeleton_; }
    Animation& getAnimation() { return animation_; }
    const Animation& getAnimation() const { return animation_; }

    // --- bones and slots ----------------------------------------------------------------------------------------
    /// Every bone after its parent.
    const std::vector<std::unique_ptr<Bone>>& getBones() const { return bones_; }
    Bone* getBone(const std::string& name) const;
    /// In draw order (z-order, then order of addition).
    const std::vector<std::unique_ptr<Slot>>& getSlots() const { return slots_; }
    /// The slots' pose entries, parallel to `getSlots()` (valid until slots or bones are added or removed).
    const engine::FrameVector<SlotPose>& getSlotPoses() const { return slotPoses_; }
    Slot* getSlot(const std::string& name) const;
    /// Adds a bone (identity setup pose) under `parent` (a root when null). Null, with a log line, when the
    /// name is taken.
    Bone* addBone(const std::string& name, Bone* parent);
    /// Adds `slot` (built and initialised on one of this armature's bones) in draw order; returns it.
    Slot* addSlot(std::unique_ptr<Slot> slot);
    /// As `addSlot` for each of `slots` in turn, binding the pose arrays once at the end (what factories use).
    void addSlots(std::vector<std::unique_ptr<Slot>> slots);
    /// Removes the bone, its descendants and their slots. False when there is no such bone.
    bool removeBone(const std::string& name);
    /// Called by `bone` (one of ours) when its visibility changed: its slots' pose entries take it.
    void boneVisibilityChanged(const Bone& bone);

    /// The instance bone or slot that movement timelines address by index (null when removed or missing).
    Bone* getAnimatedBone(int index) const;
    /// The pose entry of `getAnimatedBone(index)`, for bone timelines (null when removed or missing).
    BonePose* getAnimatedBonePose(int index) {
        if (index < 0 || static_cast<size_t>(index) >= animatedBonePoses_.size()) {
            return nullptr;
        }
        // Usually the movements' bones are ours in the same order: no map to read.
        return animatedBonesInOrder_ ? &bonePoses_[static_cast<size_t>(index)]
                                     : animatedBonePoses_[static_cast<size_t>(index)];
    }
    Slot* getAnimatedSlot(int index) const;
    /// Where a slot timeline writes into `getAnimatedSlot(index)` (null when removed or missing); the slot takes it
    /// in this update's walk.
    SlotAnimation* animateSlot(int index);

    // --- playing --------------------------------------------------------------------------------------------------
    /// Advances by `dt` seconds (negative plays backwards without events; non-finite values are ignored).
    void advanceTime(float dt);
    /// With `pose` false only this armature's movements move on and deliver their events; bones, slots and child
    /// armatures stay as they are (for armatures nobody sees: the next posed update catches up in full).
    void advanceTime(float dt, bool pose);

    // --- events ---------------------------------------------------------------------------------------------------
    /// Registers `listener` for events of `type` (an empty function is refused: returns 0). Listeners added
    /// during a delivery get the events that follow, not the current one.
    ListenerId addEventListener(EventType type, Listener listener);
    void removeEventListener(ListenerId id);
    void removeEventListeners(EventType type);
    void removeAllEventListeners();
    bool hasEventListener(EventType type) const;

private:
    struct ListenerEntry {
        ListenerId id = 0;
        EventType type = EventType::Start;
        Listener callback;
        bool removed = false;
    };

    Armature();
    /// After any change of bones or slots: the movement maps and the slots' pose array.
    void rebuildAnimatedMaps();
    /// Inserts `slot` in draw order with its pose entries and movement mapping; the caller binds the slots.
    Slot* placeSlot(std::unique_ptr<Slot> slot);
    /// Room for every child armature an update lists.
    void reserveChildren();
    /// Points the slots at their entries and the slot maps at the entries' indices.
    void bindSlots();
    void dispatchEvents();

    std::string name_;
    std::shared_ptr<const SkeletonData> skeleton_;
    const ArmatureData* data_ = nullptr;
    // The pose arrays come before the bones and slots, which point into them, so that they outlive them.
    engine::FrameVector<BonePose> bonePoses_;
    engine::FrameVector<SlotPose> slotPoses_;
    engine::FrameVector<SlotAnimation> slotAnimations_;
    std::vector<std::unique_ptr<Bone>> bones_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<Bone*> animatedBones_;                 ///< by bone index of the animation source
    engine::FrameVector<BonePose*> animatedBonePoses_; ///< the same bones' pose entries
    bool animatedBonesInOrder_ = false;                ///< animatedBonePoses_[i] is &bonePoses_[i] for every i
    std::vector<Slot*> animatedSlots_;                 ///< by slot index of the animation source
    engine::FrameVector<int> animatedSlotEntries_;     ///< the same slots' indices in the slot arrays (-1: none)
    bool animatedSlotsInOrder_ = false;                ///< animatedSlotEntries_[i] is i for every i
    engine::FrameVector<size_t> slotsAnimatedNow_;     ///< slot entries movements wrote into since the last walk
    Animation animation_;

    EventQueue events_;
    std::vector<std::unique_ptr<ListenerEntry>> listeners_;
    ListenerId nextListenerId_ = 1;
    int dispatchDepth_ = 0;
    /// Child armatures of this update, held while they advance; nested updates stack onto it.
    engine::FrameVector<engine::RefPtr<Armature>> children_;
};

} // namespace skeleton
