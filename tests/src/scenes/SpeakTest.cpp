/*
 * Starts sayings through the different entry forms of Speak and checks what reaches the character,
 * the sound host and the callback. A saying is a folder whose action.cfg names an animation and a
 * sound; the fixture writes such folders, and a scripted character logs each change and play it is
 * told to make. Sounds and movements do not end by themselves: a test finishes them by hand,
 * except where it puts in a host model. After the finish, frames must be stepped past a short end
 * delay before a callback can be counted. The character's log and the host's call list grow across
 * sayings, so loops clear them before comparing them whole.
 */
#include "scenes/Speak.h"

#include "engine/script/ScriptEngine.h"
#include "engine/ui/Button.h"
#include "scenes/NpcSay.h"
#include "sim/host/SoundHostModel.h"
#include "src/scenes/SpeechTestSupport.h"

#include <functional>

namespace {

using namespace speech_test;

// Needed for one real picture, which the bubble test copies into its own folder.
const std::string kAssets = std::string(PELORIN_ASSETS_DIR) + "/";

// Fixture with two sayings that differ in animation and sound, so a log entry or a sound key shows
// which one started. The members are public because the lambdas of the acceptance test reach them
// through a SpeakTest reference, which protected access from a derived test class would not allow.
class SpeakTest : public SpeechTestBase {
public:
    void SetUp() override {
        SpeechTestBase::SetUp();
        // The header holds the animation, the sound and two flags: the third field is 1 where a
        // bubble is expected, the fourth where the name is spoken first.
        write("say/hello/action.cfg", "PELN_say01,hello.mp3,0,0");
        // The content does not matter, since the tests end the sound themselves; the file exists
        // so that no missing sound is logged.
        write("say/hello/hello.mp3", "x");
        write("say/other/action.cfg", "PELN_good,other.mp3,0,0");
        write("say/other/other.mp3", "x");
        speak_ = Speak::create();
        mascot_ = ScriptedCharacter::create();
        director_.scene()->addChild(mascot_.get());
    }

    void TearDown() override {
        // Ends a saying that a test left running while its character still exists.
        speak_->cancelMyAction();
        speak_ = nullptr;
        mascot_ = nullptr;
        SpeechTestBase::TearDown();
    }

    /// The first form of sayCfg with no name animation.
    bool say(const std::string& path, Receiver* receiver, bool canInterrupt = true, int priority = 0,
             bool wait = false) {
        // The selector is null whenever the receiver is, so passing nullptr as receiver is enough
        // for a saying without a callback.
        return speak_->sayCfg(mascot_.get(), path, receiver, receiver ? kOnEnd : nullptr, -1, "", canInterrupt, wait,
                              priority);
    }

    /// Steps until just before the end delay, checks nothing was called yet, then past it.
    void passEndDelay(const Receiver& receiver, int endsBefore) {
        // The delay must run out between the second and the third frame, 2/60 s and 3/60 s after
        // the finish. Callers must not step frames between finishing the sound and calling this;
        // the bare frames(3) elsewhere relies on the same bound.
        frames(2); // 0.033 s
        EXPECT_EQ(receiver.ends, endsBefore) << "called before the end delay";
        frames(1); // 0.05 s
    }

