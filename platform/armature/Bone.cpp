/*
 * Builds the scene nodes for a bone's displays and passes changes on to the armature that holds
 * the bone. The bone keeps its own settings, while the armature keeps a state entry per bone,
 * found by the bone's index, with the values used for posing. Setters write the bone first and
 * then that entry or a dirty flag, so outside an armature they change the bone alone. Nodes of all
 * displays, shown or not, sit in the armature's container; choosing one updates the state entry.
 */
#include "armature/Bone.h"

#include "armature/Armature.h"
#include "armature/ArmatureDataManager.h"
#include "engine/base/Log.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace armature {

namespace {

/// Armatures shown inside armatures deeper than this show nothing: data may name an armature inside itself.
constexpr int kMaxNesting = 4;

void place(engine::Node* node, const BoneTransform& transform) {
    node->setPosition(transform.x, transform.y);
    // Nodes turn clockwise; bones counter-clockwise.
    node->setRotation(-transform.rotation);
    node->setScale(transform.scaleX, transform.scaleY);
}

} // namespace

Bone* Bone::create(const std::string& name) {
    auto* bone = new Bone(name);
    bone->autorelease();
    return bone;
}

Bone::~Bone() = default;

// The parent is held as an index into the armature's bone list, negative for a root.
Bone* Bone::getParentBone() const {
    if (!armature_ || index_ < 0) {
        return nullptr;
    }
    const int parent = armature_->states_[static_cast<size_t>(index_)].parent;
    return parent < 0 ? nullptr : armature_->bones_[static_cast<size_t>(parent)].get();
}

// The pointer leads into `displays_`, so do not keep it across `addDisplay`, which may replace the
// entry or reallocate the list.
const DisplayData* Bone::getDisplayData(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= displays_.size()) {
        return nullptr;
    }
    return &displays_[static_cast<size_t>(index)].data;
}

engine::Node* Bone::getDisplayRenderNode() const {
    if (displayIndex_ < 0 || static_cast<size_t>(displayIndex_) >= displays_.size()) {
        return nullptr;
    }
    return displays_[static_cast<size_t>(displayIndex_)].node.get();
}

// Leaves `entry.node` set whatever the outcome, so a failed display still keeps its index.
void Bone::buildNode(Entry& entry, int depth) {
    const DisplayData& data = entry.data;
    engine::Node* node = nullptr;
    switch (data.type) {
    case DisplayType::Image:
        if (engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(data.name)) {
            node = engine::Sprite::createWithSpriteFrame(frame);
        } else {
            engine::logDebug("[armature] bone %s: no sprite frame %s; its picture is empty", name_.c_str(),
                             data.name.c_str());
            node = engine::Sprite::create();
        }
        break;
    case DisplayType::Particle:
        node = engine::ParticleSystemQuad::create(data.name);
        break;
    case DisplayType::Armature:
        // With a limit of 4, a call at depth 3 still builds a child at depth 4, and a call at
        // depth 4 builds none. This ends the recursion when an armature contains itself.
        if (depth < kMaxNesting) {
            ArmatureDataManager* manager = ArmatureDataManager::getInstance();
            if (Armature* child = Armature::createWithData(manager->getFileOfArmature(data.name),
                                                           manager->getArmatureData(data.name), depth + 1)) {
                child->getAnimation()->playWithIndex(0);
                node = child;
            }
        } else {
            engine::logWarning("[armature] bone %s: armature %s nested more than %d deep; not shown", name_.c_str(),
                               data.name.c_str(), kMaxNesting);
        }
        break;
    }
    if (!node) {
        node = engine::Node::create(); // what cannot be built shows nothing, at size 0
    }
    place(node, data.transform);
    entry.node = node;
}

int Bone::addDisplay(const DisplayData& data, int index) {
    // `data` is copied before the list changes, so it may refer to an entry of this same bone.
    Entry entry{data, nullptr};
    buildNode(entry, depth_);
    int at = index;
    if (index >= 0 && static_cast<size_t>(index) < displays_.size()) {
        if (armature_ && displays_[static_cast<size_t>(index)].node) {
            // The old node must leave the container before its entry is overwritten, or it would
            // stay there as a child with no display.
            armature_->container_->removeChild(displays_[static_cast<size_t>(index)].node.get(), true);
        }
        displays_[static_cast<size_t>(index)] = std::move(entry);
    } else {
        // Any index outside the list lands here: -1 or 7 with three entries both append at 3.
        displays_.push_back(std::move(entry));
        at = static_cast<int>(displays_.size()) - 1;
    }
    if (armature_) {
        armature_->container_->addChild(displays_[static_cast<size_t>(at)].node.get());
    }
    // Replacing the shown entry leaves the armature's state naming the old node until it is
    // refreshed. An appended entry is not selected.
    if (at == displayIndex_) {
        showCurrent();
    }
    return at;
}

bool Bone::changeDisplayWithIndex(int index, bool force) {
    if (index < -1 || index >= static_cast<int>(displays_.size())) {
        return false;
    }
    // Without `force` a repeat is a success that leaves the serial alone; with it, `showCurrent`
    // runs again for the same entry.
    if (index == displayIndex_ && !force) {
        return true;
    }
    displayIndex_ = index;
    showCurrent();
    return true;
}

void Bone::showCurrent() {
    if (!armature_) {
        return;
    }
    // `index_` must be valid whenever `armature_` is set; -1 would become a huge index after the
    // cast.
    Armature::BoneState& state = armature_->states_[static_cast<size_t>(index_)];
    state.display = getDisplayRenderNode();
    // Rises on every call, even if the node is the same, so a forced repeat can be told from no
    // change.
    ++state.displaySerial;
}

void Bone::setColor(const engine::Color3B& color) {
    color_ = color;
    if (armature_) {
        armature_->states_[static_cast<size_t>(index_)].color = color;
    }
}

void Bone::setLocalZOrder(int zOrder) {
    if (zOrder == zOrder_) {
        return;
    }
    zOrder_ = zOrder;
    if (armature_) {
        armature_->markOrderDirty();
    }
}

void Bone::setIgnoreMovementBoneData(bool ignore) {
    ignoreMovement_ = ignore;
    if (armature_) {
        armature_->states_[static_cast<size_t>(index_)].ignoreMovement = ignore;
    }
}

void Bone::setSetupTransform(const BoneTransform& transform) {
    setup_ = transform;
    if (armature_) {
        Armature::BoneState& state = armature_->states_[static_cast<size_t>(index_)];
        state.setup = transform;
        // The current local placement is replaced too, discarding what it held, and the pose is
        // marked stale.
        state.local = transform;
        armature_->poseStale_ = true;
    }
}

// Returns the stored matrix without posing, so right after `setSetupTransform` it still gives the
// earlier placement.
engine::AffineTransform Bone::getWorldTransform() const {
    if (!armature_) {
        return engine::AffineTransform::IDENTITY;
    }
    return armature_->states_[static_cast<size_t>(index_)].world;
}

} // namespace armature
