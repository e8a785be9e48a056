/*
 * Runs particle systems through a headless director and checks particle counts, positions,
 * configuration, logging and drawing. Most tests build a system from a config or a plist, put it
 * into the running scene with the fixture's helper, let simulated time pass and then read the
 * system back. Placement matters because the director steps only what is in its scene. Tests that
 * look just at configuration never add the system and hold it in a RefPtr instead. Expected counts
 * come from rate times time, limited by capacity and particle life.
 */
#include "engine/particles/ParticleSystemQuad.h"

#include "engine/base/RefPtr.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"
#include "support/HeadlessDirector.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Anchored at the source tree, so the tests do not depend on the working directory. The trailing
// slash lets file names be appended directly.
const std::string DataDir = std::string(PELORIN_SOURCE_DIR) + "/tests/data/particles/";

/// A long-lived, motionless emitter: counts only change by emission.
ParticleConfig steadyConfig(int total, float rate) {
    // The fields not set here keep the defaults of ParticleConfig. A life of 100 s is far longer
    // than the time simulated by the tests that keep it, so no particle dies while they count.
    ParticleConfig config;
    config.totalParticles = total;
    config.emissionRate = rate;
    config.life = 100.0f;
    return config;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own director and
// scene.
class ParticleSystemTest : public ::testing::Test {
protected:
    /// Adds the system to the running scene so the director steps it.
    ParticleSystemQuad* place(ParticleSystemQuad* system, const Vec2& position = Vec2(100, 100)) {
        // The returned pointer is borrowed. A test that still needs the system after it leaves the
        // scene has to hold a RefPtr as well.
        system->setPosition(position);
        director_.scene()->addChild(system);
        return system;
    }

    testing_support::HeadlessDirector director_;
};

} // namespace

TEST_F(ParticleSystemTest, EmitsRateTimesTimeCappedAtTheCapacity) {
    struct Case {
        int total;
        float rate;
        float seconds;
        int expected;
    };
    // In the fourth case 100/s for 1 s asks for 100 births, but the capacity of 20 wins, so it is
    // the one case where isFull is expected. In the second, 10/s for 2.5 s gives 25.
    const Case cases[] = {
        {100, 10, 1.0f, 10}, {100, 10, 2.5f, 25}, {100, 30, 0.5f, 15}, {20, 100, 1.0f, 20}, {100, 60, 1.0f, 60},
    };
    for (const Case& c : cases) {
        ParticleSystemQuad* system = place(ParticleSystemQuad::createWithConfig(steadyConfig(c.total, c.rate)));
        director_.advance(c.seconds, 0.1f);
        EXPECT_EQ(system->getParticleCount(), c.expected) << c.rate << "/s for " << c.seconds << " s";
        EXPECT_EQ(system->isFull(), c.expected == c.total);
        // Taken out before the next case, so that later time steps run with one system in the
        // scene.
        system->removeFromParent();
    }
}

TEST_F(ParticleSystemTest, DefaultRateFillsTheCapacityOverOneLife) {
    // A rate of 0 makes the system derive its own: 50 particles over a life of 2 s give 25/s, so
    // half the capacity is filled after 1 s.
    ParticleConfig config = steadyConfig(50, 0);
    config.life = 2.0f;
    ParticleSystemQuad* system = place(ParticleSystemQuad::createWithConfig(config));
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 25.0f);
    director_.advance(1.0f, 0.1f);
    EXPECT_EQ(system->getParticleCount(), 25);
}

