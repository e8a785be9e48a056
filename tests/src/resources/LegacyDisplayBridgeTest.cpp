// What the skeletal node and slot take from the legacy module: a legacy bone's particle display becomes a particle
// bone of the skeletal armature, and a legacy display's picture name becomes a slot's switchable picture.
#include "KWArmatureNodeTestSupport.h"
#include "armature/Bone.h"
#include "engine/particles/ParticleSystem.h"
#include "resources/KWSlot.h"

#include <gtest/gtest.h>

namespace {

using kwnode_test::KidFixture;

class LegacyDisplayBridgeTest : public KidFixture {};

// The legacy bone is switched to display 0 before the call, so addBone meets a bone whose current
// display is a particle. The new bone takes the legacy bone's name "sparks", not the plist's, and
// hangs under "head", the second argument.
TEST_F(LegacyDisplayBridgeTest, ALegacyParticleBoneIsRecreatedAsAParticleBoneOfTheSameName) {
    KWArmatureNode* kid = makeKid();
    engine::RefPtr<armature::Bone> legacy(armature::Bone::create("sparks"));
    armature::DisplayData particle;
    particle.type = armature::DisplayType::Particle;
    particle.name = std::string(PELORIN_ASSETS_DIR) + "/armAnimations/anipel/AutoPartical/PEL6_sparkle.plist";
    legacy->addDisplay(particle, 0);
    legacy->changeDisplayWithIndex(0, true);
    engine::ParticleSystem* system = kid->addBone(legacy.get(), "head");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(kid->getAddedBoneNames(), std::vector<std::string>{"sparks"});
    EXPECT_EQ(arm()->getBone("sparks")->getParent(), arm()->getBone("head"));
}

// A bone showing a picture, a bone with no display and a null bone each give back nullptr and
// leave the list of added bones empty.
TEST_F(LegacyDisplayBridgeTest, OtherLegacyBonesAddNothing) {
    KWArmatureNode* kid = makeKid();
    engine::RefPtr<armature::Bone> picture(armature::Bone::create("hat"));
    armature::DisplayData image;
    image.name = "hat.png";
    picture->addDisplay(image, 0);
    picture->changeDisplayWithIndex(0, true);
    engine::RefPtr<armature::Bone> empty(armature::Bone::create("nothing"));
    EXPECT_EQ(kid->addBone(picture.get(), "head"), nullptr);
    EXPECT_EQ(kid->addBone(empty.get(), "head"), nullptr);
    EXPECT_EQ(kid->addBone(nullptr, "head"), nullptr);
    EXPECT_TRUE(kid->getAddedBoneNames().empty());
}

// Index 1 is filled before index 0, so the final order follows the index and not the calls. One
// display object is renamed and reused, and "face_b.png" must still stand at index 1 afterwards:
// the slot keeps its own copy of the name.
TEST_F(LegacyDisplayBridgeTest, ALegacyDisplayNamesASlotPictureByIndex) {
    // Declared before the slot, so the bone is destroyed after the slot that was given its
    // address.
    skeleton::Bone bone("b", nullptr, nullptr);
    KWSlot slot;
    slot.init(nullptr, &bone, "face", 0);
    armature::DisplayData display;
    display.name = "face_b.png";
    slot.addDisplay(display, 1);
    display.name = "face_a.png";
    slot.addDisplay(display, 0);
    slot.addDisplay(display, -1); // ignored
    EXPECT_EQ(slot.getDisplayNames(), (std::vector<std::string>{"face_a.png", "face_b.png"}));
}

} // namespace
