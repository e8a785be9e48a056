/*
 * Covers how a character starts, repeats, queues, pauses and ends its movements, and what it keeps
 * hold of meanwhile. A test shows a character, starts a play with a Recorder as target and steps
 * the director; the Recorder's list then gives the calls in order. Two kinds of callback run side
 * by side: the one set by setTargetCallback reports each completion at once, while the play's own
 * end selector follows a little later and can still be cancelled. Reference counts are compared
 * before and after to see whether a target is held or released.
 */
#include "KWTouchArmatureTestSupport.h"

#include "resources/ArmatureDataDeal.h"
#include "skeleton/Armature.h"
#include "support/LogCapture.h"

#include <cstdint>
#include <functional>
#include <utility>

namespace {

using namespace kwtouch_test;
using engine::RefPtr;

class KWTouchArmaturePlayTest : public KWTouchArmatureTestBase {
protected:
    // Can be null, so a test that is not sure a play has started asserts on it before reading the
    // state.
    static skeleton::AnimationState* last(KWTouchArmature* character) {
        return character->getArmatureNode()->getArmature()->getAnimation().getLastAnimationState();
    }

    /// Steps frames until the recorder heard `call` `times` times in all; false after `limit` frames.
    bool runUntil(Recorder& recorder, const std::string& call, int times = 1, int limit = 600) {
        for (int i = 0; i < limit && recorder.count(call) < times; ++i) {
            frames(1);
        }
        return recorder.count(call) >= times;
    }
};

TEST_F(KWTouchArmaturePlayTest, ChangeArmatureShowsItOnceAndKeepsTheMovementForTheSameName) {
    RefPtr<KWTouchArmature> character = show("PEL6ZH", kWave);
    ASSERT_NE(character->getArmatureNode(), nullptr);
    EXPECT_EQ(character->getArmature(), character->getArmatureNode());
    EXPECT_EQ(character->getArmatureNode()->getParent(), character.get());
    EXPECT_EQ(character->getCurrentMovementID(), "PEL6_wave");
    EXPECT_EQ(character->getNameNow(), "PEL6ZH");
    EXPECT_EQ(character->getArmatureFolder(), "armAnimations/anipel/");
    EXPECT_TRUE(character->isNewArmatureEngine());

    KWArmatureNode* first = character->getArmatureNode();
    // False means that nothing was rebuilt. The requested movement is ignored as well, so changing
    // the movement of a shown armature takes a play call.
    EXPECT_FALSE(character->changeArmature("PEL6ZH", kHuxi));
    EXPECT_EQ(character->getArmatureNode(), first);
    EXPECT_EQ(character->getCurrentMovementID(), "PEL6_wave");

    const std::string shown = character->getArmNameNow();
    EXPECT_TRUE(character->changeArmature("PEL6CH", "PEL6CH_flyin"));
    EXPECT_EQ(character->getCurrentMovementID(), "PEL6CH_flyin");
    EXPECT_EQ(character->getArmNameNow(), "PEL6CH");
    EXPECT_EQ(shown, "PEL6ZH") << "a copy, not a view of the current name";
    // An unknown movement name does not make the change fail, unlike an index out of range.
    EXPECT_TRUE(character->changeArmature("PET_01", "no such movement"));
    EXPECT_EQ(character->getCurrentMovementID(), "idle") << "the first movement";
}

// Covers two failures: a name without data, and an index one past the last movement. Either must
// leave the character without an armature, and the queries then answer with 0, an empty name or a
// speed of 1.
TEST_F(KWTouchArmaturePlayTest, ArmaturesTheFactoryCannotBuildShowNothingAndAnswerNeutrally) {
    RefPtr<KWTouchArmature> character = KWTouchArmature::create();
    // Taken from the factory's data so that the index stays just out of range if movements are
    // added.
    const int count = static_cast<int>(DBCCFactoryAsync::getInstance()->getArmatureData("PEL6ZH")->animations.size());
    for (const auto& [name, index] : std::vector<std::pair<std::string, int>>{{"nobody", 0}, {"PEL6ZH", count}}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(character->changeArmature(name.c_str(), index));
        EXPECT_EQ(character->getArmatureNode(), nullptr);
        EXPECT_EQ(character->getMovementCount(), 0);
        EXPECT_EQ(character->getCurrentMovementID(), "");
        EXPECT_FLOAT_EQ(character->getAnimationSpeed(), 1.0f);
        EXPECT_EQ(character->getOneAnimationDuration("PEL6_wave"), 0);
        EXPECT_FALSE(character->getAnimIsPlayback());
        // These calls have no result to check; they must simply do nothing without an armature
        // node.
        character->playByIndex(kWave, 0);
        character->ChangeOneSkin("wand", "PEL6_wand_glow");
        character->pauseAnimation();
        character->resumeAnimation();
    }
    // Once the data is there, the same name builds.
    EXPECT_TRUE(character->changeArmature("PEL6ZH", kHuxi));
    EXPECT_EQ(character->getMovementCount(), count);
}

TEST_F(KWTouchArmaturePlayTest, TheFactoryChoosesThisCharacterOnTheNewInterface) {
    // Has to come before create(), which picks the class by this setting.
    ArmatureDataDeal::setInterfaceType(4);
    ASSERT_TRUE(ArmatureDataDeal::getIsNewInterface());
    RefPtr<TouchArmature> character = TouchArmature::create("PEL6ZH", 7, "", kGood);
    ASSERT_NE(dynamic_cast<KWTouchArmature*>(character.get()), nullptr);
    EXPECT_EQ(character->getNpcIDString(), "PEL6ZH");
    EXPECT_EQ(character->getCurrentMovementID(), "PELN_good");
}

// A positive loop becomes INT32_MAX / (2 * ms + 1) plays, 0 becomes one play, and a negative value
// leaves the authored count. For 2000 ms that is 2147483647 / 4001 = 536736 plays, about 12 days;
// the plays together stay below half of INT32_MAX milliseconds. The size of a positive value does
// not matter: 3 does not mean three plays.
TEST_F(KWTouchArmaturePlayTest, LoopArgumentsGiveThePlayCountsOfTheLoopConvention) {
    RefPtr<KWTouchArmature> character = show();
    struct Case {
        int index;
        int loop;
        int playTimes;
    };
    const Case cases[] = {
        {kHuxi, 1, INT32_MAX / (2 * 2000 + 1)}, // 48 frames at 24 fps: 2000 ms
        {kTouch, 1, INT32_MAX / (2 * 667 + 1)}, // 16 frames: 666.7 ms, rounded
        {kWave, 3, INT32_MAX / (2 * 1500 + 1)}, // any positive loop
        {kWave, 0, 1},
        {kHuxi, -1, 0}, // as authored: forever
        {kTouch, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " loop " << c.loop);
        character->playByIndex(c.index, c.loop);
        ASSERT_NE(last(character.get()), nullptr);
        EXPECT_EQ(last(character.get())->getPlayTimes(), c.playTimes);
        EXPECT_TRUE(character->isAnimatePlaying());
    }
}

// A rejected play must be found out before any state is touched. The test therefore lets an older
// play run, makes the bad request with a second recorder, and checks that the older play goes on
// as if nothing had been asked.
TEST_F(KWTouchArmaturePlayTest, APlayThatCannotStartChangesNothingAndLogsOneLine) {
    struct Case {
        const char* what;
        std::function<void(KWTouchArmature*, Recorder*)> play;
    };
    const Case cases[] = {
        {"index 99",
         [](KWTouchArmature* c, Recorder* r) { c->playByIndex(99, 0, r, sel(&Recorder::playEnd), nullptr); }},
        {"index -5",
         [](KWTouchArmature* c, Recorder* r) { c->playByIndex(-5, 0, r, sel(&Recorder::playEnd), nullptr); }},
        {"unknown name", [](KWTouchArmature* c,
                            Recorder* r) { c->playByMovName("PEL6_nothing", 0, r, sel(&Recorder::playEnd), nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefPtr<KWTouchArmature> character = show();
        RefPtr<Recorder> old = Recorder::make();
        RefPtr<Recorder> fresh = Recorder::make();
        character->playByIndex(kHuxi, -1, old.get(), sel(&Recorder::playEnd), sel(&Recorder::loopEnd));
        // Waits for the first loop end so that the index, type and callbacks belong to a play well
        // under way.
        ASSERT_TRUE(runUntil(*old, "loopEnd"));
        // Would rise if the target were stored before the movement is found.
        const unsigned freshAlone = fresh->getReferenceCount();
        {
            // The capture lives only for this call, so the single line must come from the rejected
            // play.
            testing_support::LogCapture log;
            c.play(character.get(), fresh.get());
            EXPECT_EQ(log.lines().size(), 1u) << log.text();
            EXPECT_TRUE(log.contains("[characters]")) << log.text();
        }
        EXPECT_EQ(fresh->getReferenceCount(), freshAlone) << "not stored";
        EXPECT_EQ(character->getNowIndexInt(), kHuxi);
        EXPECT_EQ(character->getMovementTypeInt(), 2);
        EXPECT_EQ(character->getCurrentMovementID(), "PELN_huxi");
        // A loop is 48 frames at 24 per second, 2 s or 120 steps. Two more ends fall in this
        // stretch and make three with the one waited for above.
        frames(2 * 120 + 5);
        EXPECT_EQ(fresh->calls, std::vector<std::string>{});
        EXPECT_EQ(old->count("loopEnd"), 3) << "the old play's own callbacks go on";
        EXPECT_EQ(old->count("playEnd"), 0);
        EXPECT_EQ(character->getMovementTypeInt(), 2);
        character->removeFromParent();
    }
}

// A looping play has a finite count but is treated as endless: each round calls the loop selector
// and the general completion callback, and no end is scheduled.
TEST_F(KWTouchArmaturePlayTest, LoopOneCallsTheLoopSelectorEveryLoopAndNeverThePlayEnd) {
    RefPtr<KWTouchArmature> character = show();
    RefPtr<Recorder> recorder = Recorder::make();
    character->setTargetCallback(recorder.get(), nullptr, nullptr, nullptr, sel(&Recorder::animEnd), nullptr);
    character->playByIndex(kTouch, 1, recorder.get(), sel(&Recorder::playEnd), sel(&Recorder::loopEnd));
    // 16 frames at 24 per second last 0.667 s, which is 40 steps; 5 more make sure that the third
    // end is passed.
    frames(3 * 40 + 5); // three loops of 16/24 s
    EXPECT_EQ(recorder->count("loopEnd"), 3);
    EXPECT_EQ(recorder->count("animEnd"), 3);
    EXPECT_EQ(recorder->count("playEnd"), 0);
    EXPECT_FALSE(character->isPlayEndPending());
    EXPECT_EQ(character->getMovementTypeInt(), 2);
    EXPECT_TRUE(character->isAnimatePlaying());
    EXPECT_EQ(character->getCurrentMovementID(), "PEL6_touch");
}

TEST_F(KWTouchArmaturePlayTest, AsAuthoredRepeatingMovementsReportLoops) {
    RefPtr<KWTouchArmature> character = show();
    RefPtr<Recorder> recorder = Recorder::make();
    // With -1 the movement's authored count decides. This one repeats forever, so its rounds must
    // go to the loop selector just as with loop 1.
    character->playByIndex(kHuxi, -1, recorder.get(), sel(&Recorder::playEnd), sel(&Recorder::loopEnd));
    frames(2 * 120 + 5);
    EXPECT_EQ(recorder->count("loopEnd"), 2);
    EXPECT_EQ(recorder->count("playEnd"), 0);
}

// The completion is reported inside the frame, but the end selector waits on a short timer. That
// leaves room for a completion handler to start another play first, which cancels the wait.
TEST_F(KWTouchArmaturePlayTest, APlayOnceEndsWithThePlayEndSelectorAfterTheStep) {
    RefPtr<KWTouchArmature> character = show();
    RefPtr<Recorder> recorder = Recorder::make();
    character->setTargetCallback(recorder.get(), nullptr, nullptr, nullptr, sel(&Recorder::animEnd), nullptr);
    character->playByIndex(kBlink, 0, recorder.get(), sel(&Recorder::playEnd), sel(&Recorder::loopEnd));
    ASSERT_TRUE(runUntil(*recorder, "animEnd"));
    EXPECT_EQ(recorder->count("playEnd"), 0) << "not in the completing frame";
    EXPECT_TRUE(character->isPlayEndPending());
    EXPECT_FALSE(character->isAnimatePlaying());
    EXPECT_EQ(character->getMovementTypeInt(), 1);
    // The selector is still silent after 20 ms and has been called once 50 ms have passed, so the
    // delay lies between the two. Hand-made steps are used because the test needs these exact
    // times.
    director_.step(0.020f);
    EXPECT_EQ(recorder->count("playEnd"), 0);
    director_.step(0.030f);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"animEnd", "playEnd"}));
    EXPECT_EQ(recorder->count("loopEnd"), 0);
    // A full second more shows that the timer fires once and does not repeat.
    frames(60);
    EXPECT_EQ(recorder->count("playEnd"), 1) << "once";
}

TEST_F(KWTouchArmaturePlayTest, ANewPlayCancelsAPendingPlayEnd) {
    RefPtr<KWTouchArmature> character = show();
    RefPtr<Recorder> recorder = Recorder::make();
    character->setTargetCallback(recorder.get(), nullptr, nullptr, nullptr, sel(&Recorder::animEnd), nullptr);
    character->playByIndex(kBlink, 0, recorder.get(), sel(&Recorder::playEnd), nullptr);
    ASSERT_TRUE(runUntil(*recorder, "animEnd"));
    // This play brings no target of its own, so a later playEnd could only come from the cancelled
    // one.
    character->playByIndex(kHuxi, 1);
    EXPECT_FALSE(character->isPlayEndPending());
    // About 167 ms, well past the delay of the end selector.
    frames(10);
    EXPECT_EQ(recorder->count("playEnd"), 0);
}

TEST_F(KWTouchArmaturePlayTest, AQueuedRequestStartsAsSoonAsThePlayBeforeItFinishes) {
    RefPtr<KWTouchArmature> character = show();
    RefPtr<Recorder> recorder = Recorder::make();
    character->setTargetCallback(recorder.get(), nullptr, nullptr, nullptr, sel(&Recorder::animEnd), nullptr);
    // A chain is a linked list in which each request owns the next. Handing over the head gives
    // the whole chain to the character.
    auto head = std::make_unique<ArmPlayVo>();
    head->armatureName = "PEL6ZH";
    head->movementIndex = kBlink;
    head->next = std::make_unique<ArmPlayVo>();
    head->next->armatureName = "PEL6ZH";
    head->next->movementIndex = kGood;
    // Only the second request has an end selector, so the single playEnd below marks the end of
    // the chain.
    head->next->endTarget = recorder.get();
    head->next->endSel = sel(&Recorder::playEnd);
    character->playByVo(std::move(head));
    ASSERT_NE(character->getQueuedPlay(), nullptr);
    EXPECT_EQ(character->getCurrentMovementID(), "PEL6_blink");

    ASSERT_TRUE(runUntil(*recorder, "animEnd"));
    // The next request does not wait for the end timer: it starts while the completion is handled,
    // so no frame passes with the character standing still.
    EXPECT_EQ(character->getCurrentMovementID(), "PELN_good") << "in the same frame";
    EXPECT_EQ(character->getNowIndexInt(), kGood);
    EXPECT_EQ(character->getQueuedPlay(), nullptr);
    EXPECT_TRUE(character->isAnimatePlaying());

    // The recorder counts over its whole life, hence 2 for the second completion.
    ASSERT_TRUE(runUntil(*recorder, "animEnd", 2));
    EXPECT_EQ(recorder->count("playEnd"), 0);
    // Three frames are 50 ms, enough for the delayed selector.
    frames(3);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"animEnd", "animEnd", "playEnd"}));
}

