// The sample pack's sayings spoken by the real mascot: the skeletal character plays and reports its movement ends,
// the in-process host's sound model reports each sound's end after its real duration.
#include "scenes/Speak.h"

#include "characters/KWTouchArmature.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "resources/DBCCFactoryAsync.h"
#include "sim/host/SoundHostModel.h"
#include "src/scenes/SpeechTestSupport.h"

namespace {

using namespace speech_test;

const std::string kAssets = std::string(PELORIN_ASSETS_DIR) + "/";

// Fixture that pairs Speak with the real skeletal character. No test here finishes a sound or
// movement by hand: stepping the director drives both, so every wait needs a bound.
class SpeakMascotTest : public SpeechTestBase {
protected:
    void SetUp() override {
        SpeechTestBase::SetUp();
        KWTouchArmature::install();
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(kAssets);
        // Both singletons can still hold data from an earlier test; dropping them makes the two
        // loads below start from empty caches.
        engine::SpriteFrameCache::destroyInstance();
        DBCCFactoryAsync::destroyInstance();
        DBCCFactoryAsync* factory = DBCCFactoryAsync::getInstance();
        ASSERT_TRUE(factory->loadDragonBonesData("armAnimations/anipel/PEL6.xml"));
        ASSERT_TRUE(factory->loadTextureAtlas("HDRes/armAnimations/anipel/PEL6.atlas"));
        mascot_ = KWTouchArmature::create();
        ASSERT_TRUE(mascot_->changeArmature("PEL6ZH", 0));
        director_.scene()->addChild(mascot_.get());
        speak_ = Speak::create();
    }

    void TearDown() override {
        // Speak and the character go before the factory and the frame cache that the character was
        // built from.
        speak_->cancelMyAction();
        speak_ = nullptr;
        mascot_ = nullptr;
        director_.step(0.0f);
        DBCCFactoryAsync::destroyInstance();
        engine::SpriteFrameCache::destroyInstance();
        // A static registration outlives the fixture, so it is cleared for tests that run later in
        // the same process.
        TouchArmature::installImplementation(TouchArmatureEngine::Skeletal, nullptr);
        SpeechTestBase::TearDown();
    }

    /// Frames of 1/60 s until the receiver was called or `seconds` passed; the seconds it took.
    float runUntilEnded(const Receiver& receiver, float seconds) {
        float elapsed = 0.0f;
        // On a timeout the result is at least the given seconds, so a caller can tell it from
        // success: a wait that reaches 20 s fails the check for less than 20.
        while (receiver.ends == 0 && elapsed < seconds) {
            director_.step(1.0f / 60.0f);
            elapsed += 1.0f / 60.0f;
        }
        return elapsed;
    }

    sim::SoundHostModel sounds_{host_};
    engine::RefPtr<KWTouchArmature> mascot_;
    engine::RefPtr<Speak> speak_;
};

TEST_F(SpeakMascotTest, ThePacksSayingsEndOnceWithTheirSounds) {
    struct Case {
        const char* path;
        const char* sound;
        bool moves;
    };
    const Case cases[] = {
        {"speech/pel_hello/", "speech/pel_hello/hello.mp3", true},
        {"speech/pel_story/", "speech/pel_story/story.mp3", true},
        {"vora/audio/zov001/", "vora/audio/zov001/zov001.mp3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        host_.clearCalls();
        engine::RefPtr<Receiver> receiver = Receiver::make();
        ASSERT_TRUE(speak_->sayCfg(mascot_.get(), c.path, receiver.get(), kOnEnd, -1, "", true, false, 0));
        EXPECT_EQ(playedKeys(), std::vector<std::string>{c.sound});
        EXPECT_EQ(mascot_->getNameNow(), "PEL6ZH");
        const float took = runUntilEnded(*receiver, 20.0f);
        EXPECT_EQ(receiver->ends, 1);
        EXPECT_GT(took, 0.1f);
        EXPECT_LT(took, 20.0f);
        EXPECT_FALSE(speak_->getIsSpeaking());
        EXPECT_EQ(speak_->getBubble(), nullptr);
        // Two more seconds without a new saying would expose a second call for the same end.
        director_.advance(2.0f);
        EXPECT_EQ(receiver->ends, 1);
    }
}

TEST_F(SpeakMascotTest, TheStoryStepsThroughItsMovementsInTime) {
    engine::RefPtr<Receiver> receiver = Receiver::make();
    ASSERT_TRUE(speak_->sayCfg(mascot_.get(), "speech/pel_story/", receiver.get(), kOnEnd, -1, "", true, false, 0));
    // Six frames are 0.1 s, time for the first step to start before its movement is read.
    frames(6);
    EXPECT_EQ(mascot_->getCurrentMovementID(), "PELN_say01");
    std::vector<std::string> seen{mascot_->getCurrentMovementID()};
    // Records changes of movement, not frames. Ten entries, or more than 1800 frames (30 s at 1/60
    // s), end the loop even if the callback never comes.
    while (receiver->ends == 0 && seen.size() < 10) {
        director_.step(1.0f / 60.0f);
        const std::string now = mascot_->getCurrentMovementID();
        if (now != seen.back()) {
            seen.push_back(now);
        }
        if (director_.director()->getTotalFrames() > 60 * 30) {
            break;
        }
    }
    EXPECT_EQ(receiver->ends, 1);
    // Has to be fatal, because the next line reads seen[1], which exists only from two entries on.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[1], "PELN_diantou");
}

} // namespace
