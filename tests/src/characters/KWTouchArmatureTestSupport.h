#pragma once

// Shared set-up of the skeletal character tests: the sample mascot "PEL6" (armatures PEL6ZH, PEL6CH, ...) and the
// pet "PET_01" loaded into the skeletal factory from assets/, the audio adapter talking to the in-process host's
// sound model, and a fresh director whose frames the tests step.

#include "characters/KWTouchArmature.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "host/RecordingHost.h"
#include "resources/DBCCFactoryAsync.h"
#include "resources/KWArmatureNode.h"
#include "scenes/SoundUtil.h"
#include "sim/host/SoundHostModel.h"
#include "support/HeadlessDirector.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kwtouch_test {

inline const std::string kAssets = std::string(PELORIN_ASSETS_DIR) + "/";
inline const std::string kSounds = "armAnimations/anipel/sounds/";

// Movement indices of armature PEL6ZH (data order of assets/armAnimations/anipel/PEL6.xml).
constexpr int kHuxi = 0;   // "PELN_huxi": 48 frames at 24 fps, repeats forever as authored
constexpr int kTouch = 1;  // "PEL6_touch": 16 frames once; "E+touched" at 0, sound "touch.mp3" at 1
constexpr int kBlink = 2;  // "PEL6_blink": 12 frames once
constexpr int kWave = 3;   // "PEL6_wave": 36 frames once, "E+wave" at 10; sounds/PEL6ZH_3.mp3 exists
constexpr int kSay01 = 5;  // anisound.cfg: "PEL6ZH_5,hello.mp3"
constexpr int kGood = 6;   // "PELN_good": 30 frames once, "E+good" at 12; anisound.cfg: "PEL6ZH_6,good.mp3"
constexpr int kJump = 10;  // "PEL6_jump": sound "boing.mp3" (allaudios/animationSound) at 4
constexpr int kMagic = 22; // "PELN_Magic": 48 frames; TP, LZ, DH and DEL effects on bones "wand" and "fx"

/// Receives the member-function callbacks and records them in order.
class Recorder : public engine::Ref {
public:
    static engine::RefPtr<Recorder> make() {
        engine::RefPtr<Recorder> recorder(new Recorder());
        recorder->release();
        return recorder;
    }
    void began(engine::Ref*) { calls.push_back("began"); }
    void moved(engine::Ref*) { calls.push_back("moved"); }
    void ended(engine::Ref*) { calls.push_back("ended"); }
    void click(engine::Ref*) { calls.push_back("click"); }
    void animEnd(engine::Ref*) { calls.push_back("animEnd"); }
    void playEnd(engine::Ref*) { calls.push_back("playEnd"); }
    void loopEnd(engine::Ref*) { calls.push_back("loopEnd"); }
    int count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls) {
            n += c == call ? 1 : 0;
        }
        return n;
    }

    std::vector<std::string> calls;
};

template <typename T> engine::SEL_CallFuncO sel(void (T::*member)(engine::Ref*)) {
    return static_cast<engine::SEL_CallFuncO>(member);
}

class KWTouchArmatureTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        KWTouchArmature::install();
        engine::FileUtils::destroyInstance();
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(kAssets);
        engine::FileUtils::getInstance()->setWritablePath(writable_.slashed());
        engine::SpriteFrameCache::destroyInstance();
        DBCCFactoryAsync::destroyInstance();
        DBCCFactoryAsync* factory = DBCCFactoryAsync::getInstance();
        ASSERT_TRUE(factory->loadDragonBonesData("armAnimations/anipel/PEL6.xml"));
        ASSERT_TRUE(factory->loadDragonBonesData("armAnimations/anipel/PET_01.xml"));
        ASSERT_TRUE(factory->loadTextureAtlas("HDRes/armAnimations/anipel/PEL6.atlas"));
        ASSERT_TRUE(factory->loadTextureAtlas("HDRes/armAnimations/anipel/PET_01.atlas"));
    }

    void TearDown() override {
        SoundUtil::getInstance()->stop();
        DBCCFactoryAsync::destroyInstance();
        engine::SpriteFrameCache::destroyInstance();
        engine::setLogSink(nullptr);
        engine::FileUtils::destroyInstance();
        // Other tests of this executable expect no implementation until they install one.
        TouchArmature::installImplementation(TouchArmatureEngine::Skeletal, nullptr);
    }

    /// A character showing `armature` at movement `index`, in the running scene at `position`.
    engine::RefPtr<KWTouchArmature> show(const std::string& armature = "PEL6ZH", int index = 0,
                                         engine::Vec2 position = engine::Vec2(512, 200)) {
        engine::RefPtr<KWTouchArmature> character = KWTouchArmature::create();
        EXPECT_TRUE(character->changeArmature(armature.c_str(), index));
        character->setPosition(position);
        director_.scene()->addChild(character.get());
        return character;
    }

    /// Frames of 1/60 s.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            director_.step(1.0f / 60.0f);
        }
    }

    /// The keys of the host's playSound calls since the last clear.
    std::vector<std::string> playedSounds() const {
        std::vector<std::string> keys;
        for (const host::Call& call : host_.callsTo("playSound")) {
            keys.push_back(call.args.size() > 1 ? call.args[1].asString() : std::string());
        }
        return keys;
    }

    testing_support::HeadlessDirector director_;
    host::RecordingHost host_;
    host::ScopedBridge bridge_{host_};
    sim::SoundHostModel sounds_{host_};
    testing_support::TempDir writable_{"kwtouch"};
};

} // namespace kwtouch_test