TEST_F(KWTouchArmaturePlayTest, Play3RangePlaysTheFirstThreeMovementsOnceThenCallsTheSelector) {
    // Starts with another armature so that the change made by play3Range itself is covered.
    RefPtr<KWTouchArmature> character = show("PEL6CH", 0);
    RefPtr<Recorder> recorder = Recorder::make();
    std::vector<std::pair<int, std::string>> completions;
    int key = 0;
    character->addArmatureEventFunc(
        [&](TouchArmature* who, ArmCallBackType type, const std::string& movement) {
            EXPECT_EQ(who, character.get());
            completions.emplace_back(type, movement);
            if (completions.size() == 3) {
                // The third completion must still come before the selector, since the selector is
                // delayed.
                EXPECT_EQ(recorder->count("playEnd"), 0);
            }
        },
        &key);
    character->play3Range("PEL6ZH", kSounds, recorder.get(), sel(&Recorder::playEnd));
    EXPECT_EQ(character->getNameNow(), "PEL6ZH");
    EXPECT_EQ(character->getSoundFolder(), kSounds);
    // Five seconds are ample: the first two movements take 2 s and 0.67 s, and the blink is over
    // within half a second.
    frames(5 * 60);
    EXPECT_EQ(completions, (std::vector<std::pair<int, std::string>>{{ARM_CALLBACK_PLAY_END, "PELN_huxi"},
                                                                     {ARM_CALLBACK_PLAY_END, "PEL6_touch"},
                                                                     {ARM_CALLBACK_PLAY_END, "PEL6_blink"}}));
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"playEnd"}));
    EXPECT_FALSE(character->isAnimatePlaying());
}

