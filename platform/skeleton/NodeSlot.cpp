/*
 * Keeps a slot's display nodes as children of one container node and paints the slot's colour on
 * the display currently shown. The overrides let the base class change its entries and then bring
 * the container in line: attach adds a node that has no parent yet, detach removes one that no
 * entry holds any longer. Neither does anything until setContainer has supplied a container, which
 * also attaches the entries gathered before. A change of index, display, colour or container can
 * end in applyColor, which touches the current display alone.
 */
#include "skeleton/NodeSlot.h"

#include "engine/base/Log.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Node.h"
#include "engine/sprites/Sprite.h"
#include "skeleton/ArmatureNode.h"

#include <algorithm>
#include <cmath>

namespace skeleton {

namespace {

uint8_t toByte(float multiplier) {
    // Negated so that NaN gives 0 too, along with zero and negative multipliers.
    if (!(multiplier > 0.0f)) {
        return 0;
    }
    if (multiplier >= 1.0f) {
        return 255; // the usual case, without the rounding call
    }
    // Rounds to nearest: 0.5 gives 127.5 and so 128, where a plain cast would give 127.
    return static_cast<uint8_t>(std::lround(multiplier * 255.0f));
}

/// The node made for `armature` by a previous setChildArmature or by the armature node's binding.
bool isNodeOf(const engine::Node* node, const Armature* armature) {
    const auto* armatureNode = dynamic_cast<const ArmatureNode*>(node);
    return armatureNode && armature && armatureNode->getArmature() == armature;
}

} // namespace

NodeSlot::NodeSlot() = default;

NodeSlot::~NodeSlot() {
    // The slot is going (its bone was removed): its pictures must not linger in the container.
    if (container_) {
        for (size_t i = 0; i < getDisplayCount(); ++i) {
            engine::Node* node = getDisplayEntry(i)->node.get();
            // Displays living under another parent are left there.
            if (node && node->getParent() == container_) {
                container_->removeChild(node, true);
            }
        }
    }
}

void NodeSlot::setDisplayIndex(int index) {
    const int before = getDisplayIndex();
    Slot::setDisplayIndex(index);
    // Colour is put on the current display alone, so one that has just come up may still lack it.
    if (getDisplayIndex() != before) {
        applyColor();
    }
}

void NodeSlot::setDisplay(size_t index, engine::Node* node) {
    const Display* entry = getDisplayEntry(index);
    // Holds a reference across the base call, which may drop the entry's own; detach still needs
    // the node alive.
    engine::RefPtr<engine::Node> replaced(entry ? entry->node.get() : nullptr);
    Slot::setDisplay(index, node);
    if (replaced.get() != node) {
        detach(replaced.get());
    }
    attach(node);
    if (static_cast<int>(index) == getDisplayIndex()) {
        applyColor();
    }
}

void NodeSlot::setChildArmature(size_t index, Armature* armature) {
    const Display* entry = getDisplayEntry(index);
    // Worked out before the base call replaces the entry's armature, as the old child could not be
    // compared afterwards.
    const bool nodeShowsOldChild = entry && isNodeOf(entry->node.get(), entry->armature.get());
    // An index equal to the count passes, as it appends; a larger one must stop here, before an
    // armature node is made for it.
    if (index > getDisplayCount()) {
        Slot::setChildArmature(index, armature); // refused, with the base's log line
        return;
    }
    Slot::setChildArmature(index, armature);
    if (armature) {
        setDisplay(index, ArmatureNode::createForChild(armature));
    } else if (nodeShowsOldChild) {
        setDisplay(index, nullptr);
    }
}

void NodeSlot::clearDisplays() {
    std::vector<engine::RefPtr<engine::Node>> nodes;
    for (size_t i = 0; i < getDisplayCount(); ++i) {
        nodes.emplace_back(getDisplayEntry(i)->node.get());
    }
    // The entries must be empty before detach runs, since it keeps a node that an entry still
    // lists.
    Slot::clearDisplays();
    for (const auto& node : nodes) {
        detach(node.get());
    }
}

void NodeSlot::setColor(const ColorTransform& color) {
    Slot::setColor(color);
    applyColor();
}

void NodeSlot::setContainer(engine::Node* container) {
    container_ = container;
    if (!container_) {
        return;
    }
    for (size_t i = 0; i < getDisplayCount(); ++i) {
        attach(getDisplayEntry(i)->node.get());
    }
    applyColor();
}

void NodeSlot::attach(engine::Node* node) {
    if (!container_ || !node || node->getParent() == container_) {
        return;
    }
    if (node->getParent()) {
        engine::logWarning("[skeleton] slot '%s': display node '%s' already has a parent; it is drawn at the slot "
                           "but runs where it is",
                           getName().c_str(), node->getName().c_str());
        return;
    }
    container_->addChild(node);
    // In Normal mode a sprite keeps the blend function it came with.
    if (getBlendMode() != BlendMode::Normal) {
        if (auto* sprite = dynamic_cast<engine::Sprite*>(node)) {
            sprite->setBlendFunc(ArmatureNode::blendFuncFor(getBlendMode()));
        }
    }
}

void NodeSlot::detach(engine::Node* node) {
    // Callers change the entries first, so that shows answers for the new state and a node shared
    // by two entries stays.
    if (container_ && node && node->getParent() == container_ && !shows(node)) {
        container_->removeChild(node, true);
    }
}

bool NodeSlot::shows(const engine::Node* node) const {
    for (size_t i = 0; i < getDisplayCount(); ++i) {
        if (getDisplayEntry(i)->node.get() == node) {
            return true;
        }
    }
    return false;
}

void NodeSlot::applyColor() {
    engine::Node* node = getDisplay();
    if (!node) {
        return;
    }
    const ColorTransform& color = getColor();
    const uint8_t opacity = toByte(color.alphaMultiplier);
    const engine::Color3B rgb(toByte(color.redMultiplier), toByte(color.greenMultiplier), toByte(color.blueMultiplier));
    // Displayed values always follow the real ones and the parent's, so equal real values leave nothing to do
    // (the usual case: a slot shows its pictures uncoloured, and is told so at each binding and pose).
    if (node->getOpacity() == opacity && node->getColor() == rgb) {
        return;
    }
    if (dynamic_cast<engine::ParticleSystem*>(node)) {
        return;
    }
    node->setOpacity(opacity);
    node->setColor(rgb);
}

} // namespace skeleton
