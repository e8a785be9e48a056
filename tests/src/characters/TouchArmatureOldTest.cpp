/*
 * Drives a character of the legacy armature engine through showing, playing, sounds, script
 * handlers, touches and bone changes. A play runs as the tests step frames: a looping one restarts
 * itself at completion, while a finished one stops and reports its end selector only after a short
 * delay, which is why many tests step a few extra frames. Results are read from the recorder, from
 * the host's playSound and stop calls, and from a Lua list named got. These logs accumulate, so
 * tests clear them where only later calls should count.
 */
#include "TouchArmatureOldTestSupport.h"

#include "engine/events/EventDispatcher.h"
#include "engine/script/ScriptEngine.h"
#include "support/InputInjector.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace legacy_test;
using Strings = std::vector<std::string>;

class TouchArmatureOldTest : public LegacyCharacterTestBase {
protected:
    void TearDown() override {
        // Destroying the script engine discards the global got and the registered handlers, so the
        // next test starts with an empty list.
        engine::ScriptEngine::destroyInstance();
        LegacyCharacterTestBase::TearDown();
    }

    /// A script handler that records "<kind> <event> <argument count>" lines into the global `got`.
    static int scriptRecorder(const std::string& kind) {
        engine::ScriptEngine* scripts = engine::ScriptEngine::getInstance();
        // got is created only once, so several handlers of one test write to the same list and
        // their relative order shows. The inner parentheses in tostring((...)) keep just the first
        // argument, while select('#', ...) counts them all, nil included. An event 7 with two
        // arguments heard by "touch" becomes "touch 7 2".
        EXPECT_TRUE(scripts->executeString("got = got or {}; handler = cc.registerHandler(function(...) "
                                           "got[#got + 1] = '" +
                                           kind + " ' .. tostring((...)) .. ' ' .. select('#', ...) end)"));
        lua_State* state = scripts->getLuaState();
        lua_getglobal(state, "handler");
        // The global handler is overwritten by the next call, so the id is read out at once.
        const int id = static_cast<int>(lua_tointeger(state, -1));
        lua_pop(state, 1);
        return id;
    }
    // Joins the Lua list into one string and splits it again here, which saves walking a Lua table
    // from C++. This works as long as no handler kind contains a comma.
    static Strings scriptCalls() {
        engine::ScriptEngine* scripts = engine::ScriptEngine::getInstance();
        EXPECT_TRUE(scripts->executeString("gotText = table.concat(got or {}, ',')"));
        lua_State* state = scripts->getLuaState();
        lua_getglobal(state, "gotText");
        // The text is copied into a std::string before the pop, since Lua guarantees the pointer
        // only while the value is reachable; a null result becomes an empty string.
        const std::string text = lua_tostring(state, -1) ? lua_tostring(state, -1) : "";
        lua_pop(state, 1);
        Strings lines;
        // For "touch 7 2,cb 2 3" the first comma is at 9, so the next piece starts at 10; no
        // further comma sets end to the size, 16, and start becomes 17, which ends the loop. Empty
        // text gives an empty list.
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find(',', start);
            end = end == std::string::npos ? text.size() : end;
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    engine::RefPtr<Recorder> recorder_ = Recorder::make();
};

// --- showing ------------------------------------------------------------------------------------------------------

TEST_F(TouchArmatureOldTest, CreateShowsTheArmatureWithItsIdentity) {
    auto cat = showCat(kEat);
    ASSERT_NE(cat->getLegacyArmature(), nullptr);
    EXPECT_EQ(cat->getArmature(), cat->getLegacyArmature());
    EXPECT_EQ(cat->getNameNow(), kCat);
    EXPECT_EQ(cat->getNpcIDString(), kCat);
    EXPECT_EQ(cat->getTagValue(), 5);
    EXPECT_EQ(cat->getCurrentMovementID(), "eat");
    EXPECT_EQ(cat->getMovementCount(), 4);
    EXPECT_FALSE(cat->isNewArmatureEngine());
    EXPECT_FALSE(cat->getAnimationFadeIn());
    EXPECT_FALSE(cat->getAnimIsPlayback());

    engine::RefPtr<TouchArmatureOld> named(TouchArmatureOld::create(kCat, "jump", 1));
    EXPECT_EQ(named->getCurrentMovementID(), "jump");
    engine::RefPtr<TouchArmatureOld> npc(TouchArmatureOld::create(kCat, 1, std::string("cat1")));
    EXPECT_EQ(npc->getNpcIDString(), "cat1");
    // An empty identity falls back to the armature name.
    engine::RefPtr<TouchArmatureOld> unnamed(TouchArmatureOld::create(kCat, 1, std::string()));
    EXPECT_EQ(unnamed->getNpcIDString(), kCat);
}

TEST_F(TouchArmatureOldTest, ChangingToTheShownNameReturnsFalseAndKeepsTheMovement) {
    auto cat = showCat();
    cat->playByIndex(kEat, 0);
    frames(5);
    // Asking for the armature already shown is refused in both overloads, and the requested jump
    // is ignored with it; another movement of the same armature has to go through the play calls.
    EXPECT_FALSE(cat->changeArmature(kCat.c_str(), kJump));
    EXPECT_FALSE(cat->changeArmature(kCat.c_str(), "jump"));
    EXPECT_EQ(cat->getCurrentMovementID(), "eat");
    EXPECT_TRUE(cat->changeArmature("chifan_bowl", 0));
    EXPECT_EQ(cat->getMovementCount(), 1);
}

TEST_F(TouchArmatureOldTest, AnUnknownArmatureShowsNothingAndQueriesAnswerNeutrally) {
    // The capture has to exist before create(), which is the call that logs the unknown name.
    testing_support::LogCapture log;
    engine::RefPtr<TouchArmatureOld> ghost(TouchArmatureOld::create("nobody", 0));
    EXPECT_EQ(ghost->getArmature(), nullptr);
    EXPECT_TRUE(log.contains("nobody")) << log.text();
    EXPECT_EQ(ghost->getMovementCount(), 0);
    EXPECT_EQ(ghost->getCurrentMovementID(), "");
    EXPECT_FLOAT_EQ(ghost->getAnimationSpeed(), 1.0f);
    EXPECT_EQ(ghost->getOneAnimationDuration("eat"), 0);
    EXPECT_FLOAT_EQ(ghost->getBoundingBox().size.width, 0.0f);
    // From here on the calls only have to do nothing: without an armature there is no movement to
    // play, no bone to reskin and none to remove.
    ghost->playByIndex(1, 0, recorder_.get(), sel(&Recorder::playEnd), nullptr);
    EXPECT_FALSE(ghost->isAnimatePlaying());
    ghost->ChangeOneSkin("head", "x.png");
    ghost->removeNewBoneByName("head");
}

TEST_F(TouchArmatureOldTest, MeasuringStoresTheClickableRectAndPlaysLooping) {
    auto cat = showCat();
    // One call measures the armature and starts the movement; the same size must reach the
    // clickable rectangle, the armature rectangle and the content size.
    cat->setRectAndBeginPlay(kBlink);
    const engine::Rect rect = cat->getCanClickRect();
    EXPECT_GT(rect.size.width, 50.0f);
    EXPECT_GT(rect.size.height, 100.0f);
    EXPECT_EQ(cat->getArmatureRect().size.width, rect.size.width);
    EXPECT_EQ(cat->getContentSize().width, rect.size.width);
    EXPECT_EQ(cat->getCurrentMovementID(), "blink");
    frames(24 * 3);
    EXPECT_TRUE(cat->isAnimatePlaying()); // loop 1: around again at every completion
    EXPECT_EQ(cat->getMovementTypeInt(), 2);
}

// --- playing ------------------------------------------------------------------------------------------------------

TEST_F(TouchArmatureOldTest, ALoopingPlayCallsTheLoopSelectorOncePerPassAndRestartsItself) {
    auto cat = showCat();
    cat->playByIndex(kBlink, 1, recorder_.get(), sel(&Recorder::playEnd), sel(&Recorder::loopEnd));
    // Blink lasts 24 frames, so 72 frames are three passes: three loop calls, and no end call
    // because a looping play never finishes.
    frames(24 * 3);
    EXPECT_EQ(recorder_->count("loopEnd"), 3);
    EXPECT_EQ(recorder_->count("playEnd"), 0);
    EXPECT_TRUE(cat->isAnimatePlaying());
    EXPECT_EQ(cat->getCurrentMovementID(), "blink");
    EXPECT_EQ(cat->getMovementTypeInt(), 2);
}

TEST_F(TouchArmatureOldTest, AFinishedPlayCallsTheEndSelector42MillisecondsLater) {
    auto cat = showCat();
    cat->playByIndex(kBlink, 0, recorder_.get(), sel(&Recorder::playEnd), sel(&Recorder::loopEnd));
    frames(24);
    EXPECT_FALSE(cat->isAnimatePlaying());
    // The movement type reads 1 after a finished play and 2 after a completed loop pass, as the
    // looping tests show.
    EXPECT_EQ(cat->getMovementTypeInt(), 1);
    EXPECT_TRUE(cat->isPlayEndPending());
    // The movement is already over and only the delay is running: 20 ms is short of 42, and the
    // next step brings the sum to 50 ms, which is past it.
    director_.step(0.020f);
    EXPECT_EQ(recorder_->count("playEnd"), 0);
    director_.step(0.030f);
    EXPECT_EQ(recorder_->calls, (Strings{"playEnd"}));
    // Many more frames show that the delayed call happens once and does not repeat.
    frames(60);
    EXPECT_EQ(recorder_->count("playEnd"), 1);
}

TEST_F(TouchArmatureOldTest, PlayThreeRangePlaysMovementsZeroOneTwoOnceThenCallsItsSelector) {
    auto cat = showCat();
    // The single selector belongs to the whole sequence, so it must stay silent while movements 0
    // and 1 hand over to the next one.
    cat->play3Range(kCat.c_str(), kSounds, recorder_.get(), sel(&Recorder::playEnd));
    EXPECT_EQ(cat->getNowIndexInt(), 0);
    frames(60); // idle, played once
    EXPECT_EQ(cat->getNowIndexInt(), 1);
    frames(24);
    EXPECT_EQ(cat->getNowIndexInt(), 2);
    EXPECT_EQ(recorder_->count("playEnd"), 0);
    frames(40);
    // No queued play is left once the last movement has run, but the selector still waits for its
    // delay, hence the extra frames.
    EXPECT_EQ(cat->getQueuedPlay(), nullptr);
    frames(3);
    EXPECT_EQ(recorder_->calls, (Strings{"playEnd"}));
}

TEST_F(TouchArmatureOldTest, APlayOfAMissingMovementChangesNothing) {
    auto cat = showCat();
    cat->playByIndex(kEat, 0, recorder_.get(), sel(&Recorder::playEnd), nullptr);
    // The capture starts after the valid play, so the two warnings come from the missing index 9
    // and the missing name "dance".
    testing_support::LogCapture log;
    cat->playByIndex(9, 1, recorder_.get(), nullptr, sel(&Recorder::loopEnd));
    cat->playByMovName("dance", 1);
    EXPECT_EQ(log.count(engine::LogLevel::Warning), 2u) << log.text();
    // Eat runs its 40 frames undisturbed and then calls the selector it was started with, so the
    // rejected play replaced neither the movement nor the callbacks.
    frames(40);
    EXPECT_EQ(cat->getCurrentMovementID(), "eat");
    frames(3);
    EXPECT_EQ(recorder_->calls, (Strings{"playEnd"}));
}

TEST_F(TouchArmatureOldTest, TheIdleFollowUpLoopsAfterAFinishedPlayUnlessAnotherPlayStarted) {
    auto cat = showCat();
    cat->playByIndex(kBlink, 0);
    // The follow-up is set after the play it belongs to; it takes over as soon as blink completes,
    // within the same 24 frames, without waiting for the delayed end.
    cat->setXianZhiActionNextPlay(kEat, "");
    frames(24);
    EXPECT_EQ(cat->getCurrentMovementID(), "eat");
    EXPECT_TRUE(cat->isAnimatePlaying());

    cat->playByIndex(kBlink, 0);
    cat->setXianZhiActionNextPlay(kEat, "");
    int key = 0;
    // This callback starts a jump at the very completion that would trigger the follow-up. A play
    // begun there wins, so eat must not replace it.
    cat->addArmatureEventFunc(
        [](TouchArmature* who, ArmCallBackType type, const std::string&) {
            if (type == ARM_CALLBACK_PLAY_END) {
                who->playByIndex(kJump, 0);
            }
        },
        &key);
    frames(24);
    EXPECT_EQ(cat->getCurrentMovementID(), "jump");
}

TEST_F(TouchArmatureOldTest, OnlyArmaturePlaysLeaveCallbacksAndSoundAlone) {
    auto cat = showCat();
    cat->playByIndex(kEat, 0, recorder_.get(), sel(&Recorder::playEnd), nullptr);
    cat->playByIndexOnlyArmature(kBlink, 1);
    EXPECT_EQ(cat->getCurrentMovementID(), "blink");
    // Only the armature's movement changed: the character's own index still names eat, the last
    // full play, so the two can differ after such a call.
    EXPECT_EQ(cat->getNowIndexInt(), kEat);
    frames(24 * 2); // the module loops it: loop completions, no end
    EXPECT_EQ(recorder_->count("playEnd"), 0);
    cat->playByNameOnlyArmature("jump", -1);
    frames(36 + 3);
    EXPECT_EQ(recorder_->count("playEnd"), 1); // a finished play still reports to the kept callbacks
}

TEST_F(TouchArmatureOldTest, PauseResumeStopSpeedAndFrameJumps) {
    auto cat = showCat();
    cat->playByIndex(kEat, 0, kSounds.c_str());
    ASSERT_FALSE(cat->getSoundPath().empty());
    host_.clearCalls();
    cat->pauseAnimation();
    // Eat has 40 frames, so 60 frames would have finished it had the pause not held it.
    frames(60);
    EXPECT_TRUE(cat->isAnimatePlaying());
    EXPECT_EQ(host_.callsTo("stop").empty(), false);
    host_.clearCalls();
    cat->resumeAnimation();
    EXPECT_EQ(playedSounds().size(), 1u); // the sound again
    cat->changeAnimationSpeed(2.0f);
    EXPECT_FLOAT_EQ(cat->getAnimationSpeed(), 2.0f);
    // At double speed the 40 frames of eat take 20. The pause came before any frame was stepped,
    // so the whole movement was still ahead.
    frames(20);
    EXPECT_FALSE(cat->isAnimatePlaying());
    // Normal speed is restored because the next step count relies on it: jump has 36 frames, so
    // from frame 30 there are 6 left.
    cat->changeAnimationSpeed(1.0f);

    cat->playByIndex(kJump, 0, recorder_.get(), sel(&Recorder::playEnd), nullptr);
    cat->gotoPlayCurMovementFrame(30);
    frames(6);
    EXPECT_FALSE(cat->isAnimatePlaying());
    // The jump has ended but its selector is still waiting out the delay; stopping now must cancel
    // that call as well.
    cat->stopAnimation(false);
    frames(5);
    EXPECT_EQ(recorder_->count("playEnd"), 0); // the pending end went with the stop
    EXPECT_EQ(cat->getOneAnimationDuration("jump"), 36);
    EXPECT_EQ(cat->getOneAnimationDuration("dance"), 0);
}

// --- sounds -------------------------------------------------------------------------------------------------------

TEST_F(TouchArmatureOldTest, MovementSoundsByKeyByNameAndByTheSoundTable) {
    struct Case {
        const char* name;
        std::function<void(TouchArmatureOld*)> play;
        std::string expected;
    };
    // Blink appears twice on purpose: by index its table line points outside the sound folder and
    // gives no sound, while by name it finds blink.mp3 through the movement name. An empty
    // expected path also means that the host receives no playSound call.
    const Case cases[] = {
        {"by key", [](TouchArmatureOld* c) { c->playByIndex(kEat, 0, kSounds.c_str()); }, kSounds + "chifan_mao_2.mp3"},
        {"by table", [](TouchArmatureOld* c) { c->playByIndex(kJump, 0, kSounds.c_str()); },
         kSounds + "jump_sound.mp3"},
        {"table line leaving the folder", [](TouchArmatureOld* c) { c->playByIndex(kBlink, 0, kSounds.c_str()); }, ""},
        {"by name", [](TouchArmatureOld* c) { c->playByMovName("blink", 0, kSounds.c_str()); }, kSounds + "blink.mp3"},
        {"empty table", [](TouchArmatureOld* c) { c->playByIndex(kJump, 0, kSilent.c_str()); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cat = showCat();
        // Cleared after the character is shown, so only sounds started by the play under test are
        // compared.
        host_.clearCalls();
        c.play(cat.get());
        EXPECT_EQ(cat->getSoundPath(), c.expected);
        EXPECT_EQ(playedSounds(), c.expected.empty() ? Strings{} : Strings{c.expected});
        cat->removeFromParent();
    }
}

// --- script handlers ----------------------------------------------------------------------------------------------

TEST_F(TouchArmatureOldTest, AScriptCallbackHandlerAloneHearsCompletionsButNotThePlayEnd) {
    auto cat = showCat();
    // The target comes without an end selector, so only the script handlers can hear this play.
    cat->playByIndex(kBlink, 0, recorder_.get(), nullptr, nullptr); // a target, no end selector
    cat->setLuaCallBack(scriptRecorder("cb"));
    cat->setLuaTouchCallBack(scriptRecorder("touch"));
    // Six frames beyond the 24 of blink outlast the end delay, so a play-end event would be in the
    // list if one were sent.
    frames(24 + 6);
    EXPECT_EQ(scriptCalls(), (Strings{"touch 7 2", "cb 2 3"}));
}

TEST_F(TouchArmatureOldTest, AScriptTouchHandlerAloneHearsTheBeginningAndLetsTheTouchGoOn) {
    struct Below : engine::Node {
        int began = 0;
    };
    engine::RefPtr<Below> below(new Below());
    below->release();
    below->init();
    // Placed at order -1, below the character: with scene graph priority it gets the touch only if
    // the character in front does not claim it.
    director_.scene()->addChild(below.get(), -1);
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](engine::Touch*, engine::Event*) {
        ++below->began;
        return true;
    };
    director_.director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, below.get());

    auto cat = showCat();
    cat->setRectAndContent(0);
    cat->setLuaTouchCallBack(scriptRecorder("touch"));
    testing_support::InputInjector input(director_);
    // The rectangle is in the character's own space, so its origin is converted to world
    // coordinates and then moved 5 units inward to land inside.
    const engine::Vec2 inside = cat->convertToWorldSpace(cat->getCanClickRect().origin) + engine::Vec2(5, 5);
    input.drag(inside, inside + engine::Vec2(30, 0));
    // The drag also moves and ends, but the handler hears only the beginning, event 4 with three
    // arguments, because the character did not claim the touch; the node below gets it instead.
    EXPECT_EQ(scriptCalls(), (Strings{"touch 4 3"}));
    EXPECT_EQ(below->began, 1);
}

// --- touches ------------------------------------------------------------------------------------------------------

TEST_F(TouchArmatureOldTest, ADragMovesTheCharacterByHalfTheFingerInItsOwnSpace) {
    struct Case {
        float scale;
        float expectedMove;
    };
    // The finger moves 40 units: half is 20, and dividing by the scale gives 20 at scale 1 and 10
    // at scale 2.
    for (const Case& c : {Case{1.0f, 20.0f}, Case{2.0f, 10.0f}}) {
        SCOPED_TRACE(c.scale);
        auto cat = showCat();
        cat->setScale(c.scale);
        cat->setRectAndContent(0);
        cat->setTargetCallback(recorder_.get(), sel(&Recorder::began), sel(&Recorder::moved), sel(&Recorder::ended),
                               nullptr, sel(&Recorder::click));
        cat->startDrag();
        // The recorder serves both cases, so the calls of the first are dropped before the second
        // is counted.
        recorder_->calls.clear();
        const engine::Vec2 start = cat->convertToWorldSpace(cat->getCanClickRect().origin) + engine::Vec2(4, 4);
        testing_support::InputInjector input(director_);
        input.drag(start, start + engine::Vec2(40, 0), 4);
        EXPECT_NEAR(cat->getPositionX(), 300.0f + c.expectedMove, 1e-3f);
        EXPECT_EQ(recorder_->count("began"), 1);
        // The drag is split into 4 steps, and each step gives one moved call.
        EXPECT_EQ(recorder_->count("moved"), 4);
        EXPECT_EQ(recorder_->count("ended"), 1);
        EXPECT_EQ(recorder_->count("click"), 0); // no click test on the legacy engine
        // The first character must leave the scene, or it could take part in the touches meant for
        // the second.
        cat->removeFromParent();
    }
}

TEST_F(TouchArmatureOldTest, WithoutConsumersATouchIsNotClaimed) {
    auto cat = showCat();
    cat->setRectAndContent(0);
    EXPECT_NE(cat->getTouchListener(), nullptr);
    testing_support::InputInjector input(director_);
    const engine::Vec2 inside = cat->convertToWorldSpace(cat->getCanClickRect().origin) + engine::Vec2(5, 5);
    // Nobody listens to this character yet: the touch is remembered even though it is not claimed.
    input.tap(inside);
    EXPECT_EQ(cat->getTouchKeep() != nullptr, true);
    // Now there is a began selector, so the silence after the second tap is due to disabled
    // touches and not to a missing consumer.
    cat->setTouchEnable(false);
    cat->setTargetCallback(recorder_.get(), sel(&Recorder::began), nullptr, nullptr, nullptr, nullptr);
    input.tap(inside);
    EXPECT_TRUE(recorder_->calls.empty());
}

// --- bones and skins ----------------------------------------------------------------------------------------------

TEST_F(TouchArmatureOldTest, SkinsParticlesAndColoursOnBones) {
    auto cat = showCat();
    armature::Armature* armature = cat->getLegacyArmature();
    cat->ChangeOneSkin("head", "chifan_mao_bowl.png");
    armature::Bone* head = armature->getBone("head");
    EXPECT_EQ(head->getCurrentDisplayIndex(), 1);
    EXPECT_EQ(head->getCurrentDisplayData()->name, "chifan_mao_bowl.png");
    cat->ChangeOneSkin("nose", "chifan_mao_bowl.png"); // no such bone: nothing

    // The new bone hangs on "head" with z order 7 and ignores movement data, so the playing
    // movement does not drive it although it follows its parent.
    cat->addParticleSystemAsNewBone("sparkle", "armAnimations/anipel/AutoPartical/PEL6_sparkle.plist", 7, "head");
    armature::Bone* sparkle = armature->getBone("sparkle");
    ASSERT_NE(sparkle, nullptr);
    EXPECT_EQ(sparkle->getParentBone(), head);
    EXPECT_TRUE(sparkle->getIgnoreMovementBoneData());
    EXPECT_EQ(sparkle->getLocalZOrder(), 7);
    EXPECT_EQ(sparkle->getCurrentDisplayData()->type, armature::DisplayType::Particle);
    frames(3);
    cat->removeNewBoneByName("sparkle");
    EXPECT_EQ(armature->getBone("sparkle"), nullptr);

    cat->updateBoneDisplayColor("body", engine::Color4B(10, 20, 30, 40), engine::Color4B());
    EXPECT_EQ(armature->getBone("body")->getColor(), engine::Color3B(10, 20, 30));
}

TEST_F(TouchArmatureOldTest, LeavingTheSceneDropsTargetsRegistryAndThePendingEnd) {
    auto cat = showCat();
    int key = 0;
    cat->addArmatureEventFunc([](TouchArmature*, ArmCallBackType, const std::string&) {}, &key);
    cat->playByIndex(kBlink, 0, recorder_.get(), sel(&Recorder::playEnd), nullptr);
    frames(24);
    // Counted while the finished play still waits to call its end, so the comparison covers the
    // reference the character holds on its target.
    const unsigned held = recorder_->getReferenceCount();
    cat->removeFromParent();
    // Exactly one reference is given back: a smaller drop would leak the recorder, a larger one
    // would release it too early.
    EXPECT_EQ(recorder_->getReferenceCount(), held - 1);
    EXPECT_EQ(cat->getArmatureEventFuncCount(), 0u);
    EXPECT_EQ(cat->getTouchListener(), nullptr);
    // These frames outlast the end delay, showing that the waiting call was cancelled and not
    // merely postponed.
    frames(5);
    EXPECT_EQ(recorder_->count("playEnd"), 0);
}

} // namespace