// The follow-up is used when a single play finishes and nobody has started another. It is
// requested after the play, and again for the second part, where a completion function takes
// precedence.
TEST_F(KWTouchArmaturePlayTest, TheIdleFollowUpLoopsUnlessACompletionStartsAPlay) {
    RefPtr<KWTouchArmature> character = show();
    character->playByIndex(kBlink, 0);
    character->setXianZhiActionNextPlay(kHuxi, "");
    frames(60);
    EXPECT_EQ(character->getCurrentMovementID(), "PELN_huxi");
    EXPECT_EQ(last(character.get())->getPlayTimes(), INT32_MAX / (2 * 2000 + 1)) << "looping";

    int key = 0;
    character->addArmatureEventFunc(
        [&](TouchArmature* who, ArmCallBackType type, const std::string&) {
            if (type == ARM_CALLBACK_PLAY_END) {
                // Runs during the completion, before the follow-up is considered, so the wave has
                // to win.
                who->playByIndex(kWave, 0);
            }
        },
        &key);
    character->playByIndex(kBlink, 0);
    character->setXianZhiActionNextPlay(kHuxi, "");
    // Long enough for the blink to finish and short enough that the 1.5 s wave is still running;
    // its own end would make the function start it again.
    frames(30);
    EXPECT_EQ(character->getCurrentMovementID(), "PEL6_wave");
}

