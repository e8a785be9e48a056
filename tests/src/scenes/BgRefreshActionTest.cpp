#include "scenes/BasicBgLayoutLayer.h"

#include "BgSceneTestSupport.h"
#include "scenes/Speak.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bgscene_test::NpcCharacter;
using Strings = std::vector<std::string>;

// Two characters that differ in their idle play: the cat's sixth field "2,1" makes it go back to
// "play 2 1", while the dog's "null" makes it go back to "play 0 1". Several tests below tell them
// apart by this.
constexpr const char* kScene = "null|null|null\n"
                               "PET_01|0|100,100|1|null|2,1|null|cat\n"
                               "PET_01|0|300,100|1|null|null|null|dog\n";

class BgRefreshActionTest : public bgscene_test::BgSceneFixture {
protected:
    void SetUp() override {
        BgSceneFixture::SetUp();
        layer = show("scene.cfg", kScene);
        // A saying on a catalogue animation; the sound is not in the package, so the host ends it on the next frame.
        put("speech/hello/action.cfg", "PELN_say01,hello.mp3,0,0\n");
    }

    /// Starts the refresh file `rel` written from `text`; `ends` counts its end callbacks.
    void refresh(const std::string& rel, const std::string& text) {
        // The file is written again on each call, so tests can reuse one name such as r.cfg for
        // different contents.
        put(rel, text);
        layer->refreshAction(rel, [this]() { ++ends; });
    }
    /// The plays of `name` since the last call, in order.
    Strings playsOf(const std::string& name) {
        // Clears the log after reading, so each call returns just the plays made since the one
        // before. Lines that do not start with "play " are dropped and cleared too. In a play line
        // the first number is the animation, the second is 0 for once or 1 for a loop, and "+end"
        // means that a callback waits for the end.
        NpcCharacter* character = npc(name);
        Strings plays;
        for (const std::string& line : character->log) {
            if (line.compare(0, 5, "play ") == 0) {
                plays.push_back(line);
            }
        }
        character->log.clear();
        return plays;
    }

    BasicBgLayoutLayer* layer = nullptr;
    int ends = 0;
};

TEST_F(BgRefreshActionTest, SequenceItemsReadAsTheirKinds) {
    engine::RefPtr<NpcCharacter> star(NpcCharacter::create());
    star->setPosition(77, 88);
    layer->setSpeicalToucharmture("star", star.get());
    // The number of comma-separated parts chooses the kind: one is a sub-file or an event, two a
    // speech, three a play, four a move. The file suffix is matched in either case but needs a
    // name before it, so ".cfg" is an event. The last two items, with five parts and with a lone
    // comma, give no action, which leaves 11 of 13.
    const std::vector<bgLyActions> got = layer->parseRefreshActions(
        "sub.cfg|a.CFG|.cfg|wave|cat,hello|cat,3,5g|cat,3,5|cat,-1,4|dog,2,G|cat,0.5,100,200|cat,0,[star],[dog]"
        "|a,b,c,d,e|,");
    // Expected fields of one action. "cat,0,[star],[dog]" takes x from the star and y from the
    // dog, so it reads as 77, 100, and "dog,2,G" has no next number, so it reads as 0 with the
    // keep mark set.
    struct Want {
        int kind;
        std::string npc, text;
        int anim, next;
        bool keep;
        float x, y, duration;
    };
    const std::vector<Want> want = {
        {bgLyActions::SubFileAction, "", "sub.cfg", 0, 0, false, 0, 0, 0},
        {bgLyActions::SubFileAction, "", "a.CFG", 0, 0, false, 0, 0, 0},
        {bgLyActions::CustomEventAction, "", ".cfg", 0, 0, false, 0, 0, 0},
        {bgLyActions::CustomEventAction, "", "wave", 0, 0, false, 0, 0, 0},
        {bgLyActions::SpeakAction, "cat", "", 0, 0, false, 0, 0, 0},
        {bgLyActions::PlayAction, "cat", "", 3, 5, true, 0, 0, 0},
        {bgLyActions::PlayAction, "cat", "", 3, 5, false, 0, 0, 0},
        {bgLyActions::PlayAction, "cat", "", -1, 4, false, 0, 0, 0},
        {bgLyActions::PlayAction, "dog", "", 2, 0, true, 0, 0, 0},
        {bgLyActions::MoveAction, "cat", "", 0, 0, false, 100, 200, 0.5f},
        {bgLyActions::MoveAction, "cat", "", 0, 0, false, 77, 100, 0},
    };
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].kind, want[i].kind);
        EXPECT_EQ(got[i].npcName, want[i].npc);
        EXPECT_EQ(got[i].text, want[i].text);
        EXPECT_EQ(got[i].animIndex, want[i].anim);
        EXPECT_EQ(got[i].nextIndex, want[i].next);
        EXPECT_EQ(got[i].keepNext, want[i].keep);
        EXPECT_FLOAT_EQ(got[i].targetX, want[i].x);
        EXPECT_FLOAT_EQ(got[i].targetY, want[i].y);
        EXPECT_FLOAT_EQ(got[i].duration, want[i].duration);
    }
    // The speech name has its own field, so it is checked apart from the table, for the one speech
    // item at index 4.
    EXPECT_EQ(got[4].speech, "hello");
    EXPECT_TRUE(layer->parseRefreshActions("null").empty());
}

