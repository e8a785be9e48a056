#pragma once

#include "engine/scene/Node.h"

namespace engine {

/// A full-screen container: content size = design size, anchored in the middle with the anchor ignored for
/// positioning (position (0,0) covers the design area). Engine thread only.
class Layer : public Node {
public:
    /// Autoreleased.
    static Layer* create();
    bool init() override;

protected:
    Layer() = default;
};

} // namespace engine