// Compares the play times of the main armature and a nested one around each kind of pause, because
// pausing the parent does not by itself show what happens to a child.
TEST_F(KWTouchArmaturePlayTest, PauseStopsNestedArmaturesAndTheSoundAndResumeReplaysIt) {
    RefPtr<KWTouchArmature> character = show();
    character->playByIndex(kWave, 1, kSounds.c_str());
    const std::string sound = kSounds + "PEL6ZH_3.mp3";
    ASSERT_EQ(character->getSoundPath(), sound);
    EXPECT_EQ(sounds_.playingKeys(), std::vector<std::string>{sound});
    skeleton::Armature* propeller =
        character->getArmatureNode()->getArmature()->getSlot("propeller")->getDisplayEntry(0)->armature.get();
    ASSERT_NE(propeller, nullptr);
    // The child needs a running state of its own: without one there would be no time to read, and
    // a still child would look paused.
    propeller->getAnimation().play(); // its first movement, as authored
    frames(5);

    auto timeOf = [](skeleton::Armature* armature) {
        return armature->getAnimation().getLastAnimationState()->getCurrentTime();
    };
    character->pauseAnimation();
    EXPECT_TRUE(character->isPaused());
    EXPECT_TRUE(sounds_.playingKeys().empty());
    const double mainTime = timeOf(character->getArmatureNode()->getArmature());
    const double childTime = timeOf(propeller);
    frames(10);
    EXPECT_DOUBLE_EQ(timeOf(character->getArmatureNode()->getArmature()), mainTime);
    EXPECT_DOUBLE_EQ(timeOf(propeller), childTime);

    // Cleared so that the sound found next must come from resuming. The sound was stopped by the
    // pause, so resuming plays the stored path again from its start.
    host_.clearCalls();
    character->resumeAnimation();
    EXPECT_FALSE(character->isPaused());
    EXPECT_EQ(playedSounds(), std::vector<std::string>{sound});
    frames(10);
    EXPECT_GT(timeOf(character->getArmatureNode()->getArmature()), mainTime);

    // The sibling of pauseAnimation that leaves nested armatures alone. The child was resumed just
    // above, so its time has to go on while the main one stands.
    character->pauseAnimationNotChild();
    const double pausedMain = timeOf(character->getArmatureNode()->getArmature());
    const double runningChild = timeOf(propeller);
    frames(10);
    EXPECT_DOUBLE_EQ(timeOf(character->getArmatureNode()->getArmature()), pausedMain);
    EXPECT_GT(timeOf(propeller), runningChild) << "only this armature stops";
}

