#pragma once

#include "engine/scene/Node.h"

namespace engine {

/// The root of what the director shows: covers the design area (content size = design size), anchored in the
/// middle with the anchor ignored for positioning, so position (0,0) covers the screen. Engine thread only.
class Scene : public Node {
public:
    /// Autoreleased.
    static Scene* create();
    bool init() override;

protected:
    Scene() = default;
};

} // namespace engine
