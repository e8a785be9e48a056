#include "skeleton/Armature.h"

#include "engine/base/Log.h"
#include "engine/math/AffineMath.h"

#include <algorithm>
#include <cmath>

namespace skeleton {

namespace {
/// Events one update usually queues at most; more only grows the queue once.
constexpr size_t kEventCapacity = 32;

/// Time order; at the same time every movement's start comes before the rest.
bool happensBefore(const ArmatureEvent& a, const ArmatureEvent& b) {
    if (a.getTime() != b.getTime()) {
        return a.getTime() < b.getTime();
    }
    return a.getType() == EventType::Start && b.getType() != EventType::Start;
}
} // namespace

Armature* Armature::create() {
    auto* armature = new Armature();
    armature->autorelease();
    return armature;
}

Armature::Armature() : animation_(this) {
    events_.reserve(kEventCapacity);
}

Armature::~Armature() = default;

void Armature::setup(std::shared_ptr<const SkeletonData> skeleton, const ArmatureData* data,
                     const ArmatureData* animationSource) {
    skeleton_ = std::move(skeleton);
    data_ = data;
    name_ = data->name;
    bones_.clear();
    slots_.clear();
    bones_.reserve(data->bones.size());
    for (const BoneData& boneData : data->bones) {
        Bone* parent = boneData.parent >= 0 ? bones_[static_cast<size_t>(boneData.parent)].get() : nullptr;
        bones_.push_back(std::make_unique<Bone>(boneData, parent));
    }
    animation_.setAnimationSource(animationSource ? animationSource : data, skeleton_->frameRate);
    rebuildAnimatedMaps();
}

Bone* Armature::getBone(const std::string& name) const {
    for (const auto& bone : bones_) {
        if (bone->getName() == name) {
            return bone.get();
        }
    }
    return nullptr;
}

Slot* Armature::getSlot(const std::string& name) const {
    for (const auto& slot : slots_) {
        if (slot->getName() == name) {
            return slot.get();
        }
    }
    return nullptr;
}

Bone* Armature::addBone(const std::string& name, Bone* parent) {
    if (getBone(name)) {
        engine::logWarning("[skeleton] armature '%s' already has a bone '%s'; not added", name_.c_str(), name.c_str());
        return nullptr;
    }
    bones_.push_back(std::make_unique<Bone>(name, nullptr, parent));
    rebuildAnimatedMaps();
    return bones_.back().get();
}

Slot* Armature::addSlot(std::unique_ptr<Slot> slot) {
    Slot* added = placeSlot(std::move(slot));
    bindSlots(); // the entries after the new one moved (all of them when the arrays grew)
    reserveChildren();
    return added;
}

void Armature::addSlots(std::vector<std::unique_ptr<Slot>> slots) {
    slots_.reserve(slots_.size() + slots.size());
    slotPoses_.reserve(slots_.size() + slots.size());
    slotAnimations_.reserve(slots_.size() + slots.size());
    for (auto& slot : slots) {
        placeSlot(std::move(slot));
    }
    bindSlots();
    reserveChildren();
}

void Armature::reserveChildren() {
    if (children_.capacity() < slots_.size()) {
        children_.reserve(2 * slots_.size());
    }
}

Slot* Armature::placeSlot(std::unique_ptr<Slot> slot) {
    const int z = slot->getZOrder();
    const auto at = std::upper_bound(slots_.begin(), slots_.end(), z, [](int zOrder, const std::unique_ptr<Slot>& s) {
        return zOrder < s->getZOrder();
    });
    const auto index = at - slots_.begin();
    Slot* added = slots_.insert(at, std::move(slot))->get();
    // Only the new slot's entries are made, with no search over the others.
    SlotPose pose = added->pose();
    pose.bonePose = added->getBone() ? &added->getBone()->pose() : nullptr;
    pose.boneVisible = pose.bonePose && pose.bonePose->visible;
    slotPoses_.insert(slotPoses_.begin() + index, pose);
    slotAnimations_.insert(slotAnimations_.begin() + index, added->animation());
    if (const ArmatureData* source = animation_.getAnimationSource()) {
        const SlotData* data = added->getData();
        const bool ownData = data && data >= source->slots.data() && data < source->slots.data() + source->slots.size();
        const int sourceIndex =
            ownData ? static_cast<int>(data - source->slots.data()) : source->findSlot(added->getName());
        if (sourceIndex >= 0) {
            // Like getSlot: the first slot of the name in draw order.
            Slot*& animated = animatedSlots_[static_cast<size_t>(sourceIndex)];
            if (!animated || getSlot(added->getName()) == added) {
                animated = added;
            }
        }
    }
    return added;
}

void Armature::bindSlots() {
    for (size_t i = 0; i < slots_.size(); ++i) {
        slots_[i]->bindPose(&slotPoses_[i], &slotAnimations_[i]);
    }
    animatedSlotEntries_.resize(animatedSlots_.size());
    animatedSlotsInOrder_ = true;
    for (size_t i = 0; i < animatedSlots_.size(); ++i) {
        const Slot* slot = animatedSlots_[i];
        animatedSlotEntries_[i] = slot ? static_cast<int>(&slot->pose() - slotPoses_.data()) : -1;
        animatedSlotsInOrder_ = animatedSlotsInOrder_ && animatedSlotEntries_[i] == static_cast<int>(i);
    }
    // Room for every slot, grown geometrically while a factory adds slots, so that updates never allocate.
    if (slotsAnimatedNow_.capacity() < slots_.size()) {
        slotsAnimatedNow_.reserve(2 * slots_.size());
    }
    slotsAnimatedNow_.clear();
    for (size_t i = 0; i < slotAnimations_.size(); ++i) {
        if (slotAnimations_[i].listed) {
            slotsAnimatedNow_.push_back(i);
        }
    }
}

bool Armature::removeBone(const std::string& name) {
    Bone* root = getBone(name);
    if (!root) {
        return false;
    }
    const auto doomed = [root](const Bone* bone) {
        for (; bone; bone = bone->getParent()) {
            if (bone == root) {
                return true;
            }
        }
        return false;
    };
    slots_.erase(std::remove_if(slots_.begin(), slots_.end(),
                                [&](const std::unique_ptr<Slot>& slot) { return doomed(slot->getBone()); }),
                 slots_.end());
    // Children come after parents, so erasing in one pass never leaves a bone whose parent is gone.
    bones_.erase(std::remove_if(bones_.begin(), bones_.end(),
                                [&](const std::unique_ptr<Bone>& bone) { return doomed(bone.get()); }),
                 bones_.end());
    rebuildAnimatedMaps();
    return true;
}

void Armature::boneVisibilityChanged(const Bone& bone) {
    for (SlotPose& pose : slotPoses_) {
        if (pose.bonePose == &bone.pose()) {
            pose.boneVisible = bone.isVisible();
        }
    }
}

void Armature::rebuildAnimatedMaps() {
    const ArmatureData* source = animation_.getAnimationSource();
    animatedBones_.assign(source ? source->bones.size() : 0, nullptr);
    animatedSlots_.assign(source ? source->slots.size() : 0, nullptr);
    // Built from the source itself, bones (and slots in file z-order) sit at the same index, made of the same data:
    // no name search, and usually no name compared.
    const auto sameAt = [](const auto& objects, size_t i, const auto& data) {
        return i < objects.size() && (objects[i]->getData() == &data || objects[i]->getName() == data.name);
    };
    for (size_t i = 0; i < animatedBones_.size(); ++i) {
        const BoneData& data = source->bones[i];
        animatedBones_[i] = sameAt(bones_, i, data) ? bones_[i].get() : getBone(data.name);
    }
    for (size_t i = 0; i < animatedSlots_.size(); ++i) {
        const SlotData& data = source->slots[i];
        animatedSlots_[i] = sameAt(slots_, i, data) ? slots_[i].get() : getSlot(data.name);
    }
    // The pose arrays, rebuilt whole: bones and slots take their current values along.
    engine::FrameVector<BonePose> bonePoses(bones_.size());
    for (size_t i = 0; i < bones_.size(); ++i) {
        bonePoses[i] = bones_[i]->pose();
        bones_[i]->bindPose(&bonePoses[i], this);
    }
    for (size_t i = 0; i < bones_.size(); ++i) {
        const Bone* parent = bones_[i]->getParent();
        bonePoses[i].parent = parent ? static_cast<int>(&parent->pose() - bonePoses.data()) : -1;
    }
    animatedBonePoses_.resize(animatedBones_.size());
    animatedBonesInOrder_ = animatedBones_.size() <= bonePoses.size();
    for (size_t i = 0; i < animatedBones_.size(); ++i) {
        animatedBonePoses_[i] = animatedBones_[i] ? &animatedBones_[i]->pose() : nullptr;
        animatedBonesInOrder_ = animatedBonesInOrder_ && animatedBonePoses_[i] == &bonePoses[i];
    }
    engine::FrameVector<SlotPose> slotPoses(slots_.size());
    engine::FrameVector<SlotAnimation> slotAnimations(slots_.size());
    for (size_t i = 0; i < slots_.size(); ++i) {
        slotPoses[i] = slots_[i]->pose();
        slotPoses[i].bonePose = slots_[i]->getBone() ? &slots_[i]->getBone()->pose() : nullptr;
        slotPoses[i].boneVisible = slotPoses[i].bonePose && slotPoses[i].bonePose->visible;
        slotAnimations[i] = slots_[i]->animation();
    }
    bonePoses_.swap(bonePoses);
    slotPoses_.swap(slotPoses);
    slotAnimations_.swap(slotAnimations);
    bindSlots();
}

Bone* Armature::getAnimatedBone(int index) const {
    return index >= 0 && static_cast<size_t>(index) < animatedBones_.size() ? animatedBones_[static_cast<size_t>(index)]
                                                                            : nullptr;
}

Slot* Armature::getAnimatedSlot(int index) const {
    return index >= 0 && static_cast<size_t>(index) < animatedSlots_.size() ? animatedSlots_[static_cast<size_t>(index)]
                                                                            : nullptr;
}

SlotAnimation* Armature::animateSlot(int index) {
    if (index < 0 || static_cast<size_t>(index) >= animatedSlotEntries_.size()) {
        return nullptr;
    }
    // Usually the movements' slots are ours in the same order: no map to read (in a crowd, a likely cache miss).
    const int found = animatedSlotsInOrder_ ? index : animatedSlotEntries_[static_cast<size_t>(index)];
    if (found < 0) {
        return nullptr;
    }
    const auto entry = static_cast<size_t>(found);
    SlotAnimation& animation = slotAnimations_[entry];
    if (!animation.listed) {
        animation.listed = true;
        slotsAnimatedNow_.push_back(entry); // room for every slot is reserved: never allocates
    }
    return &animation;
}

void Armature::advanceTime(float dt) {
    advanceTime(dt, true);
}

void Armature::advanceTime(float dt, bool pose) {
    if (!std::isfinite(dt)) {
        return;
    }
    engine::RefPtr<Armature> keepAlive(this);
    // States are recycled only when no queued or running delivery can still point at them.
    const size_t firstEvent = events_.size();
    animation_.advance(dt, events_, dispatchDepth_ == 0 && events_.empty());
    // Each state queued its events in its own order; deliver them in the order they happened. Insertion sort:
    // stable, in place, and the lists are short.
    for (size_t i = firstEvent + 1; i < events_.size(); ++i) {
        for (size_t j = i; j > firstEvent && happensBefore(events_[j], events_[j - 1]); --j) {
            std::swap(events_[j], events_[j - 1]);
        }
    }
    if (!pose) {
        dispatchEvents();
        return;
    }
    // What the movements add is cleared right after it is used (bones and slots start cleared), which saves two
    // walks over them per update.
    animation_.applyPose();
    for (BonePose& bone : bonePoses_) {
        bone.updateWorldTransform(bone.parent >= 0 ? &bonePoses_[static_cast<size_t>(bone.parent)].world : nullptr);
        bone.resetAnimation();
    }
    // Only the slots movements wrote into are looked at, and only those whose colour or display changes are
    // touched; the walk that places every slot reads the pose array alone.
    for (const size_t entry : slotsAnimatedNow_) {
        SlotAnimation& animation = slotAnimations_[entry];
        const int16_t shown = slotPoses_[entry].displayIndex;
        if (animation.colorTouched || (animation.displayWeight > 0.0f &&
                                       (animation.display != shown || shown == SlotPose::kUnknownDisplayIndex))) {
            slots_[entry]->applyAnimation();
        }
        animation.reset();
        animation.listed = false;
    }
    slotsAnimatedNow_.clear();
    const size_t base = children_.size();
    for (size_t i = 0; i < slotPoses_.size(); ++i) {
        SlotPose& pose = slotPoses_[i];
        if (pose.bonePose) {
            const engine::AffineTransform& bone = pose.bonePose->world;
            pose.world = pose.placement ? engine::concat(bone, *pose.placement) : bone;
        }
        if (pose.hasChildArmature) {
            children_.emplace_back(slots_[i]->getChildArmature());
        }
    }
    // Children advance after our own walk so that their listeners may change our slots safely.
    const size_t end = children_.size();
    for (size_t i = base; i < end; ++i) {
        Armature* child = children_[i].get();
        child->advanceTime(dt);
    }
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(base), children_.end());
    dispatchEvents();
}