// Stopping with true is only a pause: the play target and the waiting end call are kept. Stopping
// with false gives up both.
TEST_F(KWTouchArmaturePlayTest, StopDropsThePlayTargetAndThePendingEndUnlessItOnlyPauses) {
    RefPtr<KWTouchArmature> character = show();
    RefPtr<Recorder> recorder = Recorder::make();
    character->setTargetCallback(recorder.get(), nullptr, nullptr, nullptr, sel(&Recorder::animEnd), nullptr);
    // Taken after setTargetCallback, so it includes the reference held for the completion
    // callback. The play's own target adds exactly one more, which the checks below follow.
    const unsigned withEventTarget = recorder->getReferenceCount();
    character->playByIndex(kBlink, 0, kSounds.c_str(), recorder.get(), sel(&Recorder::playEnd), nullptr);
    ASSERT_TRUE(runUntil(*recorder, "animEnd"));
    ASSERT_TRUE(character->isPlayEndPending());

    character->stopAnimation(true);
    EXPECT_TRUE(character->isPaused());
    EXPECT_TRUE(character->isPlayEndPending());
    EXPECT_EQ(recorder->getReferenceCount(), withEventTarget + 1);

    character->stopAnimation(false);
    EXPECT_FALSE(character->isPlayEndPending());
    EXPECT_FALSE(character->isAnimatePlaying());
    // Only the play's reference is given back; the completion callback still holds its target
    // after a stop.
    EXPECT_EQ(recorder->getReferenceCount(), withEventTarget);
    frames(10);
    EXPECT_EQ(recorder->count("playEnd"), 0);
}