// The checks follow one timeline, in seconds since the start: 0.8 still emitting, 1.1 just past
// the duration of 1.0, 1.3 with fewer particles left, 1.8 empty and removed. At 10/s and a life of
// 0.5 s about five particles are alive while it emits.
TEST_F(ParticleSystemTest, ParticlesDieAfterTheirLifeAndTheSystemStopsAfterItsDuration) {
    ParticleConfig config = steadyConfig(100, 10);
    config.life = 0.5f;
    config.duration = 1.0f;
    ParticleSystemQuad* system = place(ParticleSystemQuad::createWithConfig(config));
    system->setAutoRemoveOnFinish(true);
    // Auto-removal makes the scene give up its reference. This one keeps the system valid for the
    // reads after that and for adding it to the scene again.
    RefPtr<ParticleSystemQuad> held = system;

    director_.advance(0.8f, 0.1f);
    EXPECT_TRUE(system->isActive());
    EXPECT_EQ(system->getParticleCount(), 5) << "born in the last half second, the older ones died";
    director_.advance(0.3f, 0.1f);
    EXPECT_FALSE(system->isActive()) << "stopped after its duration";
    // The count itself is not fixed here, because births have ended while the last particles are
    // still ageing. The test needs only a positive number that later shrinks.
    const int left = system->getParticleCount();
    EXPECT_GT(left, 0);
    director_.advance(0.2f, 0.1f);
    EXPECT_LT(system->getParticleCount(), left) << "no more births";
    EXPECT_NE(system->getParent(), nullptr);
    // This step is as long as a whole particle life, so even the youngest particle is gone by its
    // end.
    director_.advance(0.5f, 0.1f);
    EXPECT_EQ(system->getParticleCount(), 0);
    EXPECT_EQ(system->getParent(), nullptr) << "auto-removed once the last particle died";

    // A reset starts it again.
    director_.scene()->addChild(system);
    // Three particles after 0.3 s at 10/s show that the reset restarts the duration as well as the
    // emission. Without that, the spent duration of 1 s would keep the system stopped.
    system->resetSystem();
    director_.advance(0.3f, 0.1f);
    EXPECT_TRUE(system->isActive());
    EXPECT_EQ(system->getParticleCount(), 3);
}

TEST_F(ParticleSystemTest, StopSystemEndsEmissionAtOnce) {
    ParticleSystemQuad* system = place(ParticleSystemQuad::createWithConfig(steadyConfig(100, 10)));
    director_.advance(0.5f, 0.1f);
    // Stopping ends births but leaves living particles alone: the five born in 0.5 s are still
    // there 1 s later, thanks to their long life.
    system->stopSystem();
    director_.advance(1.0f, 0.1f);
    EXPECT_FALSE(system->isActive());
    EXPECT_EQ(system->getParticleCount(), 5);
}

TEST_F(ParticleSystemTest, PositionTypesDecideWhetherParticlesFollowTheEmitter) {
    struct Case {
        ParticlePositionType type;
        Vec2 afterEmitterMove; // node-space position of a resting particle born at the origin
        Vec2 afterParentMove;
    };
    // The emitter moves by +50 in x, then its parent by +30 in y. A FREE particle stays put in the
    // world, so in node space it shifts by -50 and then -30. A RELATIVE one ignores the parent's
    // move, and a GROUPED one goes along with both.
    const Case cases[] = {
        {ParticlePositionType::FREE, Vec2(-50, 0), Vec2(-50, -30)},
        {ParticlePositionType::RELATIVE, Vec2(-50, 0), Vec2(-50, 0)},
        {ParticlePositionType::GROUPED, Vec2(0, 0), Vec2(0, 0)},
    };
    for (const Case& c : cases) {
        Node* parent = Node::create();
        director_.scene()->addChild(parent);
        // A capacity of 1 at 10/s gives exactly one particle after the single 0.1 s step, so index
        // 0 is the particle under test throughout.
        ParticleConfig config = steadyConfig(1, 10);
        config.positionType = c.type;
        ParticleSystemQuad* system = ParticleSystemQuad::createWithConfig(config);
        system->setPosition(100, 100);
        parent->addChild(system);
        director_.advance(0.1f, 0.1f);
        ASSERT_EQ(system->getParticleCount(), 1);
        EXPECT_EQ(system->getParticlePosition(0), Vec2::ZERO);

        // No time passes between the moves and the reads, so the getter must reflect node
        // positions at once, not at the next step.
        system->setPosition(150, 100);
        EXPECT_EQ(system->getParticlePosition(0), c.afterEmitterMove) << int(c.type);
        parent->setPosition(0, 30);
        EXPECT_EQ(system->getParticlePosition(0), c.afterParentMove) << int(c.type);
        parent->removeFromParent();
    }
}

