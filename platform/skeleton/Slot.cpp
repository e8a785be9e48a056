/*
 * Holds a slot's display list, selected index and colour, and mirrors the selected entry into the
 * `SlotPose` that `pose_` points to. Changes to the list or index end in `refreshShown`, which
 * re-derives the cached pointers, so they must not outlive an edit that skips it. On each update
 * the animation's colour and display go through the virtual setters, so subclasses see them, and
 * the world transform is computed afterwards from the entry then selected.
 */
#include "skeleton/Slot.h"

#include "engine/base/Log.h"
#include "engine/math/AffineMath.h"
#include "engine/scene/Node.h"
#include "skeleton/Armature.h"
#include "skeleton/Bone.h"

#include <cstdint>

namespace skeleton {

namespace {
/// Display serials of every slot come from one sequence, so they never repeat (engine thread only).
uint64_t lastDisplaySerial = 0;
} // namespace

Slot::Slot() = default;
Slot::~Slot() = default;

void Slot::init(const SlotData* data, Bone* bone, const std::string& name, int zOrder) {
    data_ = data;
    bone_ = bone;
    pose_->bonePose = bone ? &bone->pose() : nullptr;
    if (data) {
        name_ = &data->name; // the data outlives the slot (its armature holds it)
    } else {
        ownName_ = name;
        name_ = &ownName_;
    }
    zOrder_ = data ? data->zOrder : zOrder;
    blendMode_ = data ? data->blendMode : BlendMode::Normal;
    animation_->setupColor = data ? data->color : ColorTransform{};
    color_ = animation_->setupColor;
    displayIndex_ = data ? data->displayIndex : 0;
    refreshShown();
}

// Entry 0 is held in the slot itself, so index 3 reads `moreDisplays_[2]`. A later append can move
// the entries after the first, so don't keep the pointer.
const Slot::Display* Slot::getDisplayEntry(size_t index) const {
    if (index >= displayCount_) {
        return nullptr;
    }
    return index == 0 ? &firstDisplay_ : &moreDisplays_[index - 1];
}

void Slot::setDisplayIndex(int index) {
    // Only negatives collapse to -1. An index past the end is kept: with 2 entries, index 2 shows
    // nothing until a third is added.
    displayIndex_ = index < 0 ? -1 : index;
    refreshShown();
}

void Slot::refreshShown() {
    const Display* entry = displayIndex_ < 0 ? nullptr : getDisplayEntry(static_cast<size_t>(displayIndex_));
    pose_->hasShown = entry != nullptr;
    pose_->display = entry ? entry->node.get() : nullptr;
    childArmature_ = entry ? entry->armature.get() : nullptr;
    pose_->hasChildArmature = childArmature_ != nullptr;
    pose_->placement = entry && entry->data ? &entry->data->matrix : nullptr;
    // The pose holds 16 bits, so an index such as 40000 is stored as the unknown marker instead of
    // wrapping.
    pose_->displayIndex = displayIndex_ >= INT16_MIN && displayIndex_ <= INT16_MAX ? static_cast<int16_t>(displayIndex_)
                                                                                   : SlotPose::kUnknownDisplayIndex;
    // Takes a new serial even when the same entry is shown again.
    pose_->displaySerial = ++lastDisplaySerial;
}

void Slot::setDisplay(size_t index, engine::Node* node) {
    if (index > displayCount_) {
        engine::logWarning("[skeleton] slot '%s': display %zu is past the end of its %zu displays; not set",
                           name_->c_str(), index, displayCount_);
        return;
    }
    if (index == displayCount_) {
        appendDisplay(Display{});
    }
    entryAt(index).node = node;
    refreshShown();
}

void Slot::setChildArmature(size_t index, Armature* armature) {
    if (index > displayCount_) {
        engine::logWarning("[skeleton] slot '%s': display %zu is past the end of its %zu displays; not set",
                           name_->c_str(), index, displayCount_);
        return;
    }
    if (index == displayCount_) {
        appendDisplay(Display{});
    }
    entryAt(index).armature = armature;
    refreshShown();
}

void Slot::appendDisplay(Display display) {
    if (displayCount_ == 0) {
        firstDisplay_ = std::move(display);
    } else {
        moreDisplays_.push_back(std::move(display));
    }
    ++displayCount_;
}

void Slot::addDisplay(Display display) {
    appendDisplay(std::move(display));
    refreshShown();
}

void Slot::reserveDisplays(size_t count) {
    // The first entry needs no room in the vector: 4 displays reserve 3.
    if (count > 1) {
        moreDisplays_.reserve(count - 1);
    }
}

void Slot::clearDisplays() {
    // Moved out first, so that a node released here sees the slot already empty.
    Display first = std::move(firstDisplay_);
    firstDisplay_ = Display{};
    std::vector<Display> more = std::move(moreDisplays_);
    moreDisplays_.clear();
    displayCount_ = 0;
    // Must run before the locals release their nodes on return, or the pose would still point at
    // them. `displayIndex_` is kept, so refilling the list shows that entry again.
    refreshShown();
}

void Slot::setColor(const ColorTransform& color) {
    color_ = color;
}

bool Slot::isShown() const {
    return pose_->visible && pose_->hasShown && pose_->bonePose && pose_->bonePose->visible;
}

void Slot::update() {
    applyAnimation();
    SlotPose& p = *pose_;
    if (p.bonePose) {
        p.world = p.placement ? engine::concat(p.bonePose->world, *p.placement) : p.bonePose->world;
    }
}

void Slot::applyAnimation() {
    const SlotAnimation& a = *animation_;
    if (a.colorTouched) {
        float values[ColorTransform::kChannels];
        // Offsets add to the setup colour, not the current one, so they don't accumulate: setup
        // 1.0 with offset -0.25 gives 0.75 on every update.
        a.setupColor.toArray(values);
        for (int i = 0; i < ColorTransform::kChannels; ++i) {
            values[i] += a.colorOffset[i];
        }
        setColor(ColorTransform::fromArray(values));
    }
    // Skipping an unchanged index avoids a needless refresh and new serial.
    if (a.displayWeight > 0.0f && a.display != displayIndex_) {
        setDisplayIndex(a.display);
    }
}

} // namespace skeleton