TEST_F(KWTouchArmaturePlayTest, MovementQueriesAndSettingsReachTheRuntime) {
    RefPtr<KWTouchArmature> character = show();
    character->playByIndex(kWave, 0);
    // Durations are counted in steps of 1/60 s, not in authored frames: 36 / 24 = 1.5 s, and 1.5 *
    // 60 = 90.
    EXPECT_EQ(character->getOneAnimationDuration("PEL6_wave"), 90); // 36 frames at 24 fps
    // The movement exists, but only the one being played can be asked for its length, so 0 does
    // not mean that the name is unknown.
    EXPECT_EQ(character->getOneAnimationDuration("PELN_good"), 0) << "not active";
    // Uses the same 1/60 s unit: frame 30 is 0.5 s. In authored frames it would be 1.25 s.
    character->gotoPlayCurMovementFrame(30);
    EXPECT_DOUBLE_EQ(last(character.get())->getCurrentTime(), 0.5);
    character->changeAnimationSpeed(2.0f);
    EXPECT_FLOAT_EQ(character->getAnimationSpeed(), 2.0f);
    character->setAnimationFadeIn(true);
    EXPECT_TRUE(character->getAnimationFadeIn());
    character->setAnimPlayback(true);
    EXPECT_TRUE(character->getAnimIsPlayback());
    character->playByNameOnlyArmature("PEL6_jump", 0);
    EXPECT_EQ(character->getCurrentMovementID(), "PEL6_jump");
    // The character's own index is not updated by this call, so index and movement name can differ
    // afterwards.
    EXPECT_EQ(character->getNowIndexInt(), kWave) << "only the armature";
}

TEST_F(KWTouchArmaturePlayTest, MeasuringStoresTheClickableRectangleAndContentSize) {
    RefPtr<KWTouchArmature> character = show("PEL6ZH", kHuxi);
    character->setRectAndContent(0);
    const engine::Rect box = character->getArmatureNode()->getBoundingBox();
    // Guards the comparisons below, which two empty rectangles would also pass.
    EXPECT_GT(box.size.width, 0.0f);
    EXPECT_EQ(character->getCanClickRect(), box);
    EXPECT_EQ(character->getArmatureRect(), box);
    EXPECT_EQ(character->getContentSize(), box.size);

    character->setRectAndBeginPlay(kWave);
    // Measuring must not leave a helper node behind in the armature.
    EXPECT_EQ(character->getArmatureNode()->getChildrenCount(), 1u) << "only the display container";
    EXPECT_EQ(character->getCurrentMovementID(), "PEL6_wave");
    // The play started after measuring is a looping one of 1500 ms: 2147483647 / 3001 = 715589
    // plays.
    EXPECT_EQ(last(character.get())->getPlayTimes(), INT32_MAX / (2 * 1500 + 1));
    // The character reports the armature's box in its parent's space, so its own position and
    // scale are applied to it.
    EXPECT_EQ(character->getBoundingBox(),
              character->getNodeToParentAffineTransform().applyRect(character->getArmatureNode()->getBoundingBox()));
}

