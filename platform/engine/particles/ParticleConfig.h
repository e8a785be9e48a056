#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vec2.h"
#include "engine/render/BlendFunc.h"

#include <string>

namespace engine {

/// Gravity: particles fly off at an angle and speed and accelerate. Radius: they circle the emitter while their
/// radius moves from a start to an end value. The numbers are the particle files' "emitterType".
enum class ParticleEmitterMode { GRAVITY = 0, RADIUS = 1 };

/// Where live particles are kept when the emitter moves. FREE: in the world (a moving emitter leaves a trail).
/// RELATIVE: relative to the emitter's parent (they follow the parent, not the emitter). GROUPED: relative to the
/// emitter (they all move with it). The numbers are the particle files' "positionType".
enum class ParticlePositionType { FREE = 0, RELATIVE = 1, GROUPED = 2 };

/// Everything that shapes a particle system, with the defaults a particle file's optional keys take. Every
/// "...Var" is a variance: a particle gets value + variance × a random number in [-1, 1]. Lengths in points,
/// times in seconds, angles in degrees (spin clockwise positive, emission angle counter-clockwise from +x as in
/// the files), colours as 0..1 components with straight alpha.
struct ParticleConfig {
    static constexpr float DurationInfinity = -1.0f;
    static constexpr float StartSizeEqualToEndSize = -1.0f;
    static constexpr float StartRadiusEqualToEndRadius = -1.0f;

    int totalParticles = 0; ///< capacity: live particles at most
    float duration = DurationInfinity;
    /// Particles per second; 0 means totalParticles ÷ life (how the files define it).
    float emissionRate = 0.0f;
    float life = 1.0f, lifeVar = 0.0f;
    float angle = 90.0f, angleVar = 0.0f;
    /// Emission offset from the emitter's origin, and its variance per axis.
    Vec2 sourcePosition, posVar;
    Color4F startColor{1, 1, 1, 1}, startColorVar{0, 0, 0, 0};
    Color4F endColor{1, 1, 1, 1}, endColorVar{0, 0, 0, 0};
    float startSize = 16.0f, startSizeVar = 0.0f;
    float endSize = StartSizeEqualToEndSize, endSizeVar = 0.0f;
    float startSpin = 0.0f, startSpinVar = 0.0f;
    float endSpin = 0.0f, endSpinVar = 0.0f;
    ParticleEmitterMode mode = ParticleEmitterMode::GRAVITY;
    ParticlePositionType positionType = ParticlePositionType::FREE;

    struct Gravity {
        Vec2 gravity;
        float speed = 0.0f, speedVar = 0.0f;
        float radialAccel = 0.0f, radialAccelVar = 0.0f;
        float tangentialAccel = 0.0f, tangentialAccelVar = 0.0f;
    } gravityMode;

    struct Radius {
        float startRadius = 0.0f, startRadiusVar = 0.0f;
        float endRadius = StartRadiusEqualToEndRadius, endRadiusVar = 0.0f;
        float rotatePerSecond = 0.0f, rotatePerSecondVar = 0.0f;
    } radiusMode;

    /// As the file gives it; textures are premultiplied, so a source factor of GL_SRC_ALPHA draws as GL_ONE.
    BlendFunc blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    /// Relative to the particle file's folder first, then through FileUtils; may be empty.
    std::string textureFileName;
    /// The embedded picture as the file holds it (base64 of a gzip-compressed PNG, or raw bytes); may be empty.
    std::string textureImageData;
};

} // namespace engine
