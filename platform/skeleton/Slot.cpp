#include "skeleton/Slot.h"

#include "engine/base/Log.h"
#include "engine/scene/Node.h"
#include "skeleton/AffineMath.h"
#include "skeleton/Armature.h"
#include "skeleton/Bone.h"

namespace skeleton {

Slot::Slot() = default;
Slot::~Slot() = default;

void Slot::init(const SlotData* data, Bone* bone, const std::string& name, int zOrder) {
    data_ = data;
    bone_ = bone;
    name_ = data ? data->name : name;
    zOrder_ = data ? data->zOrder : zOrder;
    blendMode_ = data ? data->blendMode : BlendMode::Normal;
    setupColor_ = data ? data->color : ColorTransform{};
    color_ = setupColor_;
    displayIndex_ = data ? data->displayIndex : 0;
    refreshShown();
}

const Slot::Display* Slot::getDisplayEntry(size_t index) const {
    return index < displays_.size() ? &displays_[index] : nullptr;
}

void Slot::setDisplayIndex(int index) {
    displayIndex_ = index < 0 ? -1 : index;
    refreshShown();
}

void Slot::refreshShown() {
    const Display* entry = displayIndex_ < 0 ? nullptr : getDisplayEntry(static_cast<size_t>(displayIndex_));
    hasShown_ = entry != nullptr;
    shownNode_ = entry ? entry->node.get() : nullptr;
    shownArmature_ = entry ? entry->armature.get() : nullptr;
    shownData_ = entry ? entry->data : nullptr;
}

void Slot::setDisplay(size_t index, engine::Node* node) {
    if (index > displays_.size()) {
        engine::logWarning("[skeleton] slot '%s': display %zu is past the end of its %zu displays; not set",
                           name_.c_str(), index, displays_.size());
        return;
    }
    if (index == displays_.size()) {
        displays_.emplace_back();
    }
    displays_[index].node = node;
    refreshShown();
}

void Slot::setChildArmature(size_t index, Armature* armature) {
    if (index > displays_.size()) {
        engine::logWarning("[skeleton] slot '%s': display %zu is past the end of its %zu displays; not set",
                           name_.c_str(), index, displays_.size());
        return;
    }
    if (index == displays_.size()) {
        displays_.emplace_back();
    }
    displays_[index].armature = armature;
    refreshShown();
}

void Slot::addDisplay(Display display) {
    displays_.push_back(std::move(display));
    refreshShown();
}

void Slot::clearDisplays() {
    displays_.clear();
    refreshShown();
}

void Slot::setColor(const ColorTransform& color) {
    color_ = color;
}

bool Slot::isShown() const {
    return visible_ && hasShown_ && bone_ && bone_->isVisible();
}

void Slot::resetAnimation() {
    blend_.reset();
    colorTouched_ = false;
    std::fill(std::begin(colorOffset_), std::end(colorOffset_), 0.0f);
    displayWeight_ = 0.0f;
    animationDisplay_ = -1;
}

void Slot::addAnimationColor(float weight, const float* values) {
    float setup[ColorTransform::kChannels];
    setupColor_.toArray(setup);
    for (int i = 0; i < ColorTransform::kChannels; ++i) {
        colorOffset_[i] += (values[i] - setup[i]) * weight;
    }
    colorTouched_ = true;
}

void Slot::addAnimationDisplay(float weight, int index) {
    if (weight > displayWeight_) {
        displayWeight_ = weight;
        animationDisplay_ = index;
    }
}

void Slot::update() {
    if (colorTouched_) {
        float values[ColorTransform::kChannels];
        setupColor_.toArray(values);
        for (int i = 0; i < ColorTransform::kChannels; ++i) {
            values[i] += colorOffset_[i];
        }
        setColor(ColorTransform::fromArray(values));
    }
    if (displayWeight_ > 0.0f && animationDisplay_ != displayIndex_) {
        setDisplayIndex(animationDisplay_);
    }
    if (!bone_) {
        return;
    }
    world_ = shownData_ ? concat(bone_->getWorldTransform(), shownData_->matrix) : bone_->getWorldTransform();
}

} // namespace skeleton
