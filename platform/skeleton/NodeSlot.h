#pragma once

#include "skeleton/Slot.h"

namespace engine {
class Node;
}

namespace skeleton {

/// The slot of armatures shown by an `ArmatureNode` (the engine factory builds every slot as one). It keeps its
/// display nodes in the armature node's display container, so that they run (actions, timers, particle updates)
/// and take the node's cascading colour and opacity, and it shows the slot's colour on the shown display:
/// opacity = alpha multiplier × 255, colour = red, green and blue multipliers × 255 (offsets are kept in the
/// colour transform but not shown; particle systems are never coloured). Sprites it attaches take the slot's blend
/// mode. A child armature entry shows through an
/// `ArmatureNode` made for it, which the parent armature advances.
///
/// Owned by its armature. Engine thread only.
class NodeSlot : public Slot {
public:
    NodeSlot();
    ~NodeSlot() override;

    void setDisplayIndex(int index) override;
    /// Also detaches the replaced node from the display container (unless another entry still shows it).
    void setDisplay(size_t index, engine::Node* node) override;
    /// Also gives the entry an armature node for `armature` (replacing the previous child armature's node).
    void setChildArmature(size_t index, Armature* armature) override;
    void clearDisplays() override;
    void setColor(const ColorTransform& color) override;

    /// The node the display nodes live in; set by the armature node that shows this slot's armature (weak; null
    /// detaches). Attaches every display node and shows the colour.
    void setContainer(engine::Node* container);
    engine::Node* getContainer() const { return container_; }

private:
    void attach(engine::Node* node);
    void detach(engine::Node* node);
    bool shows(const engine::Node* node) const;
    void applyColor();

    engine::Node* container_ = nullptr;
};

} // namespace skeleton