TEST_F(KWTouchArmaturePlayTest, LeavingTheSceneCancelsThePlayEndAndDropsTargets) {
    RefPtr<KWTouchArmature> character = show();
    RefPtr<Recorder> recorder = Recorder::make();
    // Taken before the recorder is handed to anyone. The test ends on this number, which means
    // that both the completion target and the play target were released.
    const unsigned alone = recorder->getReferenceCount();
    character->setTargetCallback(recorder.get(), nullptr, nullptr, nullptr, sel(&Recorder::animEnd), nullptr);
    character->playByIndex(kBlink, 0, recorder.get(), sel(&Recorder::playEnd), nullptr);
    // The end call must be waiting when the character leaves, or there would be nothing to cancel.
    ASSERT_TRUE(runUntil(*recorder, "animEnd"));
    character->removeFromParent();
    EXPECT_FALSE(character->isPlayEndPending());
    EXPECT_EQ(recorder->getReferenceCount(), alone);
    EXPECT_EQ(character->getTouchListener(), nullptr);
}

/// A screen that holds a character and is the end target of its play chain; counts its own death.
class ChainScreen : public engine::Node {
public:
    // The counter is written in the destructor, so it has to outlive the screen.
    explicit ChainScreen(int* deaths) : deaths_(deaths) {}
    ~ChainScreen() override { ++*deaths_; }
    // Does nothing; it only gives the chain a selector on this screen.
    void done(engine::Ref*) {}

private:
    int* deaths_;
};

// The screen owns the character as its child, and the queued request holds the screen as its
// target. That ring keeps both alive unless leaving the scene empties the queue.
TEST_F(KWTouchArmaturePlayTest, AQueuedChainGoesWithTheSceneSoItsScreenIsFreed) {
    int deaths = 0;
    {
        // Plain pointers are used on purpose: a RefPtr in the test would hold the screen and hide
        // the result. After autorelease the scene's reference is the lasting one.
        auto* screen = new ChainScreen(&deaths);
        screen->init();
        screen->autorelease();
        director_.scene()->addChild(screen);
        KWTouchArmature* character = KWTouchArmature::create();
        ASSERT_TRUE(character->changeArmature("PEL6CH", 0));
        screen->addChild(character);
        character->play3Range("PEL6ZH", kSounds, screen, sel(&ChainScreen::done));
        ASSERT_NE(character->getQueuedPlay(), nullptr);
        // The first movement lasts 2 s, so after two frames the chain is still queued and still
        // refers to the screen.
        frames(2);
    }
    director_.runScene(engine::Scene::create());
    frames(1);
    EXPECT_EQ(deaths, 1) << "the chain must not keep its screen alive";
}

TEST_F(KWTouchArmaturePlayTest, ChangingTheDataRebuildsAtTheSameMovementPlaceScaleAndColour) {
    RefPtr<KWTouchArmature> character = show("PEL6ZH", kHuxi);
    // Played as a loop so that the rebuilt armature's count of 1 shows that the movement is kept
    // but the loop argument is not.
    character->playByIndex(kGood, 1);
    KWArmatureNode* before = character->getArmatureNode();
    const std::string data = before->getDragonBonesName();
    // These values are set on the armature node, which is thrown away and built again, so they
    // must be copied over. The two scales differ to show that each axis is carried separately.
    before->setPosition(3, 4);
    before->setScaleX(2.0f);
    before->setScaleY(0.5f);
    before->setColor(engine::Color3B(10, 20, 30));

    // Parked and put back under the same name: the data stays, the armature is built again.
    character->ChangeArmatureData(data, false);
    KWArmatureNode* after = character->getArmatureNode();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->getDragonBonesName(), data);
    EXPECT_EQ(character->getCurrentMovementID(), "PELN_good");
    EXPECT_EQ(last(character.get())->getPlayTimes(), 1) << "as authored";
    EXPECT_EQ(after->getPosition(), engine::Vec2(3, 4));
    EXPECT_FLOAT_EQ(after->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(after->getScaleY(), 0.5f);
    EXPECT_EQ(after->getColor(), engine::Color3B(10, 20, 30));
}

} // namespace
