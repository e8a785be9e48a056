/*
 * Turns the live particles into textured quads that the renderer hands out in one batch. The
 * factories pair construction with one of the base class's init methods. Drawing reads only the
 * first particleCount_ entries of the particle array that the base class steps, and changes none
 * of that state.
 */
#include "engine/particles/ParticleSystemQuad.h"

#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace engine {

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile) {
    auto* system = new ParticleSystemQuad();
    // The result is not checked, because a failed read leaves an empty system that draw skips.
    system->initWithFile(plistFile);
    system->autorelease();
    return system;
}

ParticleSystemQuad* ParticleSystemQuad::create(const ValueMap& dictionary) {
    auto* system = new ParticleSystemQuad();
    system->initWithDictionary(dictionary, "", "particle dictionary");
    system->autorelease();
    return system;
}

ParticleSystemQuad* ParticleSystemQuad::createWithConfig(const ParticleConfig& config) {
    auto* system = new ParticleSystemQuad();
    system->initWithConfig(config);
    system->autorelease();
    return system;
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (renderer == nullptr || particleCount_ == 0 || !texture_) {
        return;
    }
    // Textures and vertex colours are premultiplied, so "source × alpha" is already in the colour.
    BlendFunc blend = config_.blendFunc;
    // Only the source factor changes: ADDITIVE, {GL_SRC_ALPHA, GL_ONE}, becomes {GL_ONE, GL_ONE}.
    // Keeping GL_SRC_ALPHA would multiply by alpha twice.
    if (blend.src == GL_SRC_ALPHA) {
        blend.src = GL_ONE;
    }
    const Mat4 worldToNode =
        config_.positionType == ParticlePositionType::FREE ? getWorldToNodeTransform() : Mat4::IDENTITY;
    const float opacity = float(displayedOpacity_) / 255.0f;
    const float tint[3] = {displayedColor_.r / 255.0f, displayedColor_.g / 255.0f, displayedColor_.b / 255.0f};

    Quad* out = renderer->allocateQuads(globalZOrder_, texture_.get(), nullptr, blend, particleCount_);
    for (size_t i = 0; i < particleCount_; ++i, ++out) {
        const Particle& p = particles_[i];
        const Vec2 center = p.position + drawOffset(p, worldToNode);
        const float half = p.size * 0.5f;
        // Spin is clockwise on screen: a negative angle in y-up coordinates.
        const float radians = -p.rotation * 3.14159265358979f / 180.0f;
        const float c = std::cos(radians), s = std::sin(radians);
        // Clamping keeps the products within 0 to 255, so the uint8_t casts cannot wrap. With red
        // 1, white tint, alpha 0.5 and full opacity, red and alpha both become 128.
        const float a = std::clamp(p.color.a, 0.0f, 1.0f) * opacity;
        auto channel = [a](float value, float t) {
            return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * t * a * 255.0f));
        };
        const Color4B color(channel(p.color.r, tint[0]), channel(p.color.g, tint[1]), channel(p.color.b, tint[2]),
                            uint8_t(std::lround(a * 255.0f)));
        // Rotates the corner offset about the centre, then applies the node transform. For a
        // rotation of 90, c is 0 and s is -1, so the top-left offset (-h, h) lands at (h, h), a
        // clockwise quarter turn.
        auto corner = [&](QuadVertex& v, float dx, float dy, float u, float vv) {
            float x = center.x + dx * c - dy * s;
            float y = center.y + dx * s + dy * c;
            transform.transformPoint(x, y, 0.0f, &v.x, &v.y, &v.z);
            v.color = color;
            v.u = u;
            v.v = vv;
        };
        corner(out->tl, -half, half, 0.0f, 0.0f);
        corner(out->bl, -half, -half, 0.0f, 1.0f);
        corner(out->tr, half, half, 1.0f, 0.0f);
        corner(out->br, half, -half, 1.0f, 1.0f);
    }
}

} // namespace engine
