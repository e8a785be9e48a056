// The course platform's characters, created by name the way its screens create them: the mascot's path list
// brings their skeleton and sheet along, and each name shows its armature and plays its movement 0.

#include "KWTouchArmatureTestSupport.h"

#include "engine/audio/AudioDecoder.h"
#include "resources/ArmatureDataDeal.h"
#include "scenes/Speak.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

using namespace kwtouch_test;
using engine::RefPtr;

class CourseCharactersTest : public KWTouchArmatureTestBase {
protected:
    void SetUp() override {
        KWTouchArmatureTestBase::SetUp();
        ArmatureDataDeal::destroyShareDataDeal();
        ArmatureDataDeal* deal = ArmatureDataDeal::sharedDataDeal();
        deal->changeCurHDType(true);
        ArmatureDataDeal::setInterfaceType(4);
        // What every module's loading scene loads first: the mascot folder through its path list.
        std::vector<std::string> plists;
        deal->getModulePlistAndXml(0, plists, xmls_, true);
        testing_support::LogCapture log;
        deal->doLoadArmature(xmls_, true);
        deal->doLoadArmature(plists, true);
        EXPECT_EQ(log.lines(engine::LogLevel::Warning).size(), 0u) << log.text();
    }

    void TearDown() override {
        ArmatureDataDeal::destroyShareDataDeal();
        KWTouchArmatureTestBase::TearDown();
    }

    std::vector<std::string> xmls_;
};

struct Expected {
    const char* name;
    int type;
    const char* movement;
    bool loops;
};

// The names and types the course screens create, with what their movement 0 must be.
const Expected kCharacters[] = {
    {"zov_pel8z", 1, "idle", true},         {"star", 0, "twinkle", true},   {"flag_a", 0, "rise", false},
    {"change", 0, "sparkle", false},        {"guang02", 0, "burst", false}, {"guang", 0, "glow", true},
    {"JOB003_ui_jinbidh", 0, "fly", false},
};

TEST_F(CourseCharactersTest, TheMascotPathListBringsTheCourseSkeleton) {
    EXPECT_NE(std::find(xmls_.begin(), xmls_.end(), "armAnimations/anipel/zov_course.xml"), xmls_.end());
}

TEST_F(CourseCharactersTest, EachNameShowsItsArmatureAndPlaysMovementZero) {
    for (const Expected& c : kCharacters) {
        SCOPED_TRACE(c.name);
        testing_support::LogCapture log;
        RefPtr<TouchArmature> character = TouchArmature::create(c.name, c.type);
        auto* skeletal = dynamic_cast<KWTouchArmature*>(character.get());
        ASSERT_NE(skeletal, nullptr);
        ASSERT_NE(skeletal->getArmatureNode(), nullptr) << "the factory built it";
        EXPECT_EQ(skeletal->getArmNameNow(), c.name);
        EXPECT_EQ(character->getCurrentMovementID(), c.movement);
        director_.scene()->addChild(character.get());

        RefPtr<Recorder> recorder = Recorder::make();
        character->playByIndex(0, -1, recorder.get(), sel(&Recorder::playEnd), sel(&Recorder::loopEnd));
        EXPECT_TRUE(character->isAnimatePlaying());
        frames(60 * 5);
        if (c.loops) {
            EXPECT_GE(recorder->count("loopEnd"), 2) << "a loop comes round";
            EXPECT_EQ(recorder->count("playEnd"), 0);
            EXPECT_TRUE(character->isAnimatePlaying());
        } else {
            EXPECT_EQ(recorder->count("playEnd"), 1) << "played once to its end";
            EXPECT_EQ(recorder->count("loopEnd"), 0);
        }
        character->removeFromParent();
        EXPECT_EQ(log.lines(engine::LogLevel::Warning).size(), 0u) << log.text();
    }
}

// The course sayings play the mascot's movements by index: an opening once, then the talking loop.
TEST_F(CourseCharactersTest, CourseSayingsStepThroughTheMascotsMovements) {
    RefPtr<TouchArmature> mascot = TouchArmature::create("zov_pel8z", 1);
    ASSERT_NE(mascot, nullptr);
    ASSERT_GE(mascot->getMovementCount(), 6);
    for (int number = 2; number <= 42; ++number) {
        char folder[32];
        std::snprintf(folder, sizeof folder, "vora/audio/zov%03d/", number);
        SCOPED_TRACE(folder);
        std::ifstream in(kAssets + folder + "action.cfg", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        SpeakActionText action;
        ASSERT_TRUE(Speak::parseActionText(text.str(), action));
        EXPECT_EQ(action.animName, "zov_pel8z");
        EXPECT_TRUE(std::filesystem::is_regular_file(kAssets + folder + action.soundName)) << action.soundName;
        ASSERT_FALSE(action.steps.empty());
        for (const SpeakStep& step : action.steps) {
            EXPECT_EQ(step.animName, "zov_pel8z");
            EXPECT_LT(step.animIndex, mascot->getMovementCount());
        }
        // The last step holds the talking loop until the sound has ended.
        EXPECT_EQ(action.steps.back().animIndex, 1);
        EXPECT_EQ(action.steps.back().loop, 1);
        // Spoken lines short enough for a child's patience, decoded by the engine's own decoder.
        const std::optional<engine::DecodedAudio> spoken =
            engine::AudioDecoder::decodeFile(folder + action.soundName, false);
        ASSERT_TRUE(spoken.has_value());
        EXPECT_GT(spoken->duration(), 0.5);
        EXPECT_LT(spoken->duration(), 6.0);
    }
}

TEST_F(CourseCharactersTest, TheCourseEffectsAreShortSoundsTheEngineDecodes) {
    for (const char* name : {"btnclick", "redflag", "award", "exp", "change"}) {
        SCOPED_TRACE(name);
        const std::optional<engine::DecodedAudio> sound =
            engine::AudioDecoder::decodeFile(std::string("vora/sounds/") + name + ".mp3", false);
        ASSERT_TRUE(sound.has_value());
        EXPECT_GT(sound->duration(), 0.03);
        EXPECT_LT(sound->duration(), 1.5);
    }
}

} // namespace