TEST_F(ParticleSystemTest, ReadsAParticleFileWithItsTexture) {
    ParticleSystemQuad* system = place(ParticleSystemQuad::create(DataDir + "fire.plist"));
    const ParticleConfig& c = system->getConfig();
    EXPECT_EQ(c.totalParticles, 120);
    EXPECT_EQ(c.duration, ParticleConfig::DurationInfinity);
    EXPECT_EQ(c.mode, ParticleEmitterMode::GRAVITY);
    EXPECT_EQ(c.positionType, ParticlePositionType::FREE);
    EXPECT_EQ(c.gravityMode.gravity, Vec2(0, -30));
    EXPECT_FLOAT_EQ(c.gravityMode.speed, 120.0f);
    EXPECT_FLOAT_EQ(c.startColor.g, 0.6f);
    EXPECT_FLOAT_EQ(c.endColor.a, 0.0f);
    EXPECT_FLOAT_EQ(c.startSize, 28.0f);
    EXPECT_EQ(c.blendFunc, (BlendFunc{GL_SRC_ALPHA, GL_ONE}));
    EXPECT_EQ(c.sourcePosition, Vec2::ZERO) << "the authoring tool's position is not an offset";
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 120.0f);
    ASSERT_NE(system->getTexture(), nullptr);
    EXPECT_EQ(system->getTexture()->getPixelsWide(), 32);
    director_.advance(0.5f);
    // Half a second at 120/s gives 60. The tolerance of one allows for rounding at the step
    // boundaries.
    EXPECT_NEAR(system->getParticleCount(), 60, 1);

    // Radius mode with a gzip-compressed PNG embedded as base64.
    ParticleSystemQuad* radius = place(ParticleSystemQuad::create(DataDir + "embedded_radius.plist"));
    EXPECT_EQ(radius->getConfig().mode, ParticleEmitterMode::RADIUS);
    EXPECT_EQ(radius->getPositionType(), ParticlePositionType::GROUPED);
    EXPECT_FLOAT_EQ(radius->getConfig().radiusMode.startRadius, 80.0f);
    ASSERT_NE(radius->getTexture(), nullptr);
    EXPECT_EQ(radius->getTexture()->getPixelsHigh(), 32);
    director_.advance(0.1f, 0.1f);
    ASSERT_GT(radius->getParticleCount(), 0);
    // The radius starts at 80 and closes by 70 over 1.5 s, so after 0.1 s it is about 75.3. The
    // tolerance of 12 accepts distances from about 63.3 to 87.3. In GROUPED mode the length of the
    // position is the distance from the emitter.
    EXPECT_NEAR(radius->getParticlePosition(0).length(), 80.0f - 70.0f / 1.5f * 0.1f, 12.0f);
}

