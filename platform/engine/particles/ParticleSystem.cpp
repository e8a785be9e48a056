/*
 * Turns a particle configuration into a pool of moving particles and advances it frame by frame.
 * The init functions funnel into initWithConfig, which sizes the pool and then resets the run; a
 * texture is looked up only afterwards, because that lookup reads the stored configuration. Each
 * update emits, checks the duration, then ages, moves or drops particles, so a newborn is already
 * stepped in its birth frame. Live particles stay packed at the front of the pool, and positions
 * are stored relative to a birth point that is turned into node space only when asked for.
 */
#include "engine/particles/ParticleSystem.h"

#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/particles/ParticleFileReader.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr float DegreesToRadians = 3.14159265358979f / 180.0f;
// Absorbs float error when dt × rate adds up to a whole particle (0.1 s at 10 per second).
constexpr float EmitEpsilon = 1e-4f;

// Shared by all systems: each constructor takes this value as its seed and advances it, so the
// order in which systems are created decides their sequences.
uint32_t nextDefaultSeed = 0x9E3779B9u;

Color4F clampColor(const Color4F& c) {
    return Color4F(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
                   std::clamp(c.a, 0.0f, 1.0f));
}

} // namespace

ParticleSystem::ParticleSystem() {
    setRandomSeed(nextDefaultSeed);
    nextDefaultSeed = nextDefaultSeed * 1664525u + 1013904223u;
}

ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::setDefaultRandomSeed(uint32_t seed) {
    nextDefaultSeed = seed;
}

void ParticleSystem::setRandomSeed(uint32_t seed) {
    random_ = seed != 0 ? seed : 1; // xorshift never leaves 0
}

// One xorshift step, then the top 24 bits, which a float holds exactly, are scaled to the range
// from -1 up to but not including 1. For example, 8388608 in those bits gives 0. Each call
// advances the sequence, so adding, dropping or reordering calls changes every later particle of a
// seeded system.
float ParticleSystem::random11() {
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return float(random_ >> 8) * (2.0f / 16777216.0f) - 1.0f;
}

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    std::string fullPath = files->fullPathForFilename(plistFile);
    if (fullPath.empty()) {
        logWarning("[particles] particle file %s not found; the system stays empty", plistFile.c_str());
        initWithConfig(ParticleConfig());
        return false;
    }
    // Said here, or the reader would report the empty result as a file without its keys.
    if (!files->isFileExist(fullPath)) {
        logWarning("[particles] particle file %s is not a file (a folder?); the system stays empty", fullPath.c_str());
        initWithConfig(ParticleConfig());
        return false;
    }
    ValueMap dictionary = files->getValueMapFromFile(fullPath);
    // Keeps the trailing slash, so "fx/fire.plist" gives "fx/". Without a slash, npos + 1 wraps to
    // 0 and the directory is empty.
    std::string directory = fullPath.substr(0, fullPath.find_last_of('/') + 1);
    return initWithDictionary(dictionary, directory, fullPath);
}

bool ParticleSystem::initWithDictionary(const ValueMap& dictionary, const std::string& directory,
                                        const std::string& origin) {
    ParticleConfig config;
    if (!ParticleFileReader::read(dictionary, origin, config)) {
        initWithConfig(ParticleConfig());
        return false;
    }
    initWithConfig(config);
    loadTexture(directory, origin);
    return true;
}

// The pool must be sized before the reset, since resetSystem activates the system only when there
// is capacity. The result is also false for a configuration with no particles, although the node
// itself is then initialised.
bool ParticleSystem::initWithConfig(const ParticleConfig& config) {
    if (!Node::init()) {
        return false;
    }
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setConfig(config);
    resetSystem();
    return config_.totalParticles > 0;
}

bool ParticleSystem::loadTexture(const std::string& directory, const std::string& origin) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    FileUtils* files = FileUtils::getInstance();
    const std::string& name = config_.textureFileName;
    if (!name.empty()) {
        // Beside the particle file first, as the authoring tools save them; then through the search paths.
        for (const std::string& candidate : {directory + name, name}) {
            std::string path = files->fullPathForFilename(candidate);
            if (!path.empty() && !files->isDirectoryExist(path)) {
                texture_ = cache->addImage(path);
                if (texture_) {
                    return true;
                }
            }
        }
    }
    if (!config_.textureImageData.empty()) {
        // The key joins the origin and the texture name, so a later system with the same pair
        // finds the cached texture and skips decoding.
        std::string key = origin + "#" + name;
        texture_ = cache->getTextureForKey(key);
        if (!texture_) {
            Image image = ParticleFileReader::decodeEmbeddedImage(config_.textureImageData, origin);
            if (!image.isEmpty()) {
                texture_ = cache->addImage(image, key);
            }
        }
        if (texture_) {
            return true;
        }
    }
    logWarning("[particles] %s: no texture could be loaded (\"%s\"); the particles are not drawn", origin.c_str(),
               name.c_str());
    return false;
}