    engine::RefPtr<Speak> speak_;
    engine::RefPtr<ScriptedCharacter> mascot_;
};

// --- single sayings ---------------------------------------------------------------------------------------------

TEST_F(SpeakTest, ASingleSayingLoopsItsCatalogueMovementUntilTheSoundEnds) {
    engine::RefPtr<Receiver> receiver = Receiver::make();
    ASSERT_TRUE(say("say/hello/", receiver.get()));
    // The catalogue turns PELN_say01 into armature PEL6ZH, movement 5, looping. The entry has no
    // +end or +loop mark, unlike the plays of composite sayings, so the movement's own ends are
    // not listened for.
    EXPECT_EQ(mascot_->log, (std::vector<std::string>{"change PEL6ZH 0", "play 5 1"}));
    EXPECT_EQ(playedKeys(), std::vector<std::string>{"say/hello/hello.mp3"});
    EXPECT_EQ(SoundUtil::getInstance()->curListenTips, "hello");
    EXPECT_TRUE(speak_->getIsSpeaking());

    // Half a second of frames must not end the saying, because the sound has not finished yet.
    frames(30);
    EXPECT_EQ(receiver->ends, 0);
    playSoundFinish("say/hello/hello.mp3");
    // The character is released as soon as the sound ends, while the callback still waits for the
    // delay.
    EXPECT_EQ(mascot_->log.back(), "removeCallBack");
    passEndDelay(*receiver, 0);
    EXPECT_EQ(receiver->ends, 1);
    EXPECT_FALSE(speak_->getIsSpeaking());
    // Further frames would show a delay that fires more than once.
    frames(10);
    EXPECT_EQ(receiver->ends, 1);
}

TEST_F(SpeakTest, AScriptHandlerHearsTheEndOfItsOwnSayingOnce) {
    engine::ScriptEngine* scripts = engine::ScriptEngine::getInstance();
    // The script counts the calls in a global, and onEnd keeps the handler id that the test reads
    // back to pass to Speak.
    ASSERT_TRUE(scripts->executeString("ends = 0; onEnd = cc.registerHandler(function() ends = ends + 1 end)"));
    // Reads a global as an integer and pops it again, so the Lua stack is as deep after the call
    // as before.
    auto handler = [&](const char* global) {
        lua_getglobal(scripts->getLuaState(), global);
        const int id = static_cast<int>(lua_tointeger(scripts->getLuaState(), -1));
        lua_pop(scripts->getLuaState(), 1);
        return id;
    };
    auto ends = [&] {
        lua_getglobal(scripts->getLuaState(), "ends");
        const int count = static_cast<int>(lua_tointeger(scripts->getLuaState(), -1));
        lua_pop(scripts->getLuaState(), 1);
        return count;
    };
    ASSERT_TRUE(speak_->sayCfgLua(mascot_.get(), "say/hello/", "", handler("onEnd"), -1, "", true, false, 0));
    // Five frames are 0.083 s, well past the end delay.
    playSoundFinish("say/hello/hello.mp3");
    frames(5);
    EXPECT_EQ(ends(), 1);
    // A saying started directly afterwards, with no callback of its own, calls nobody.
    ASSERT_TRUE(speak_->sayWithPaoPao(mascot_.get(), nullptr, "say/other/", "", nullptr, nullptr, -1, "", true));
    playSoundFinish("say/other/other.mp3");
    frames(5);
    EXPECT_EQ(ends(), 1);

    // Nor does one that interrupts a script's saying: that saying's handler goes with it.
    ASSERT_TRUE(scripts->executeString("again = cc.registerHandler(function() ends = ends + 1 end)"));
    // A second handler is registered for this part because the count alone could not show whether
    // the interrupted saying's handler was released; hasHandler can be asked about this id.
    ASSERT_TRUE(speak_->sayCfgLua(mascot_.get(), "say/hello/", "", handler("again"), -1, "", true, false, 0));
    ASSERT_TRUE(speak_->sayWithPaoPao(mascot_.get(), nullptr, "say/other/", "", nullptr, nullptr, -1, "", true));
    playSoundFinish("say/other/other.mp3");
    frames(5);
    EXPECT_EQ(ends(), 1);
    EXPECT_FALSE(scripts->hasHandler(handler("again")));
    // Takes the globals ends, onEnd and again with it, so it has to follow the last use of
    // scripts.
    engine::ScriptEngine::destroyInstance();
}

TEST_F(SpeakTest, OldAnimationIdsAndUnknownNamesPickTheirCatalogueMovement) {
    struct Case {
        const char* header;
        std::vector<std::string> plays;
    };
    // The headers stop after the sound, which shows that both flags may be left out.
    const Case cases[] = {
        {"135,hello.mp3", {"change PEL6ZH 0", "play 6 1"}},         // old id of "PELN_good"
        {"PELN_say03,hello.mp3", {"change PEL6CH 0", "play 10 1"}}, // another armature
        {"nosuch,hello.mp3", {"change PEL6ZH 0", "play 5 1"}},      // the default saying
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // The same file is rewritten for each case, so the expected plays come out only if the
        // text is read again at every start.
        write("say/ids/action.cfg", c.header);
        mascot_->log.clear();
        ASSERT_TRUE(say("say/ids/", nullptr));
        EXPECT_EQ(mascot_->log, c.plays);
        // Nothing finishes the sound in this loop, so the saying has to be ended before the log is
        // cleared for the next case.
        speak_->cancelMyAction();
    }
}

// --- acceptance ---------------------------------------------------------------------------------------------------

TEST_F(SpeakTest, WhileSpeakingOnlyAnEqualOrHigherPriorityThatMayInterruptIsAccepted) {
    // One saying runs and a second one tries to take over. The second needs a priority at least
    // equal to the first and permission to interrupt; the two forms differ in whose flag grants
    // that permission.
    struct Case {
        const char* name;
        bool firstInterruptible;
        int firstPriority;
        std::function<bool(SpeakTest&, Receiver*)> second;
        bool accepted;
    };
    // Passes true as its own flag, so a refusal despite a higher priority can only come from the
    // flag stored with the running saying.
    auto form1 = [](int priority) {
        return [priority](SpeakTest& t, Receiver* r) { return t.say("say/other/", r, true, priority); };
    };
    // The form taking a callback with the character judges by its own can-interrupt argument.
    auto form2 = [](int priority, bool interruptible) {
        return [priority, interruptible](SpeakTest& t, Receiver* r) {
            return t.speak_->sayCfg(t.mascot_.get(), "say/other/", r, kOnEndWith, 0, -1, "", interruptible, false,
                                    priority);
        };
    };
    // With the first at priority 3, a second at 2 is refused while 3 and 4 pass. With an
    // uninterruptible first at 0, form1(5) is refused but form2(5, true) is accepted, and form2(2,
    // true) against 3 shows that the flag does not outweigh the priority.
    const Case cases[] = {
        {"lower priority", true, 3, form1(2), false},
        {"equal priority", true, 3, form1(3), true},
        {"higher priority", true, 3, form1(4), true},
        {"stored flag forbids", false, 0, form1(5), false},
        {"own flag allows", false, 0, form2(5, true), true},
        {"own flag forbids", true, 0, form2(5, false), false},
        {"own flag, lower priority", true, 3, form2(2, true), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes Speak idle, so the first saying is accepted whatever the previous case left
        // behind.
        speak_->cancelMyAction();
        host_.clearCalls();
        engine::RefPtr<Receiver> first = Receiver::make();
        engine::RefPtr<Receiver> second = Receiver::make();
        ASSERT_TRUE(say("say/hello/", first.get(), c.firstInterruptible, c.firstPriority));
        // Cleared after the first saying has started, so whatever the log holds next was caused by
        // the second.
        mascot_->log.clear();
        EXPECT_EQ(c.second(*this, second.get()), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(playedKeys().back(), "say/other/other.mp3");
            playSoundFinish("say/hello/hello.mp3"); // cancelled: heard by nobody
            playSoundFinish("say/other/other.mp3");
        } else {
            // A refused saying changes nothing: the first goes on and ends with its own callback.
            EXPECT_TRUE(mascot_->log.empty());
            EXPECT_EQ(playedKeys(), std::vector<std::string>{"say/hello/hello.mp3"});
            EXPECT_EQ(speak_->getPriority(), c.firstPriority);
            EXPECT_EQ(SoundUtil::getInstance()->curListenTips, "hello");
            // This sound was never started, so finishing it must not end the first saying.
            playSoundFinish("say/other/other.mp3");
            playSoundFinish("say/hello/hello.mp3");
        }
        frames(3);
        // Exactly one receiver is called in each case: the second if it took over, otherwise the
        // first.
        EXPECT_EQ(first->ends, c.accepted ? 0 : 1);
        EXPECT_EQ(second->ends, c.accepted ? 1 : 0);
    }
}

TEST_F(SpeakTest, PriorityCountsOnlyWhileSpeaking) {
    ASSERT_TRUE(say("say/hello/", nullptr, true, 7));
    // Ending the saying takes its priority 7 out of play; otherwise the next one, at priority 0,
    // would be refused.
    playSoundFinish("say/hello/hello.mp3");
    frames(3);
    EXPECT_FALSE(speak_->getIsSpeaking());
    EXPECT_TRUE(say("say/other/", nullptr, true, 0));
    EXPECT_EQ(speak_->getPriority(), 0);
}

TEST_F(SpeakTest, ASayingThatCannotStartChangesNothing) {
    engine::RefPtr<Receiver> first = Receiver::make();
    engine::RefPtr<Receiver> refused = Receiver::make();
    // The refused sayings below come with priority 5 against 2 and may interrupt, so they would
    // win if their text could be used. Their refusal is therefore due to the text alone.
    ASSERT_TRUE(say("say/hello/", first.get(), true, 2));
    // Lines holding nothing but blanks or line ends do not count as lines.
    write("say/empty/action.cfg", "\r\n \n");
    struct Case {
        const char* path;
        const char* logged;
    };
    const Case cases[] = {
        {"say/missing/", "[speech] say/missing/: no collection record and no action.txt or action.cfg"},
        {"say/empty/", "[speech] say/empty/: the action text has no lines"},
        {"", "[speech] : no collection record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Built anew for each case, so the count of one warning covers this start and not the
        // earlier ones.
        testing_support::LogCapture log;
        mascot_->log.clear();
        EXPECT_FALSE(say(c.path, refused.get(), true, 5));
        EXPECT_TRUE(log.contains(c.logged)) << log.text();
        EXPECT_EQ(log.count(engine::LogLevel::Warning), 1u) << log.text();
        EXPECT_TRUE(mascot_->log.empty());
        EXPECT_TRUE(speak_->getIsSpeaking());
        EXPECT_EQ(speak_->getPriority(), 2);
        EXPECT_EQ(SoundUtil::getInstance()->curListenTips, "hello");
    }
    // The running saying must still have its own receiver, not the one handed over with the
    // refused starts.
    playSoundFinish("say/hello/hello.mp3");
    frames(10);
    EXPECT_EQ(first->ends, 1);
    EXPECT_EQ(refused->ends, 0);

    // Idle, the refusal stores nothing either: no callback ever comes.
    EXPECT_FALSE(say("say/missing/", refused.get()));
    EXPECT_FALSE(speak_->getIsSpeaking());
    frames(10);
    EXPECT_EQ(refused->ends, 0);
}

TEST_F(SpeakTest, AMissingSoundFileIsLoggedAndTheSayingEndsWhenTheHostGivesUp) {
    // Stands in for finishing by hand: nothing else in this test would end the sound.
    sim::SoundHostModel model(host_);
    write("say/mute/action.cfg", "PELN_say01,gone.mp3,0,0");
    engine::RefPtr<Receiver> receiver = Receiver::make();
    testing_support::LogCapture log;
    // A missing sound file is not a reason to refuse; the saying starts and has to come to its end
    // by the usual way.
    ASSERT_TRUE(say("say/mute/", receiver.get()));
    EXPECT_TRUE(log.contains("[speech] sound file say/mute/gone.mp3 not found")) << log.text();
    // One frame for the host to give up and three for the delay make four.
    frames(4); // the host model ends an unplayable sound on the next frame; then the end delay
    EXPECT_EQ(receiver->ends, 1);
    EXPECT_FALSE(speak_->getIsSpeaking());
    EXPECT_FALSE(mascot_->hasPlayCallbacks());
}

// --- composite sayings --------------------------------------------------------------------------------------------

class SpeakCompositeTest : public SpeakTest {
protected:
    void SetUp() override {
        SpeakTest::SetUp();
        // Each line after the header is a step: the second at which it is due, then the animation
        // with its movement index and an optional loop value. Without that value the step loops,
        // as "PELN_diantou,4" is logged as "play 4 1".
        write("say/story/action.cfg", "PELN_say01,story.mp3,0,0\n"
                                      "0|PELN_say01,5|first\n"
                                      "1.2|PELN_diantou,4|null\n"
                                      "2.6|PEL5ZH,9,0|null\n");
        write("say/story/story.mp3", "x");
    }
};

TEST_F(SpeakCompositeTest, StepsAdvanceAtLoopEndsOnceTheirTimeHasCome) {
    engine::RefPtr<Receiver> receiver = Receiver::make();
    ASSERT_TRUE(say("say/story/", receiver.get()));
    EXPECT_EQ(playedKeys(), std::vector<std::string>{"say/story/story.mp3"});
    EXPECT_EQ(mascot_->lastPlay(), "play 5 1 +end +loop");
    // Only a loop end can move on to the next step, and only once that step is due; at 0 s the
    // second step, due at 1.2 s, is not.
    mascot_->endLoop(); // too early: keeps looping
    EXPECT_EQ(mascot_->lastPlay(), "play 5 1 +end +loop");
    // Times count from the start of the saying, not from the previous step: 1.21 s passes 1.2, and
    // 1.21 + 1.41 = 2.62 s passes 2.6.
    director_.advance(1.21f);
    mascot_->endLoop();
    EXPECT_EQ(mascot_->lastPlay(), "play 4 1 +end +loop");
    director_.advance(1.41f);
    mascot_->endLoop();
    // The change is logged just before its play, so it is the last entry but one.
    EXPECT_EQ(mascot_->log[mascot_->log.size() - 2], "change PEL6ZH 9"); // not in the catalogue: renamed only
    EXPECT_EQ(mascot_->lastPlay(), "play 9 0 +end +loop");
    // When no step is left, the end of the movement finishes the saying although the sound was
    // never finished.
    mascot_->endMovement(); // the last step ended before the sound
    frames(5);
    EXPECT_EQ(receiver->ends, 1);
}

TEST_F(SpeakCompositeTest, TheSoundEndsTheSayingAtOnceOrAtTheNextLoopEnd) {
    // The last argument decides what happens when the sound ends in mid-loop. With true the saying
    // ends after the delay alone; with false it goes on until the character reports its next loop
    // end.
    for (bool wait : {false, true}) {
        SCOPED_TRACE(wait ? "waits for the sound" : "waits for the loop");
        engine::RefPtr<Receiver> receiver = Receiver::make();
        ASSERT_TRUE(say("say/story/", receiver.get(), true, 0, wait));
        playSoundFinish("say/story/story.mp3");
        frames(5);
        EXPECT_EQ(receiver->ends, wait ? 1 : 0);
        // With false this starts the end delay; with true the saying is already over and the loop
        // end must have no effect.
        mascot_->endLoop();
        passEndDelay(*receiver, wait ? 1 : 0);
        EXPECT_EQ(receiver->ends, 1);
        EXPECT_EQ(mascot_->lastPlay(), "play 5 1 +end +loop"); // the loop end did not start a step
    }
}

TEST_F(SpeakCompositeTest, WithoutSoundStepsAdvanceOnMovementEnds) {
    // With null for the sound there is no clock to follow: both steps are due at 0, and each waits
    // for the movement before it to end.
    write("say/silent/action.cfg", "PELN_say01,null,0,0\n0|PELN_good,6|x\n0|PELN_say06,7,3|x\n");
    engine::RefPtr<Receiver> receiver = Receiver::make();
    testing_support::LogCapture log;
    ASSERT_TRUE(say("say/silent/", receiver.get()));
    EXPECT_TRUE(playedKeys().empty());
    EXPECT_TRUE(log.contains("speak no audio action must greater than 1"));
    EXPECT_EQ(mascot_->lastPlay(), "play 6 -1 +end"); // loop 1 plays as authored
    mascot_->endMovement();
    // An authored loop value of 3 is passed on unchanged, and again no loop end is listened for.
    EXPECT_EQ(mascot_->lastPlay(), "play 7 3 +end");
    // The end of the last step takes the place of the sound's end and starts the delay.
    mascot_->endMovement();
    passEndDelay(*receiver, 0);
    EXPECT_EQ(receiver->ends, 1);
}

TEST_F(SpeakCompositeTest, NameModeWaitsForTheNameBeforeTheSteps) {
    write("allaudios/13/baobao.mp3", "x");
    // The 1 in the fourth field turns the name on: the name's sound comes first, then story.mp3
    // with the step.
    write("say/named/action.cfg", "PELN_say01,story.mp3,0,1\n0|PELN_good,6|x\n");
    write("say/named/story.mp3", "x");
    struct Case {
        const char* nick; // null: no nick.cfg
        std::string expected;
    };
    // A usable nick.cfg gives animation, index and loop for the time the name is spoken:
    // "PEL5CH,3,0" becomes a change to PEL6CH and "play 3 0". Without the file, or with only two
    // fields as in "short,1", the header's animation is used, giving "play 5 1".
    const Case cases[] = {{nullptr, "play 5 1"}, {"PEL5CH,3,0", "play 3 0"}, {"short,1", "play 5 1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nick ? c.nick : "none");
        // Clears the nick.cfg of the previous case; where there is none, remove just returns
        // false.
        std::filesystem::remove(dir_.path() / "say/named/nick.cfg");
        if (c.nick) {
            write("say/named/nick.cfg", c.nick);
        }
        host_.clearCalls();
        mascot_->log.clear();
        ASSERT_TRUE(say("say/named/", nullptr));
        EXPECT_EQ(playedKeys(), std::vector<std::string>{"allaudios/13/baobao.mp3"});
        EXPECT_EQ(mascot_->lastPlay(), c.expected);
        EXPECT_EQ(mascot_->log.front(),
                  c.nick && std::string(c.nick) == "PEL5CH,3,0" ? "change PEL6CH 3" : "change PEL6ZH 5");
        // The step is due at 0, yet it must not start while the name is still being spoken.
        frames(3);
        EXPECT_EQ(mascot_->lastPlay(), c.expected);
        // The end of the name starts the saying's sound within this call; the step follows on the
        // next frame.
        playSoundFinish("allaudios/13/baobao.mp3");
        EXPECT_EQ(playedKeys().back(), "say/named/story.mp3");
        frames(1);
        EXPECT_EQ(mascot_->lastPlay(), "play 6 1 +end +loop");
        speak_->cancelMyAction();
    }
}

// --- three-phase sayings ------------------------------------------------------------------------------------------

TEST_F(SpeakTest, AnUnplacedAnimationOnACharacterWithThreeMovementsSpeaksInThreePhases) {
    // The animation has no catalogue entry, so the number of movements on the character decides
    // how it is played.
    write("say/wave/action.cfg", "PELSPE_wave,hello.mp3,0,0");
    write("say/wave/hello.mp3", "x");
    for (bool withCallback : {true, false}) {
        SCOPED_TRACE(withCallback ? "with callback" : "without callback");
        engine::RefPtr<ScriptedCharacter> npc = ScriptedCharacter::create(3);
        engine::RefPtr<Receiver> receiver = Receiver::make();
        host_.clearCalls();
        // Started as not interruptible, so the second round is accepted only if the first one
        // really ended.
        ASSERT_TRUE(speak_->sayCfg(npc.get(), "say/wave/", withCallback ? receiver.get() : nullptr,
                                   withCallback ? kOnEnd : nullptr, -1, "", false, false, 0));
        EXPECT_EQ(npc->log, (std::vector<std::string>{"change PELSPE_wave 0", "play 0 0 +end"}));
        EXPECT_TRUE(playedKeys().empty());
        // Movement 0 plays once in silence; its end starts the sound together with the looping
        // movement 1.
        npc->endMovement();
        EXPECT_EQ(playedKeys(), std::vector<std::string>{"say/wave/hello.mp3"});
        EXPECT_EQ(npc->lastPlay(), "play 1 1 +loop");
        npc->endLoop(); // the sound still plays
        EXPECT_EQ(npc->lastPlay(), "play 1 1 +loop");
        // Two things are needed to leave movement 1: the sound must be over, and then the loop
        // must reach its end, so that the closing movement 2 does not cut in halfway.
        playSoundFinish("say/wave/hello.mp3");
        npc->endLoop();
        EXPECT_EQ(npc->lastPlay(), "play 2 0 +end");
        npc->endMovement();
        frames(5);
        EXPECT_EQ(receiver->ends, withCallback ? 1 : 0);
        // Over either way: a saying that may not be interrupted does not block the next one.
        EXPECT_FALSE(speak_->getIsSpeaking());
    }
    // Fewer than three movements: one looping movement.
    engine::RefPtr<ScriptedCharacter> small = ScriptedCharacter::create(2);
    ASSERT_TRUE(speak_->sayCfg(small.get(), "say/wave/", nullptr, nullptr, -1, "", true, false, 0));
    EXPECT_EQ(small->lastPlay(), "play 0 1");
}

// --- bubbles ------------------------------------------------------------------------------------------------------

TEST_F(SpeakTest, TheBubbleShowsTheSoundsPictureUntilTheSoundEnds) {
    write("say/bubble/action.cfg", "PELN_say01,x.mp3,1,0");
    write("say/bubble/x.mp3", "x");
    // The picture is found by the sound's name with another extension, and it must be a real image
    // because the button's texture is checked.
    std::filesystem::copy_file(kAssets + "speech/pel_hello/hello.png", dir_.path() / "say/bubble/x.png");
    struct Case {
        const char* name;
        bool onLayer;
    };
    for (const Case& c : {Case{"on the character", false}, Case{"on the layer", true}}) {
        SCOPED_TRACE(c.name);
        engine::RefPtr<engine::Node> layer = engine::Node::create();
        director_.scene()->addChild(layer.get());
        // sayCfg hangs the bubble on the character, while sayWithPaoPao hangs it on the layer it
        // is given.
        engine::Node* parent = c.onLayer ? layer.get() : static_cast<engine::Node*>(mascot_.get());
        engine::RefPtr<Receiver> receiver = Receiver::make();
        if (c.onLayer) {
            ASSERT_TRUE(speak_->sayWithPaoPao(mascot_.get(), layer.get(), "say/bubble/", "", receiver.get(), kOnEnd, -1,
                                              "", true));
        } else {
            ASSERT_TRUE(say("say/bubble/", receiver.get()));
        }
        engine::Node* bubble = speak_->getBubble();
        ASSERT_NE(bubble, nullptr);
        EXPECT_EQ(bubble->getParent(), parent);
        EXPECT_EQ(bubble->getLocalZOrder(), 4);
        // The bubble is a holder node; the picture is on a button, its only child, and position
        // and scale are set there.
        ASSERT_EQ(bubble->getChildren().size(), 1u);
        auto* button = dynamic_cast<engine::Button*>(bubble->getChildren().at(0));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isNormalTextureLoaded());
        EXPECT_EQ(button->getPosition(), engine::Vec2(-50.0f, 120.0f));
        EXPECT_FLOAT_EQ(button->getScale(), 0.1f);
        // The button grows from 0.1 to 0.5, and 0.6 s is enough for it to arrive.
        director_.advance(0.6f);
        EXPECT_FLOAT_EQ(button->getScale(), 0.5f);
        playSoundFinish("say/bubble/x.mp3");
        // The bubble goes at the moment the sound ends, before the delay and the callback.
        EXPECT_EQ(speak_->getBubble(), nullptr);
        EXPECT_TRUE(parent->getChildren().empty());
        frames(3);
        EXPECT_EQ(receiver->ends, 1);
    }
}

TEST_F(SpeakTest, ASoundOnlySayingKeepsItsBubbleUntilTheSoundEndsAndMovesNoCharacter) {
    // With null as the animation, not even the step line below the header may move the character.
    write("say/voice/action.cfg", "null,x.mp3,1,0\n0|PELN_good,6|x");
    write("say/voice/x.mp3", "x");
    engine::RefPtr<Receiver> receiver = Receiver::make();
    ASSERT_TRUE(say("say/voice/", receiver.get()));
    EXPECT_TRUE(mascot_->log.empty());
    ASSERT_NE(speak_->getBubble(), nullptr);
    // The character still carries the bubble, although it is given no movement.
    EXPECT_EQ(speak_->getBubble()->getParent(), mascot_.get());
    frames(30);
    EXPECT_NE(speak_->getBubble(), nullptr);
    playSoundFinish("say/voice/x.mp3");
    EXPECT_EQ(speak_->getBubble(), nullptr);
    EXPECT_TRUE(mascot_->getChildren().empty());
    frames(3);
    EXPECT_EQ(receiver->ends, 1);
    EXPECT_TRUE(mascot_->log.empty());
}

// --- ending, cancelling, other forms ------------------------------------------------------------------------------

TEST_F(SpeakTest, CancellingCallsNothingAndStopsTheSound) {
    engine::RefPtr<Receiver> receiver = Receiver::make();
    ASSERT_TRUE(say("say/hello/", receiver.get()));
    speak_->cancelMyAction();
    EXPECT_EQ(waitingSounds(), 0);
    EXPECT_FALSE(speak_->getIsSpeaking());
    // A finish that arrives late for a cancelled sound must not bring the callback back.
    playSoundFinish("say/hello/hello.mp3");
    frames(10);
    EXPECT_EQ(receiver->ends, 0);

    // A cancel inside the end delay: still no callback.
    ASSERT_TRUE(say("say/hello/", receiver.get()));
    playSoundFinish("say/hello/hello.mp3");
    speak_->cancelMyAction();
    frames(10);
    EXPECT_EQ(receiver->ends, 0);
}

TEST_F(SpeakTest, ASayingStartedDuringTheEndDelayIsNotEndedByIt) {
    engine::RefPtr<Receiver> first = Receiver::make();
    engine::RefPtr<Receiver> second = Receiver::make();
    ASSERT_TRUE(say("say/hello/", first.get()));
    playSoundFinish("say/hello/hello.mp3");
    // One frame, 0.017 s, is still inside the delay. The new saying replaces the pending end, so
    // the first receiver is never called and the second waits for its own sound.
    frames(1);
    ASSERT_TRUE(say("say/other/", second.get()));
    frames(10);
    EXPECT_EQ(first->ends, 0);
    EXPECT_EQ(second->ends, 0);
    EXPECT_TRUE(speak_->getIsSpeaking());
    playSoundFinish("say/other/other.mp3");
    frames(3);
    EXPECT_EQ(second->ends, 1);
}

TEST_F(SpeakTest, TheCallbackWithTheCharacterReceivesItOnce) {
    engine::RefPtr<Receiver> receiver = Receiver::make();
    ASSERT_TRUE(speak_->sayCfg(mascot_.get(), "say/hello/", receiver.get(), kOnEndWith, 0, -1, "", true, false, 0));
    playSoundFinish("say/hello/hello.mp3");
    frames(3);
    // Comparing the whole list checks both the argument and that there was just one call.
    EXPECT_EQ(receiver->senders, std::vector<engine::Ref*>{mascot_.get()});
}

TEST_F(SpeakTest, TheRecordFormPlaysItsEndAnimationAfterTheCallback) {
    engine::RefPtr<Receiver> receiver = Receiver::make();
    // Writes into the character's log, so the callback and the plays can be compared in one
    // sequence.
    receiver->whileCalled = [&] { mascot_->log.push_back("callback"); };
    _SpeakVo vo;
    vo.armature = mascot_.get();
    vo.cfgPath = "say/hello/";
    vo.target = receiver.get();
    vo.aniSound = "hum.mp3";
    vo.endCallback = kOnEnd;
    vo.endAnimName = "PEL6CH";
    vo.endAnimIndex = 2;
    vo.endAnimLoop = 1;
    ASSERT_TRUE(speak_->sayCfg(vo));
    EXPECT_EQ(mascot_->lastPlay(), "play 5 1 hum.mp3");
    playSoundFinish("say/hello/hello.mp3");
    frames(3);
    // The log also holds the start of the saying, so only its last three entries are compared: the
    // callback must come before the end animation.
    EXPECT_EQ(std::vector<std::string>(mascot_->log.end() - 3, mascot_->log.end()),
              (std::vector<std::string>{"callback", "change PEL6CH 2", "play 2 1"}));

    // Refused: the record's end animation does not reach the saying in progress.
    ASSERT_TRUE(say("say/hello/", nullptr, false));
    vo.endAnimName = "PEL6_go";
    EXPECT_FALSE(speak_->sayCfg(vo));
    mascot_->log.clear();
    playSoundFinish("say/hello/hello.mp3");
    frames(3);
    // A leaked end animation would add a change to PEL6_go after this entry.
    EXPECT_EQ(mascot_->log, std::vector<std::string>{"removeCallBack"});
}

TEST_F(SpeakTest, SayOnlyAudioPlaysOneAnimationAndOneSoundWithoutHoldingTheCharacter) {
    engine::RefPtr<Receiver> receiver = Receiver::make();
    ASSERT_TRUE(speak_->sayOnlyAudio(mascot_.get(), "PEL6ZH", 3, "say/hello/hello.mp3", false, receiver.get(), kOnEnd));
    EXPECT_EQ(mascot_->log, (std::vector<std::string>{"change PEL6ZH 3", "play 3 1"}));
    EXPECT_EQ(playedKeys(), std::vector<std::string>{"say/hello/hello.mp3"});
    // Since Speak does not count as speaking, this form neither blocks later sayings nor takes
    // part in the priority rule.
    EXPECT_FALSE(speak_->getIsSpeaking());
    playSoundFinish("say/hello/hello.mp3");
    frames(3);
    EXPECT_EQ(receiver->ends, 1);
    EXPECT_EQ(mascot_->log.size(), 2u); // not even removeCallBack
}

TEST_F(SpeakTest, ReplacementsEditTheTextBeforeItIsRead) {
    speak_->addChangeEvent("hello.mp3", "wrong.mp3");
    speak_->addChangeEvent("hello.mp3", "other.mp3"); // replaces the first pair
    speak_->addChangeEvent("", "x");
    speak_->addChangeEvent("PELN_say01", "");
    ASSERT_TRUE(say("say/hello/", nullptr));
    // The header becomes "PELN_say01,other.mp3,0,0", and the new name is still looked up in the
    // saying's own folder, which gives say/hello/other.mp3.
    EXPECT_EQ(playedKeys(), std::vector<std::string>{"say/hello/other.mp3"});
    speak_->clearAllChangeEvent();
    // The file itself was never changed, so without the pairs the original sound is back.
    ASSERT_TRUE(say("say/hello/", nullptr));
    EXPECT_EQ(playedKeys().back(), "say/hello/hello.mp3");
}

} // namespace
