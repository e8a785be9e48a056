/*
 * Renders the fire particle file after one second under a fixed seed, compares the frame with a
 * stored golden picture, and checks that every living particle went out in a single draw call.
 */
#include "engine/particles/ParticleSystemQuad.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(ParticleScreenshotTest, FireAfterOneSecondWithAFixedSeed) {
    testing_support::Screenshot shot(256, 256);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    ParticleSystemQuad* fire =
        ParticleSystemQuad::create(std::string(PELORIN_SOURCE_DIR) + "/tests/data/particles/fire.plist");
    // Set before the clock advances, because births under another seed would not match the golden
    // picture.
    fire->setRandomSeed(20240601);
    fire->setPosition(128, 72);
    shot.scene()->addChild(fire);
    shot.director().advance(1.0f);
    EXPECT_TRUE(shot.matchesGolden("particles_fire_one_second"));
    EXPECT_EQ(shot.renderer()->getDrawCalls(), 1u);
    EXPECT_EQ(shot.renderer()->getDrawnQuads(), unsigned(fire->getParticleCount()));
}