void ParticleSystem::setConfig(const ParticleConfig& config) {
    config_ = config;
    config_.totalParticles = std::clamp(config_.totalParticles, 0, ParticleFileReader::MaxParticles);
    // With an unchanged capacity the live particles carry on, keeping the values drawn at their
    // birth. A different capacity rebuilds the pool but leaves the active flag alone, so an empty
    // system given room still needs resetSystem to start.
    if (size_t(config_.totalParticles) != particles_.size()) {
        particles_.assign(size_t(config_.totalParticles), Particle());
        particleCount_ = 0;
    }
    updateEmissionRate();
}

void ParticleSystem::setTotalParticles(int total) {
    ParticleConfig config = config_;
    config.totalParticles = total;
    setConfig(config);
}

void ParticleSystem::setEmissionRate(float perSecond) {
    // NaN and infinity become 0, which updateEmissionRate treats as "derive the rate".
    config_.emissionRate = std::isfinite(perSecond) ? std::max(perSecond, 0.0f) : 0.0f;
    updateEmissionRate();
}

void ParticleSystem::updateEmissionRate() {
    if (config_.emissionRate > 0.0f) {
        emissionRate_ = config_.emissionRate;
    } else {
        // This rate replaces particles about as fast as they die: 100 particles living 4 seconds
        // give 25 per second. A life of 0 gives rate 0, so nothing is emitted.
        emissionRate_ = config_.life > 0.0f ? float(config_.totalParticles) / config_.life : 0.0f;
    }
}

void ParticleSystem::resetSystem() {
    active_ = capacity() > 0;
    elapsed_ = 0.0f;
    emitCounter_ = 0.0f;
    particleCount_ = 0;
}

void ParticleSystem::stopSystem() {
    active_ = false;
    emitCounter_ = 0.0f;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdateWithPriority(1);
}

void ParticleSystem::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

Vec2 ParticleSystem::emitterWorldPosition() const {
    return convertToWorldSpace(Vec2::ZERO);
}

// Needs a free slot, which update checks before calling. The slot may hold a dead particle's data,
// so each field the current mode steps with is written again.
void ParticleSystem::addParticle() {
    Particle& p = particles_[particleCount_++];
    const ParticleConfig& c = config_;
    p.timeToLive = std::max(0.0f, c.life + c.lifeVar * random11());
    const float ttl = p.timeToLive;
    // Spreads a total change over the particle's life; a zero life gives 0 instead of a division
    // by zero.
    auto perSecond = [ttl](float change) { return ttl > 0.0f ? change / ttl : 0.0f; };

    p.position.x = c.sourcePosition.x + c.posVar.x * random11();
    p.position.y = c.sourcePosition.y + c.posVar.y * random11();

    auto vary = [this](const Color4F& base, const Color4F& var) {
        // Separate statements fix the order of the random draws. As constructor arguments their
        // order would be up to the compiler, and the same seed could give different colours.
        float r = base.r + var.r * random11();
        float g = base.g + var.g * random11();
        float b = base.b + var.b * random11();
        float a = base.a + var.a * random11();
        return clampColor(Color4F(r, g, b, a));
    };
    Color4F start = vary(c.startColor, c.startColorVar);
    Color4F end = vary(c.endColor, c.endColorVar);
    p.color = start;
    p.deltaColor = Color4F(perSecond(end.r - start.r), perSecond(end.g - start.g), perSecond(end.b - start.b),
                           perSecond(end.a - start.a));

    p.size = std::max(0.0f, c.startSize + c.startSizeVar * random11());
    if (c.endSize == ParticleConfig::StartSizeEqualToEndSize) {
        p.deltaSize = 0.0f;
    } else {
        // The end size is clamped before the difference is taken: from 20 to 5 over 3 seconds
        // gives -5 per second.
        p.deltaSize = perSecond(std::max(0.0f, c.endSize + c.endSizeVar * random11()) - p.size);
    }
    float startSpin = c.startSpin + c.startSpinVar * random11();
    float endSpin = c.endSpin + c.endSpinVar * random11();
    p.rotation = startSpin;
    p.deltaRotation = perSecond(endSpin - startSpin);

    // Records the birth point in the space drawOffset expects: world space for FREE, the parent's
    // space for RELATIVE.
    if (c.positionType == ParticlePositionType::FREE) {
        p.startPos = emitterWorldPosition();
    } else if (c.positionType == ParticlePositionType::RELATIVE) {
        p.startPos = position_;
    } else {
        p.startPos = Vec2::ZERO;
    }

    const float a = (c.angle + c.angleVar * random11()) * DegreesToRadians;
    if (c.mode == ParticleEmitterMode::GRAVITY) {
        const auto& g = c.gravityMode;
        float speed = g.speed + g.speedVar * random11();
        p.direction = Vec2(std::cos(a), std::sin(a)) * speed;
        p.radialAccel = g.radialAccel + g.radialAccelVar * random11();
        p.tangentialAccel = g.tangentialAccel + g.tangentialAccelVar * random11();
    } else {
        const auto& r = c.radiusMode;
        float startRadius = r.startRadius + r.startRadiusVar * random11();
        float endRadius = r.endRadius + r.endRadiusVar * random11();
        p.radius = startRadius;
        p.deltaRadius =
            r.endRadius == ParticleConfig::StartRadiusEqualToEndRadius ? 0.0f : perSecond(endRadius - startRadius);
        p.angle = a;
        p.degreesPerSecond = (r.rotatePerSecond + r.rotatePerSecondVar * random11()) * DegreesToRadians;
        // Replaces the source position set above, so in radius mode particles circle the node's
        // origin. Angle 0 puts the particle at (-radius, 0).
        p.position = Vec2(-std::cos(p.angle), -std::sin(p.angle)) * p.radius;
    }
}

