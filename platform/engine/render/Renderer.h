#pragma once

// Starter interface: the calls the director makes each frame. The rendering module builds the rest around it.

#include "engine/base/Ref.h"
#include "engine/math/Mat4.h"

namespace engine {

/// Collects the draw commands nodes submit during a visit and executes them on the current GL context.
/// Engine thread only.
class Renderer : public Ref {
public:
    Renderer();
    ~Renderer() override;

    /// Starts a frame: clears the command queue; `projection` maps design coordinates to clip space.
    void beginFrame(const Mat4& projection);
    /// Sorts, batches and executes the frame's commands.
    void endFrame();
};

} // namespace engine
