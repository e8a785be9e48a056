#pragma once

#include "engine/base/FrameMemory.h"
#include "engine/scene/Node.h"

namespace engine {

/// Holds the display nodes of a character so that they run (actions, schedules, colour and opacity cascades); the
/// character draws them part by part itself, so the usual walk skips them. Engine thread only.
class DisplayContainer : public Node, public InFrameMemory {
public:
    /// Autoreleased.
    static DisplayContainer* create() {
        auto* container = new DisplayContainer();
        container->init();
        container->setCascadeColorEnabled(true);
        container->setCascadeOpacityEnabled(true);
        container->autorelease();
        return container;
    }
    void visit(Renderer*, const Mat4&, uint32_t) override {}
    /// Room for `count` more children, so that binding a character's displays grows the list once.
    void reserveMoreChildren(size_t count) { children_.reserve(children_.size() + count); }

protected:
    DisplayContainer() = default;
};

} // namespace engine
