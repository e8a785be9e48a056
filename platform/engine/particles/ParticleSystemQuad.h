#pragma once

#include "engine/base/Value.h"
#include "engine/particles/ParticleSystem.h"

#include <string>

namespace engine {

/// A particle system drawn as one textured quad per particle, in one draw call (Renderer::allocateQuads), with
/// the system's blend function. Particles are squares of their size centred on their position, turned by their
/// spin; their colour is multiplied by the node's displayed colour and opacity. Engine thread only.
class ParticleSystemQuad : public ParticleSystem {
public:
    /// Autoreleased and never null: a file that cannot be read gives an empty system (and a log line), so callers
    /// can place it like any node.
    static ParticleSystemQuad* create(const std::string& plistFile);
    /// From a particle dictionary; the texture file is looked up through FileUtils. Autoreleased, never null.
    static ParticleSystemQuad* create(const ValueMap& dictionary);
    /// From a configuration (no texture until setTexture). Autoreleased, never null.
    static ParticleSystemQuad* createWithConfig(const ParticleConfig& config);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

private:
    ParticleSystemQuad() = default;
};

} // namespace engine