TEST_F(BgRefreshActionTest, PlayOnceThenLoopAndMaybeKeepAsIdle) {
    // Each item plays its first animation once and waits. When that ends, the second one loops and
    // the sequence moves on at once, without waiting for the loop. The "g" on the cat's item also
    // stores 5 as its new idle index; the dog's item has no mark, so its idle index stays 0.
    refresh("r.cfg", "cat,3,5g|dog,3,5|cat,-1,4\nnull\nnull\n");
    EXPECT_EQ(playsOf("cat"), (Strings{"play 3 0 +end"}));
    npc("cat")->endMovement();
    EXPECT_EQ(playsOf("cat"), (Strings{"play 5 1"}));
    EXPECT_EQ(layer->dogetNPCbyName("cat")->idleIndex, 5);
    EXPECT_EQ(playsOf("dog"), (Strings{"play 3 0 +end"}));
    npc("dog")->endMovement();
    EXPECT_EQ(playsOf("dog"), (Strings{"play 5 1"}));
    EXPECT_EQ(layer->dogetNPCbyName("dog")->idleIndex, 0);
    // "-1" skips straight to the loop, and the sequence ends.
    EXPECT_EQ(playsOf("cat"), (Strings{"play 4 1"}));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(layer->getRefreshPath(), "");
}

TEST_F(BgRefreshActionTest, MoveTeleportsOrWalks) {
    // A duration of 0 places the cat within the call and goes straight on to the walk. The dog
    // covers x from 300 to 100 in 0.5 s, so it is near 200 after 0.25 s; the tolerance of 1 allows
    // for frame steps.
    refresh("r.cfg", "cat,0,500,600|dog,0.5,100,200|cat,2,1\nnull\nnull\n");
    EXPECT_EQ(npc("cat")->getPosition(), engine::Vec2(500, 600));
    EXPECT_EQ(npc("dog")->getPosition(), engine::Vec2(300, 100));
    wait(0.25f);
    EXPECT_NEAR(npc("dog")->getPositionX(), 200, 1.0f);
    EXPECT_EQ(layer->getActionIndex(), 1);
    wait(0.25f);
    // One more frame leaves room for the end of the walk to advance the sequence.
    frames(1);
    EXPECT_EQ(npc("dog")->getPosition(), engine::Vec2(100, 200));
    EXPECT_EQ(layer->getActionIndex(), 2);
    EXPECT_EQ(npc("cat")->lastPlay(), "play 2 0 +end");
}

TEST_F(BgRefreshActionTest, MissingCharactersEndPlayAndMoveAtOnce) {
    // Even the item with a duration of 1 takes no time, because nobody is there to walk. The end
    // is counted before a single frame runs.
    refresh("r.cfg", "ghost,1,2|ghost,1,10,10|ghost,0,5,5\nnull\nnull\n");
    EXPECT_EQ(ends, 1);
}