void ParticleSystem::step(Particle& p, float dt) {
    if (config_.mode == ParticleEmitterMode::GRAVITY) {
        // A particle exactly at the origin has no outward direction, so radial and tangential
        // acceleration are skipped for that step.
        Vec2 radial = p.position.lengthSquared() > 0.0f ? p.position.getNormalized() : Vec2::ZERO;
        Vec2 tangential(-radial.y, radial.x);
        Vec2 acceleration = radial * p.radialAccel + tangential * p.tangentialAccel + config_.gravityMode.gravity;
        // Velocity changes before position, so the new velocity moves the particle: 100 upwards
        // with gravity -200 and dt 0.1 becomes 80 and moves it by 8.
        p.direction += acceleration * dt;
        p.position += p.direction * dt;
    } else {
        p.angle += p.degreesPerSecond * dt;
        p.radius = std::max(0.0f, p.radius + p.deltaRadius * dt);
        p.position = Vec2(-std::cos(p.angle), -std::sin(p.angle)) * p.radius;
    }
    // No clamp is needed beyond rounding: both end colours were clamped at birth, and update steps
    // a particle only while life remains, so the change never passes the end colour.
    p.color.r += p.deltaColor.r * dt;
    p.color.g += p.deltaColor.g * dt;
    p.color.b += p.deltaColor.b * dt;
    p.color.a += p.deltaColor.a * dt;
    p.size = std::max(0.0f, p.size + p.deltaSize * dt);
    p.rotation += p.deltaRotation * dt;
}

void ParticleSystem::update(float dt) {
    // The negated comparison also catches NaN, which would otherwise spread into every particle.
    if (!(dt > 0.0f) || !std::isfinite(dt)) {
        return;
    }
    if (active_ && emissionRate_ > 0.0f) {
        if (particleCount_ < capacity()) {
            emitCounter_ += dt * emissionRate_;
        }
        // Whole particles are born and the fraction stays: at 25 per second and dt 0.1 the counter
        // reaches 2.5, two are born, and the remaining 0.5 makes three next frame.
        while (particleCount_ < capacity() && emitCounter_ >= 1.0f - EmitEpsilon) {
            addParticle();
            emitCounter_ -= 1.0f;
        }
        if (particleCount_ >= capacity()) {
            emitCounter_ = std::min(emitCounter_, 1.0f); // no burst when room frees up
        }
    }
    if (active_) {
        elapsed_ += dt;
        // Checked after emission, so the frame that reaches the duration still emits for its full
        // dt.
        if (config_.duration != ParticleConfig::DurationInfinity && elapsed_ >= config_.duration) {
            stopSystem();
        }
    }
    size_t i = 0;
    while (i < particleCount_) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive > 0.0f) {
            step(p, dt);
            ++i;
        } else {
            // The last live particle fills the gap, and the index stays put so that the moved one
            // is still aged this frame. Pool order therefore doesn't follow birth order.
            particles_[i] = particles_[--particleCount_];
        }
    }
    // An inactive system with no particles qualifies at once, so an empty one with auto-remove on
    // leaves its parent at its first valid update.
    if (!active_ && particleCount_ == 0 && autoRemoveOnFinish_ && parent_ != nullptr) {
        // Held by the pool until the frame ends, so this object outlives the update that removes it.
        retain();
        autorelease();
        unscheduleUpdate();
        removeFromParentAndCleanup(true);
    }
}

Vec2 ParticleSystem::drawOffset(const Particle& particle, const Mat4& worldToNode) const {
    switch (config_.positionType) {
    case ParticlePositionType::FREE:
        return worldToNode.transformPoint(particle.startPos);
    case ParticlePositionType::RELATIVE:
        // Cancels the node's own movement since the birth: born at (100, 0) with the node now at
        // (130, 0), the offset is (-30, 0). Movement of the parent still carries the particle
        // along.
        return particle.startPos - position_;
    case ParticlePositionType::GROUPED:
        break;
    }
    return Vec2::ZERO;
}

Vec2 ParticleSystem::getParticlePosition(size_t index) const {
    if (index >= particleCount_) {
        return Vec2::ZERO;
    }
    return particles_[index].position + drawOffset(particles_[index], getWorldToNodeTransform());
}

} // namespace engine