Armature::ListenerId Armature::addEventListener(EventType type, Listener listener) {
    if (!listener) {
        engine::logWarning("[skeleton] armature '%s': empty %s listener refused", name_.c_str(), eventTypeName(type));
        return 0;
    }
    auto entry = std::make_unique<ListenerEntry>();
    entry->id = nextListenerId_++;
    entry->type = type;
    entry->callback = std::move(listener);
    listeners_.push_back(std::move(entry));
    return listeners_.back()->id;
}

namespace {

template <typename Entries, typename Match> void removeMatching(Entries& entries, bool dispatching, Match match) {
    // A delivery in progress may be running one of these callbacks: mark now, erase once it is over.
    for (auto& entry : entries) {
        if (match(*entry)) {
            entry->removed = true;
        }
    }
    if (!dispatching) {
        entries.erase(std::remove_if(entries.begin(), entries.end(), [](const auto& e) { return e->removed; }),
                      entries.end());
    }
}

} // namespace

void Armature::removeEventListener(ListenerId id) {
    removeMatching(listeners_, dispatchDepth_ > 0, [id](const ListenerEntry& e) { return e.id == id; });
}

void Armature::removeEventListeners(EventType type) {
    removeMatching(listeners_, dispatchDepth_ > 0, [type](const ListenerEntry& e) { return e.type == type; });
}

void Armature::removeAllEventListeners() {
    removeMatching(listeners_, dispatchDepth_ > 0, [](const ListenerEntry&) { return true; });
}

bool Armature::hasEventListener(EventType type) const {
    return std::any_of(listeners_.begin(), listeners_.end(),
                       [type](const auto& e) { return !e->removed && e->type == type; });
}

void Armature::dispatchEvents() {
    if (dispatchDepth_ > 0) {
        return; // a nested update: the delivery in progress takes our events too
    }
    ++dispatchDepth_;
    for (size_t i = 0; i < events_.size(); ++i) {
        const ArmatureEvent event = events_[i];
        const size_t count = listeners_.size();
        for (size_t j = 0; j < count; ++j) {
            ListenerEntry* entry = listeners_[j].get();
            if (!entry->removed && entry->type == event.getType()) {
                entry->callback(event);
            }
        }
    }
    events_.clear();
    --dispatchDepth_;
    removeMatching(listeners_, false, [](const ListenerEntry&) { return false; });
}

} // namespace skeleton