TEST_F(BgRefreshActionTest, CustomEventDelaysByTheScriptsNumber) {
    ASSERT_TRUE(run("calls = {} outside = cc.registerHandler(function(kind, who, text) "
                    "calls[#calls + 1] = kind .. ':' .. tostring(who) .. ':' .. text "
                    "if text == 'wait' then return 1.5 end end)"));
    // The handler number travels as text through a Lua global, hence the conversion.
    layer->setOutsideControlCallBackLua(std::stoi(global("outside")));
    refresh("r.cfg", "wait|cat,7,1\nnull\nnull\n");
    EXPECT_TRUE(run("text = table.concat(calls, ',')"));
    // The handler gets kind 2 and no character for a sequence event, while the native callback in
    // the next test gets kind 1.
    EXPECT_EQ(global("text"), "2:nil:wait");
    // The checks sit on both sides of the 1.5 s delay, at 1.45 s and 1.55 s.
    wait(1.45f);
    EXPECT_EQ(npc("cat")->lastPlay(), "");
    wait(0.1f);
    EXPECT_EQ(npc("cat")->lastPlay(), "play 7 0 +end");
}

TEST_F(BgRefreshActionTest, NativeDelayStaysWhenTheScriptGivesNoNumber) {
    std::vector<std::string> calls;
    // With both callbacks set, the native one supplies the delay of 1 s, and a script result
    // replaces it only when it is a number.
    layer->setOutsideControlCallBack([&](bgLyCbType kind, TouchArmature*, const std::string& text) {
        calls.push_back(std::to_string(kind) + " " + text);
        return 1.0f;
    });
    const struct {
        const char* name;
        const char* body;
    } cases[] = {{"nothing returned", "return nil"}, {"a text", "return 'later'"}, {"it raises", "error('bad')"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run(std::string("h = cc.registerHandler(function() ") + c.body + " end)"));
        layer->setOutsideControlCallBackLua(std::stoi(global("h")));
        // The play from the round before is still waiting for its end, so each new round replaces
        // a running refresh.
        refresh("r.cfg", "wait|cat,7,1\nnull\nnull\n");
        npc("cat")->log.clear(); // the replaced refresh put the cat back to idle
        wait(0.95f);
        EXPECT_EQ(npc("cat")->lastPlay(), "");
        wait(0.1f);
        EXPECT_EQ(npc("cat")->lastPlay(), "play 7 0 +end");
    }
    // Just the third handler raises, and its error is logged once.
    EXPECT_EQ(log_.count(engine::LogLevel::Error, "bad"), 1u);
    EXPECT_EQ(calls.front(), "1 wait");
}

TEST_F(BgRefreshActionTest, SubFileContinuesAndTheFirstEndComesAtTheVeryEnd) {
    put("more/sub.CFG", "dog,2,3\nnull\nnull\n");
    // The sub-file name is resolved against the folder of the file that names it, so "sub.CFG"
    // becomes "more/sub.CFG". The end callback given for r.cfg stays pending until the sub-file
    // has finished.
    refresh("more/r.cfg", "cat,2,3|sub.CFG|cat,9,9\nnull\nnull\n");
    npc("cat")->endMovement();
    EXPECT_EQ(layer->getRefreshPath(), "more/sub.CFG");
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(playsOf("dog"), (Strings{"play 2 0 +end"}));
    npc("dog")->endMovement();
    EXPECT_EQ(ends, 1);
    // The sub-file replaced the sequence: the first file's last item never runs.
    EXPECT_EQ(npc("cat")->lastPlay(), "play 3 1");
}

TEST_F(BgRefreshActionTest, PathsThatLeaveTheFolderAreNotFollowed) {
    put("outside.cfg", "dog,2,3\nnull\nnull\n");
    // One path in the sequence and one on the merge line both climb out of "more/", which makes
    // two warnings. The refused sequence item is passed over and the cat's play follows.
    refresh("more/r.cfg", "../outside.cfg|cat,2,3\nnull\n../scene.cfg\n");
    EXPECT_EQ(log_.count(engine::LogLevel::Warning, "leaves the refresh file's folder"), 2u) << log_.text();
    EXPECT_EQ(npc("dog")->lastPlay(), "");
    EXPECT_EQ(npc("cat")->lastPlay(), "play 2 0 +end");
}

