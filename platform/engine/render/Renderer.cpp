#include "engine/render/Renderer.h"

// Placeholder bodies until the rendering module lands.

namespace engine {

Renderer::Renderer() = default;
Renderer::~Renderer() = default;
void Renderer::beginFrame(const Mat4&) {}
void Renderer::endFrame() {}

} // namespace engine
