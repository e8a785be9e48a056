#pragma once

// Shared set-up of the legacy character and facade tests: the sample cat "chifan_mao" (movements 0 "idle" 60
// frames looping as authored, 1 "blink" 24, 2 "eat" 40, 3 "jump" 36, at 60 frames per second) loaded into the
// legacy module from assets/, the audio adapter talking to the in-process host's sound model, and a fresh
// director whose frames the tests step.

#include "KWTouchArmatureTestSupport.h"
#include "armature/Armature.h"
#include "armature/ArmatureDataManager.h"
#include "characters/TouchArmatureOld.h"

namespace legacy_test {

using kwtouch_test::Recorder;
using kwtouch_test::sel;

inline const std::string kCat = "chifan_mao";
inline const std::string kCatFile = "armAnimations/anichifan/oldAnimation/chifan_mao.xml";
inline const std::string kCatSheet = "HDRes/armAnimations/anichifan/oldAnimation/chifan_mao.plist";
inline const std::string kSounds = std::string(PELORIN_SOURCE_DIR) + "/tests/data/legacy/sounds/";
inline const std::string kSilent = std::string(PELORIN_SOURCE_DIR) + "/tests/data/legacy/silent/";

constexpr int kIdle = 0;
constexpr int kBlink = 1; // 24 frames
constexpr int kEat = 2;   // 40 frames; sounds/chifan_mao_2.mp3
constexpr int kJump = 3;  // 36 frames; anisound.cfg: "chifan_mao_3,jump_sound.mp3"

class LegacyCharacterTestBase : public kwtouch_test::KWTouchArmatureTestBase {
protected:
    void SetUp() override {
        kwtouch_test::KWTouchArmatureTestBase::SetUp();
        armature::ArmatureDataManager::destroyInstance();
        armature::ArmatureDataManager* manager = armature::ArmatureDataManager::getInstance();
        ASSERT_TRUE(manager->addSpriteFrameFromFile(kCatSheet, ""));
        ASSERT_TRUE(manager->addArmatureFileInfo(kCatFile));
    }
    void TearDown() override {
        armature::ArmatureDataManager::destroyInstance();
        kwtouch_test::KWTouchArmatureTestBase::TearDown();
    }

    /// A legacy character showing `name` at movement `index`, in the running scene at `position`.
    engine::RefPtr<TouchArmatureOld> showCat(int index = 0, engine::Vec2 position = engine::Vec2(300, 200)) {
        engine::RefPtr<TouchArmatureOld> character(TouchArmatureOld::create(kCat, 5, index));
        character->setPosition(position);
        director_.scene()->addChild(character.get());
        return character;
    }
};

} // namespace legacy_test