TEST_F(BgRefreshActionTest, SpeakActionsSayAndAdvanceAfterTheSpeech) {
    refresh("r.cfg", "cat,hello|dog,1,1\nnull\nnull\n");
    ASSERT_NE(layer->getSpeak(), nullptr);
    EXPECT_TRUE(layer->getSpeak()->getIsSpeaking());
    EXPECT_EQ(npc("dog")->lastPlay(), "");
    // The sound ends on the next frame, the saying 0.042 s later, the next step 0.01 s after that.
    wait(0.1f);
    EXPECT_FALSE(layer->getSpeak()->getIsSpeaking());
    // After speaking, the cat is back on its idle loop.
    EXPECT_EQ(npc("cat")->lastPlay(), "play 2 1");
    EXPECT_EQ(npc("dog")->lastPlay(), "play 1 0 +end");
}

TEST_F(BgRefreshActionTest, SpeechThatCannotBeFoundAdvancesExactlyOnce) {
    layer->setSpecialAudio("", "speech/hello/");
    layer->setSpecialAudio("hi", "speech/hello/");
    const struct {
        const char* name;
        const char* item;
    } cases[] = {{"a key missing from the special audio", "cat,[missing]"},
                 {"a folder that does not exist", "cat,nowhere"},
                 {"a speech name that climbs out", "cat,../speech/hello"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The dog's first play waits for an end that never comes, so the sequence should rest at
        // index 1. A second advance for the same failed speech would show as "play 2" and index 2.
        refresh("r.cfg", std::string(c.item) + "|dog,1,1|dog,2,2\nnull\nnull\n");
        npc("dog")->log.clear(); // the replaced refresh put the dog back to idle
        // The failure does not advance within the call; the next step comes a little later, inside
        // the 0.05 s below.
        EXPECT_EQ(npc("dog")->lastPlay(), "");
        wait(0.05f);
        EXPECT_EQ(playsOf("dog"), (Strings{"play 1 0 +end"}));
        EXPECT_EQ(layer->getActionIndex(), 1);
    }
    // A key that names a saying speaks it.
    refresh("r.cfg", "cat,[hi]|dog,1,1\nnull\nnull\n");
    EXPECT_TRUE(layer->getSpeak()->getIsSpeaking());
}

TEST_F(BgRefreshActionTest, EmptyOrMissingFilesEndAtOnce) {
    refresh("empty.cfg", "");
    EXPECT_EQ(ends, 1);
    layer->refreshAction("gone.cfg", [this]() { ++ends; });
    EXPECT_EQ(ends, 2);
    // The end callback is optional: without one the refresh still ends and logs the third warning.
    layer->refreshAction("gone.cfg", nullptr);
    EXPECT_EQ(layer->getRefreshPath(), "");
    EXPECT_EQ(log_.count(engine::LogLevel::Warning, "missing or empty refresh file"), 3u);
}

TEST_F(BgRefreshActionTest, ShortFilesReadTheMissingLinesAsNull) {
    // The sequence line is enough. The absent lines count as "null", and the log says how many
    // were found.
    refresh("r.cfg", "cat,5,6\n");
    EXPECT_EQ(npc("cat")->lastPlay(), "play 5 0 +end");
    EXPECT_EQ(log_.count(engine::LogLevel::Warning, "1 of the 3 lines"), 1u);
}

TEST_F(BgRefreshActionTest, LineOneRemovesNpcsByKey) {
    // The reference keeps the dog alive after the layer drops it, so its parent can still be
    // checked.
    engine::RefPtr<NpcCharacter> dog(npc("dog"));
    // The unknown key "nobody" is passed over, and an empty sequence still calls the end callback.
    refresh("r.cfg", "null\ndog|nobody\nnull\n");
    EXPECT_EQ(layer->getNpcListCount(), 1);
    EXPECT_EQ(dog->getParent(), nullptr);
    EXPECT_EQ(ends, 1);
}

TEST_F(BgRefreshActionTest, LineTwoMergesASceneFile) {
    put("extra.cfg", "null|null|null\n"
                     "PEL6CH|0|1,1|2|null|3,1|null|dog\n"
                     "PET_01|0|[dog],50|1|null|null|0,1|bird\n");
    // Fetched before the merge, so the checks below also show that the same object stays in use.
    NpcCharacter* dog = npc("dog");
    dog->log.clear();
    // The key decides what a merged line does. "dog" exists, so its position, scale and idle
    // fields are ignored. "bird" is new, so it is built from its line: x is the dog's 300, y is
    // 50, and "0,1" in the seventh field turns it to face the other way.
    refresh("r.cfg", "null\nnull\nextra.cfg\n");
    // The dog keeps its own settings and only switches armature.
    EXPECT_EQ(dog->log, (Strings{"change PEL6CH 0", "begin 0"}));
    EXPECT_EQ(dog->getPosition(), engine::Vec2(300, 100));
    EXPECT_EQ(dog->getLocalZOrder(), 0);
    ASSERT_EQ(layer->getNpcListCount(), 3);
    NpcCharacter* bird = npc("bird");
    EXPECT_EQ(bird->getPosition(), engine::Vec2(300, 50));
    EXPECT_EQ(bird->getLocalZOrder(), 5);
    EXPECT_FLOAT_EQ(bird->getScaleX(), -1);
    EXPECT_EQ(bird->getParent(), layer);
}

TEST_F(BgRefreshActionTest, ABadMergeFileChangesNothing) {
    put("bad.cfg", "null|null|null\nPET_01|0|1,1|2|null\nshort|0\n");
    // The whole file is rejected, so the count stays at 2, and the refresh still reaches its end.
    refresh("r.cfg", "null\nnull\nbad.cfg\n");
    EXPECT_EQ(layer->getNpcListCount(), 2);
    EXPECT_EQ(ends, 1);
}

TEST_F(BgRefreshActionTest, LineThreeRunsImmediateCommands) {
    std::vector<std::string> calls;
    layer->setOutsideControlCallBack([&](bgLyCbType kind, TouchArmature* who, const std::string& text) {
        calls.push_back(std::to_string(kind) + " " + (who ? "who" : "none") + " " + text);
        return 5.0f;
    });
    npc("dog")->setScaleX(2);
    // face sets the sign and keeps the size, so 2 with -1 gives -2, and an unknown character is
    // ignored. The event reaches the callback, but its 5 s hold nothing up: the cat's command has
    // already started. Here "8,4" stores 4 as the idle index without a "g".
    refresh("r.cfg", "null\nnull\nnull\nface#dog#-1|face#ghost#1|shine|cat,8,4|dog,hello\n");
    EXPECT_FLOAT_EQ(npc("dog")->getScaleX(), -2);
    EXPECT_EQ(calls, (Strings{"1 none shine"}));
    EXPECT_EQ(layer->dogetNPCbyName("cat")->idleIndex, 4);
    EXPECT_EQ(npc("cat")->lastPlay(), "play 8 0 +end");
    npc("cat")->endMovement();
    EXPECT_EQ(npc("cat")->lastPlay(), "play 4 1");
    EXPECT_EQ(ends, 1);
}

TEST_F(BgRefreshActionTest, FaceEventsTurnWithoutDelay) {
    // Inside a sequence a face item turns the character itself, and the next step follows within
    // two frames.
    refresh("r.cfg", "face#cat#-1|cat,1,1\nnull\nnull\n");
    EXPECT_LT(npc("cat")->getScaleX(), 0);
    frames(2);
    EXPECT_EQ(npc("cat")->lastPlay(), "play 1 0 +end");
}

TEST_F(BgRefreshActionTest, StoppingPutsTheNpcBackToIdle) {
    std::vector<std::string> calls;
    layer->setOutsideControlCallBack([&](bgLyCbType kind, TouchArmature*, const std::string& text) {
        calls.push_back(std::to_string(kind) + " " + text);
        return 10.0f;
    });
    refresh("r.cfg", "dog,2,400,500\nnull\nnull\n");
    wait(0.5f);
    // Stopping a walk finishes it by placing the dog at its target, then starts its idle loop. The
    // end callback is dropped, as the wait past the full 2 s shows.
    layer->stopCurRefreshAction();
    EXPECT_EQ(npc("dog")->getPosition(), engine::Vec2(400, 500));
    EXPECT_EQ(npc("dog")->lastPlay(), "play 0 1");
    wait(2.0f);
    EXPECT_EQ(ends, 0);

    refresh("r.cfg", "wait\nnull\nnull\n");
    // Stopping during an event's delay calls the callback again with kind 2 and the same text, so
    // the owner can end what it began. The wait of 11 s passes the 10 s delay to show that nothing
    // fires later.
    layer->stopCurRefreshAction();
    EXPECT_EQ(calls, (Strings{"1 wait", "2 wait"}));
    wait(11.0f);
    EXPECT_EQ(ends, 0);
}

TEST_F(BgRefreshActionTest, ANewRefreshReplacesTheRunningOne) {
    int firstEnds = 0;
    put("a.cfg", "cat,3,3\nnull\nnull\n");
    layer->refreshAction("a.cfg", [&]() { ++firstEnds; });
    refresh("b.cfg", "dog,4,4\nnull\nnull\n");
    // The cat was stopped back to its idle animation.
    EXPECT_EQ(npc("cat")->lastPlay(), "play 2 1");
    npc("dog")->endMovement();
    EXPECT_EQ(firstEnds, 0);
    EXPECT_EQ(ends, 1);
}

TEST_F(BgRefreshActionTest, AWalkOfAReplacedRefreshDoesNotAdvanceTheNextOne) {
    engine::RefPtr<NpcCharacter> star(NpcCharacter::create());
    // The star is not in the scene's character list, so the test adds it to the layer itself to
    // let its walk run.
    layer->addChild(star.get());
    layer->setSpeicalToucharmture("star", star.get());
    refresh("a.cfg", "star,0.5,10,10\nnull\nnull\n");
    // At 0.1 s the cat is still walking, and at 0.3 s its 0.2 s are over and the index is 1. The
    // star's own 0.5 s end before the last check at 0.6 s, and the index must not move to 2.
    refresh("b.cfg", "cat,0.2,1,1|dog,1,1\nnull\nnull\n");
    // The special character goes on walking; its end belongs to the replaced refresh.
    wait(0.1f);
    EXPECT_EQ(layer->getActionIndex(), 0);
    wait(0.2f);
    EXPECT_EQ(layer->getActionIndex(), 1);
    wait(0.3f);
    EXPECT_EQ(layer->getActionIndex(), 1);
    EXPECT_EQ(npc("dog")->lastPlay(), "play 1 0 +end");
}

TEST_F(BgRefreshActionTest, AnEndCallbackMayStartTheNextRefresh) {
    put("b.cfg", "dog,4,4\nnull\nnull\n");
    put("a.cfg", "cat,3,3\nnull\nnull\n");
    int second = 0;
    // The second refresh starts while the first is still ending, so the path and callback of b.cfg
    // must not be wiped by the cleanup of a.cfg.
    layer->refreshAction("a.cfg", [&]() { layer->refreshAction("b.cfg", [&]() { ++second; }); });
    npc("cat")->endMovement();
    EXPECT_EQ(layer->getRefreshPath(), "b.cfg");
    npc("dog")->endMovement();
    EXPECT_EQ(second, 1);
}

TEST_F(BgRefreshActionTest, SubFilesThatLeadToEachOtherEndTheRefresh) {
    put("loop/b.cfg", "a.cfg\nnull\nnull\n");
    // No step in this circle takes time, so following it without a limit would never return from
    // the call. It is cut off with one warning and a single end.
    refresh("loop/a.cfg", "b.cfg\nnull\nnull\n");
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(layer->getRefreshPath(), "");
    EXPECT_EQ(log_.count(engine::LogLevel::Warning, "sub-files lead to each other"), 1u);
    // A loop through a step that takes time is content that repeats, not a fault.
    put("loop/c.cfg", "cat,1,1|c.cfg\nnull\nnull\n");
    refresh("loop/c.cfg", "cat,1,1|c.cfg\nnull\nnull\n");
    // Each ended play leads back into the same file, which plays the cat again, and the path stays
    // set after 20 rounds.
    for (int round = 0; round < 20; ++round) {
        npc("cat")->endMovement();
    }
    EXPECT_EQ(layer->getRefreshPath(), "loop/c.cfg");
}

} // namespace
