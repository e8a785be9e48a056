#pragma once

#include "engine/base/RefPtr.h"
#include "engine/base/Value.h"
#include "engine/particles/ParticleConfig.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

/// A particle emitter and its live particles (simulation only; ParticleSystemQuad draws them).
///
/// Emission: while active, `emissionRate` particles per second are born (fractions carry over between frames)
/// until `totalParticles` are alive; after `duration` seconds (never for DurationInfinity) the system stops
/// emitting and its particles live out their life. With auto-remove on, a stopped system removes itself from its
/// parent once its last particle died. The system steps itself every frame while it is running in a scene;
/// `update` may also be called directly. Randomness comes from the system's own generator, so a system with a
/// fixed seed (`setRandomSeed`) stepped with the same frames produces the same particles on every machine.
///
/// A system whose file could not be read is empty: no capacity, inactive, nothing drawn. Engine thread only.
class ParticleSystem : public Node {
public:
    /// One particle. `position` is relative to the emitter at its birth (`startPos`) as the position type says.
    struct Particle {
        Vec2 position;
        Vec2 startPos;
        Color4F color;
        Color4F deltaColor;
        float size = 0.0f, deltaSize = 0.0f;
        float rotation = 0.0f, deltaRotation = 0.0f;
        float timeToLive = 0.0f;
        // gravity mode
        Vec2 direction;
        float radialAccel = 0.0f, tangentialAccel = 0.0f;
        // radius mode (radians)
        float angle = 0.0f, degreesPerSecond = 0.0f, radius = 0.0f, deltaRadius = 0.0f;
    };

    ~ParticleSystem() override;

    /// Reads a particle file (resolved through FileUtils); false with a log line, leaving the system empty, when
    /// it is missing, is not a file (a folder), is not a property list or lacks required keys (see
    /// ParticleFileReader).
    bool initWithFile(const std::string& plistFile);
    /// `directory` (may be empty) is where the texture file is looked for first.
    bool initWithDictionary(const ValueMap& dictionary, const std::string& directory, const std::string& origin);
    /// Starts a system with this configuration (capacity `config.totalParticles`) and no texture.
    bool initWithConfig(const ParticleConfig& config);

    // --- running ------------------------------------------------------------------------------------------------
    /// Kills every particle and starts emitting again from elapsed 0.
    void resetSystem();
    /// Stops emitting; live particles finish their life.
    void stopSystem();
    bool isActive() const { return active_; }
    bool isFull() const { return particleCount_ >= capacity(); }
    int getParticleCount() const { return int(particleCount_); }
    /// Seconds of emission since the last reset (it stops counting when the system stops).
    float getElapsed() const { return elapsed_; }
    void update(float dt) override;

    /// The node-space position at which live particle `index` (0 .. count - 1) is drawn now.
    Vec2 getParticlePosition(size_t index) const;
    const Particle& getParticle(size_t index) const { return particles_[index]; }

    // --- configuration ------------------------------------------------------------------------------------------
    const ParticleConfig& getConfig() const { return config_; }
    /// Replaces the configuration; a new capacity kills the live particles.
    void setConfig(const ParticleConfig& config);
    int getTotalParticles() const { return config_.totalParticles; }
    void setTotalParticles(int total);
    float getDuration() const { return config_.duration; }
    void setDuration(float seconds) { config_.duration = seconds; }
    /// Particles per second in effect (see ParticleConfig::emissionRate).
    float getEmissionRate() const { return emissionRate_; }
    void setEmissionRate(float perSecond);
    ParticlePositionType getPositionType() const { return config_.positionType; }
    void setPositionType(ParticlePositionType type) { config_.positionType = type; }
    bool isAutoRemoveOnFinish() const { return autoRemoveOnFinish_; }
    void setAutoRemoveOnFinish(bool remove) { autoRemoveOnFinish_ = remove; }
    const BlendFunc& getBlendFunc() const { return config_.blendFunc; }
    void setBlendFunc(const BlendFunc& blend) { config_.blendFunc = blend; }
    /// Retained; null draws nothing.
    void setTexture(Texture2D* texture) { texture_ = texture; }
    Texture2D* getTexture() const { return texture_.get(); }

    /// Restarts this system's random sequence.
    void setRandomSeed(uint32_t seed);
    /// The seed new systems start from (each new system takes the next one). For tests and reproducible runs.
    static void setDefaultRandomSeed(uint32_t seed);

    void onEnter() override;
    void onExit() override;

protected:
    ParticleSystem();

    size_t capacity() const { return particles_.size(); }
    /// Node-space offset (from the position type) that moves a particle's position to where it is drawn;
    /// `worldToNode` is this node's current world-to-node transform (used by FREE only).
    Vec2 drawOffset(const Particle& particle, const Mat4& worldToNode) const;

    std::vector<Particle> particles_; ///< capacity entries, the first particleCount_ alive
    size_t particleCount_ = 0;
    ParticleConfig config_;
    RefPtr<Texture2D> texture_;

private:
    void addParticle();
    void step(Particle& p, float dt);
    float random11();
    void updateEmissionRate();
    Vec2 emitterWorldPosition() const;
    bool loadTexture(const std::string& directory, const std::string& origin);

    float emissionRate_ = 0.0f;
    bool emissionRateSet_ = false;
    float emitCounter_ = 0.0f;
    float elapsed_ = 0.0f;
    bool active_ = false;
    bool autoRemoveOnFinish_ = false;
    uint32_t random_ = 1;
};

} // namespace engine