TEST_F(ParticleSystemTest, BadFilesGiveAnEmptySystemAndALogLine) {
    testing_support::LogCapture log;
    struct Case {
        std::string file;
        std::string logged;
    };
    testing_support::TempDir dir{"particles"};
    // A directory whose name ends like a particle file passes a mere existence check, so it needs
    // its own refusal.
    std::filesystem::create_directories(dir.path() / "folder.plist");
    const std::string folder = (dir.path() / "folder.plist").string();
    const Case cases[] = {
        {DataDir + "missing_keys.plist", "maxParticles"},
        {DataDir + "not_a_plist.plist", "not_a_plist.plist"},
        {DataDir + "no_such_file.plist", "no_such_file.plist"},
        {folder, "particle file " + folder + " is not a file"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a line logged by an earlier file cannot satisfy this one.
        log.clear();
        // Creation from a bad file still has to return a system, since the helper uses the pointer
        // without checking it. Time then passes to show that the empty system emits nothing.
        ParticleSystemQuad* system = place(ParticleSystemQuad::create(c.file));
        director_.advance(1.0f, 0.1f);
        EXPECT_EQ(system->getParticleCount(), 0) << c.file;
        EXPECT_EQ(system->getTotalParticles(), 0) << c.file;
        EXPECT_FALSE(system->isActive()) << c.file;
        EXPECT_TRUE(log.contains("[particles]")) << c.file;
        EXPECT_TRUE(log.contains(c.logged)) << c.file << ": " << log.text();
    }
}

TEST_F(ParticleSystemTest, DictionaryChecksEachRequiredKey) {
    // The smallest dictionary that loads in this mode. Each pass of the loop erases one key from a
    // fresh copy, so a refusal can be blamed on that key alone.
    const ValueMap complete = {{"maxParticles", Value(10)},
                               {"particleLifespan", Value(1.0)},
                               {"textureFileName", Value("x.png")},
                               {"emitterType", Value(1)},
                               {"maxRadius", Value(40.0)}};
    testing_support::LogCapture log;
    for (const char* key : {"maxParticles", "particleLifespan", "textureFileName", "maxRadius"}) {
        ValueMap dictionary = complete;
        dictionary.erase(key);
        RefPtr<ParticleSystemQuad> system = ParticleSystemQuad::create(dictionary);
        EXPECT_EQ(system->getTotalParticles(), 0) << key;
        EXPECT_TRUE(log.contains(key)) << key;
    }
    // A texture name that leads to no file is tolerated and leaves the texture null, whereas
    // leaving the key out empties the system.
    RefPtr<ParticleSystemQuad> system = ParticleSystemQuad::create(complete);
    EXPECT_EQ(system->getTotalParticles(), 10) << "optional keys take defaults";
    EXPECT_EQ(system->getConfig().duration, ParticleConfig::DurationInfinity);
    EXPECT_EQ(system->getTexture(), nullptr) << "x.png does not exist";
}

TEST_F(ParticleSystemTest, NumbersBeyondIntRangeReadAsInvalidEnumerations) {
    testing_support::LogCapture log;
    // An unusable blend value is not fatal: the system keeps its six particles, takes the default
    // blend function and logs the reason.
    RefPtr<ParticleSystemQuad> fromFile = ParticleSystemQuad::create(DataDir + "blend_overflow.plist");
    EXPECT_EQ(fromFile->getTotalParticles(), 6);
    EXPECT_EQ(fromFile->getConfig().blendFunc, ParticleConfig().blendFunc);
    EXPECT_TRUE(log.contains("not GL blend factors")) << log.text();

    const ValueMap radius = {{"maxParticles", Value(10)},
                             {"particleLifespan", Value(1.0)},
                             {"textureFileName", Value("x.png")},
                             {"emitterType", Value(1)},
                             {"maxRadius", Value(40.0)}};
    for (const char* key : {"blendFuncSource", "blendFuncDestination", "positionType"}) {
        // Both values lie outside the range of a 32-bit int, one at each end. Converting such a
        // double straight to int is undefined behaviour in C++, so the range has to be checked
        // first.
        for (double huge : {1.1e10, -1.1e10}) {
            ValueMap dictionary = radius;
            dictionary[key] = Value(huge);
            RefPtr<ParticleSystemQuad> system = ParticleSystemQuad::create(dictionary);
            EXPECT_EQ(system->getTotalParticles(), 10) << key;
            EXPECT_EQ(system->getConfig().blendFunc, ParticleConfig().blendFunc) << key;
            EXPECT_EQ(system->getConfig().positionType, ParticlePositionType::FREE) << key;
        }
    }
    ValueMap dictionary = radius;
    // The emitter type has no fallback, unlike the blend and position keys above: an invalid one
    // leaves the system empty.
    dictionary["emitterType"] = Value(1.1e10);
    log.clear();
    EXPECT_EQ(RefPtr<ParticleSystemQuad>(ParticleSystemQuad::create(dictionary))->getTotalParticles(), 0);
    EXPECT_TRUE(log.contains("emitterType")) << log.text();
}

TEST_F(ParticleSystemTest, SameSeedGivesTheSameParticles) {
    auto run = [this](uint32_t seed) {
        ParticleSystemQuad* system = place(ParticleSystemQuad::create(DataDir + "fire.plist"));
        // Seeded before the first step, so every birth draws from the chosen sequence.
        system->setRandomSeed(seed);
        director_.advance(1.0f);
        // Comparing the vectors also compares the particle counts, as each live particle adds two
        // values.
        std::vector<float> state;
        for (int i = 0; i < system->getParticleCount(); ++i) {
            state.push_back(system->getParticlePosition(size_t(i)).x);
            state.push_back(system->getParticle(size_t(i)).size);
        }
        system->removeFromParent();
        return state;
    };
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
}

TEST_F(ParticleSystemTest, DrawsAllParticlesInOneCall) {
    ParticleSystemQuad* system = place(ParticleSystemQuad::create(DataDir + "fire.plist"));
    director_.advance(0.5f);
    Renderer renderer;
    // The frame is opened and closed by hand around a direct visit, and the counters are read
    // after endFrame. One quad per live particle in a single draw call means the whole system was
    // batched.
    renderer.beginFrame(Mat4());
    system->visit(&renderer, Mat4(), 0);
    renderer.endFrame();
    EXPECT_EQ(renderer.getDrawCalls(), 1u);
    EXPECT_EQ(renderer.getDrawnQuads(), unsigned(system->getParticleCount()));
}
