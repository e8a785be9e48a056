/*
 * Checks the Android audio adapter from both sides: the calls it sends to the host are recorded
 * and compared, and the host's reports are imitated by calling playSoundFinish and acceptedVoice
 * directly. The adapter is one process-wide instance, so the fixture has to empty it after a test.
 * Reference counts on a small listener show what the adapter holds on to. Background music is
 * checked through the engine's audio object, and the last two tests let a sound model answer the
 * host calls while the director's clock moves.
 */
#include "scenes/AndroidAudioAdapter.h"
#include "scenes/SoundUtil.h"

#include "engine/audio/SimpleAudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/RefString.h"
#include "engine/files/FileUtils.h"
#include "engine/files/UserDefault.h"
#include "host/RecordingHost.h"
#include "resources/ArmatureDataDeal.h"
#include "sim/host/SoundHostModel.h"
#include "support/HeadlessDirector.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kSoundUtil = "com/pelorin/main/util/SoundUtil";
const char* const kPelorin = "com/pelorin/main/Pelorin";
const std::string kData = std::string(PELORIN_SOURCE_DIR) + "/tests/data/audio/";
const std::string kWav = kData + "tone_500ms_16k_mono.wav";    // 0.5 s
const std::string kMp3 = kData + "tone_1200ms_44k_stereo.mp3"; // 1.2 s

// Builds the record that a call on the SoundUtil object should leave, including the static getter
// that yields the object. The JNI signature is part of it, which keeps the two stop forms,
// "(Ljava/lang/String;)V" and "()V", apart.
host::Call soundCall(const char* method, const char* signature, std::vector<host::Value> args = {}) {
    return {kSoundUtil, method, signature, std::move(args),
            host::Accessor{"getInstance", "()Lcom/pelorin/main/util/SoundUtil;"}};
}

// The getter here is declared to return a plain java.lang.Object, so its signature differs from
// the one above.
host::Call pelorinCall(const char* method, const char* signature, std::vector<host::Value> args = {}) {
    return {kPelorin, method, signature, std::move(args), host::Accessor{"help", "()Ljava/lang/Object;"}};
}

host::Call playCall(const std::string& path, const std::string& key) {
    return soundCall("playSound", "(Ljava/lang/String;Ljava/lang/String;)V", {path, key});
}

host::Call stopCall(const std::string& key) {
    return soundCall("stop", "(Ljava/lang/String;)V", {key});
}

/// Hears sound ends and listening results, and can act from inside a callback.
class Listener : public engine::Ref {
public:
    // Counts first and runs the hook last, so no member is touched once the hook returns; by then
    // the adapter may have dropped its reference to this listener.
    void onEnd() {
        ++ends;
        if (whileCalled) {
            whileCalled();
        }
    }
    // The key arrives as a plain Ref and is cast without a check, so this selector fits only calls
    // that pass a RefString.
    void onEndWithKey(engine::Ref* key) { keys.push_back(static_cast<engine::RefString*>(key)->getString()); }
    void onListen(int code) { codes.push_back(code); }

    int ends = 0;
    std::vector<std::string> keys;
    std::vector<int> codes;
    // Set by tests that call the adapter from inside onEnd; the other two callbacks do not run it.
    std::function<void()> whileCalled;
};

// Listener methods stored as the engine's general callback types. The pointer no longer says which
// class it needs, so a target passed along with it must really be a Listener.
const auto kOnEnd = static_cast<engine::SEL_CallFunc>(&Listener::onEnd);
const auto kOnEndWithKey = static_cast<engine::SEL_CallFuncO>(&Listener::onEndWithKey);
const auto kOnListen = static_cast<SEL_ListenCallback>(&Listener::onListen);

// A new Ref starts at count 1 and the RefPtr makes it 2, so the release brings it back to 1. Tests
// rely on this: 1 means nobody else holds the listener, 2 means the adapter holds it once.
engine::RefPtr<Listener> makeListener() {
    engine::RefPtr<Listener> listener(new Listener());
    listener->release(); // the RefPtr holds the only reference
    return listener;
}

// Gives each test its own folder tree and host around the shared adapter. Members are built in
// declaration order: bridge_ needs host_, and root_ is read from dir_, so neither pair may be
// swapped.
class AudioAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_ + "package");
        fs::create_directories(root_ + "sandbox/13");
        engine::FileUtils::destroyInstance();
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(root_ + "package/");
        engine::FileUtils::getInstance()->setWritablePath(root_ + "writable/");
        engine::UserDefault::destroyInstance();
        // The baby name lookup builds on this answer: the "sandbox/" folder plus "13/name.mp3" is
        // the path its test expects.
        host_.answer("com/pelorin/main/BaseApplication", "getSdcardPath", "()Ljava/lang/String;",
                     host::Value(root_ + "sandbox/"));
        ArmatureDataDeal::destroyShareDataDeal();
    }

    // Runs before the members are destroyed, so the adapter's stop calls still find the host.
    // Entries, listening target, track and prompt live in the shared adapter and would otherwise
    // carry over into the next test, together with references to old listeners. Music is stopped
    // before the audio engine is ended.
    void TearDown() override {
        adapter()->stop();
        adapter()->soundListenStop();
        adapter()->stopBackgroundMusic(true);
        adapter()->curListenTips.clear();
        engine::SimpleAudioEngine::end();
        ArmatureDataDeal::destroyShareDataDeal();
        engine::UserDefault::destroyInstance();
        engine::FileUtils::destroyInstance();
    }

    static AndroidAudioAdapter* adapter() { return static_cast<AndroidAudioAdapter*>(SoundUtil::getInstance()); }

    // An entry with an empty key is free, so this counts the registrations that still wait for
    // reports.
    int waitingEntries() const {
        int count = 0;
        for (const SoundCallbackEntry& entry : adapter()->entries()) {
            count += entry.key.empty() ? 0 : 1;
        }
        return count;
    }

    testing_support::HeadlessDirector director_;
    host::RecordingHost host_;
    host::ScopedBridge bridge_{host_};
    testing_support::TempDir dir_{"audio"};
    const std::string root_ = dir_.slashed();
};

TEST_F(AudioAdapterTest, TheInstanceExistsFromLoadWithAnEmptyTable) {
    // Nothing in the test creates the instance, so it has to exist beforehand. Free position 0
    // also requires that earlier tests left the table empty.
    ASSERT_NE(SoundUtil::getInstance(), nullptr);
    EXPECT_EQ(adapter()->getFreePos(), 0);
    EXPECT_EQ(waitingEntries(), 0);
}

TEST_F(AudioAdapterTest, PlayFormsSendTheirHostCallsInOrder) {
    engine::RefPtr<Listener> listener = makeListener();
    struct Case {
        const char* name;
        std::function<void()> play;
        std::vector<host::Call> calls;
        int waiting;
    };
    // The plain form sends playSound alone and registers nothing. The other forms send stop for
    // the key first, even with a null target or script handler 0, but an entry is filled only when
    // there is someone to call.
    const Case cases[] = {
        {"plain", [] { adapter()->play("a.mp3", "a.mp3"); }, {playCall("a.mp3", "a.mp3")}, 0},
        {"onEnd",
         [&] { adapter()->play("a.mp3", "a.mp3", kOnEnd, listener.get()); },
         {stopCall("a.mp3"), playCall("a.mp3", "a.mp3")},
         1},
        {"onEndWithKey",
         [&] { adapter()->play("a.mp3", "a.mp3", kOnEndWithKey, listener.get()); },
         {stopCall("a.mp3"), playCall("a.mp3", "a.mp3")},
         1},
        {"null target",
         [] { adapter()->play("a.mp3", "a.mp3", kOnEnd, nullptr); },
         {stopCall("a.mp3"), playCall("a.mp3", "a.mp3")},
         0},
        {"no script handler",
         [] { adapter()->playLua("a.mp3", "a.mp3", 0); },
         {stopCall("a.mp3"), playCall("a.mp3", "a.mp3")},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the table left by the previous row; clearCalls then removes this stop from the
        // record, so that calls() holds just what the play form sends.
        adapter()->stop();
        host_.clearCalls();
        c.play();
        EXPECT_EQ(host_.calls(), c.calls);
        EXPECT_EQ(waitingEntries(), c.waiting);
    }
}

TEST_F(AudioAdapterTest, NullTargetPlayStillEmptiesEarlierEntriesForTheKey) {
    engine::RefPtr<Listener> listener = makeListener();
    adapter()->play("a.mp3", "k", kOnEnd, listener.get());
    // One reference is the test's, the other the entry's. The null-target play still empties the
    // key's entry, which brings the count back to 1 and frees position 0.
    EXPECT_EQ(listener->getReferenceCount(), 2u);
    adapter()->play("a.mp3", "k", kOnEnd, nullptr);
    EXPECT_EQ(listener->getReferenceCount(), 1u);
    playSoundFinish("k");
    EXPECT_EQ(listener->ends, 0);
    EXPECT_EQ(adapter()->getFreePos(), 0);
}

TEST_F(AudioAdapterTest, ReRegistrationKeepsOnlyTheSecond) {
    engine::RefPtr<Listener> first = makeListener();
    engine::RefPtr<Listener> second = makeListener();
    adapter()->play("a.mp3", "k", kOnEnd, first.get());
    // Same key, other target: the first entry is emptied and its reference given back, so the
    // report reaches the second listener alone.
    adapter()->play("a.mp3", "k", kOnEnd, second.get());
    EXPECT_EQ(waitingEntries(), 1);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    playSoundFinish("k");
    EXPECT_EQ(first->ends, 0);
    EXPECT_EQ(second->ends, 1);
}

TEST_F(AudioAdapterTest, EveryEndReportCallsTheRegistrationAgainUntilTheKeyStops) {
    engine::RefPtr<Listener> listener = makeListener();
    adapter()->play("a.mp3", "a", kOnEnd, listener.get());
    adapter()->play("b.mp3", "b", kOnEndWithKey, listener.get());
    // A report leaves its entry in place, so two reports for "a" give two calls.
    playSoundFinish("a");
    playSoundFinish("a");
    playSoundFinish("b");
    playSoundFinish("b");
    playSoundFinish("unknown");
    // Free entries carry an empty key, so a report with an empty key must not be matched against
    // them.
    playSoundFinish("");
    EXPECT_EQ(listener->ends, 2);
    EXPECT_EQ(listener->keys, (std::vector<std::string>{"b", "b"}));

    host_.clearCalls();
    // Stopping one key empties its entry and leaves "b" waiting. The stop without a key, further
    // down, empties the rest and gives back the adapter's last reference.
    adapter()->stop("a");
    EXPECT_EQ(host_.calls(), std::vector<host::Call>{stopCall("a")});
    playSoundFinish("a");
    EXPECT_EQ(listener->ends, 2);
    EXPECT_EQ(waitingEntries(), 1);

    host_.clearCalls();
    adapter()->stop();
    EXPECT_EQ(host_.calls(), std::vector<host::Call>{soundCall("stop", "()V")});
    EXPECT_EQ(waitingEntries(), 0);
    EXPECT_EQ(listener->getReferenceCount(), 1u);
}

TEST_F(AudioAdapterTest, CallbacksMayStopOrReplaceTheirOwnKey) {
    // Only the entry keeps the listener alive; it tells the test when it goes.
    class OwnedListener : public Listener {
    public:
        explicit OwnedListener(bool& destroyed) : destroyed_(destroyed) {}
        ~OwnedListener() override { destroyed_ = true; }

    private:
        // Refers to the test's own flag, which can still be read after the object is gone.
        bool& destroyed_;
    };
    bool destroyed = false;
    int calls = 0;
    auto* listener = new OwnedListener(destroyed);
    // The count is 1 from new, 2 once play has stored the target and 1 again after the release,
    // which leaves the entry as sole owner.
    adapter()->play("a.mp3", "k", kOnEnd, listener);
    listener->release();

    // Replacing the key from inside its callback empties the entry that owned the listener. The
    // adapter has to keep the listener alive across that gap, and must not run the fresh entry
    // within the same report, or calls would pass 1.
    listener->whileCalled = [&] {
        ++calls;
        adapter()->play("next.mp3", "k", kOnEnd, listener); // empties the entry being called, then fills one
    };
    playSoundFinish("k");
    EXPECT_EQ(calls, 1); // the new registration waits for the next report
    listener->whileCalled = [&] {
        ++calls;
        adapter()->stop("k"); // drops the last reference while the callback runs
    };
    // After this report the raw listener pointer dangles, so the checks below read the flag and
    // the table instead.
    playSoundFinish("k");
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(waitingEntries(), 0);
}

TEST_F(AudioAdapterTest, AFullTableStillPlaysButRetainsNothing) {
    engine::RefPtr<Listener> listener = makeListener();
    // The keys differ because a repeated key would replace its entry and the table would not fill
    // up.
    for (int i = 0; i < AndroidAudioAdapter::kCallbackEntryCount; ++i) {
        adapter()->play("a.mp3", "k" + std::to_string(i), kOnEnd, listener.get());
    }
    EXPECT_EQ(adapter()->getFreePos(), -1);
    // Taken after the fill, so an unchanged count later shows that the extra play stored nothing.
    unsigned references = listener->getReferenceCount();
    host_.clearCalls();
    adapter()->play("b.mp3", "extra", kOnEnd, listener.get());
    EXPECT_EQ(host_.calls(), (std::vector<host::Call>{stopCall("extra"), playCall("b.mp3", "extra")}));
    EXPECT_EQ(listener->getReferenceCount(), references);
    playSoundFinish("extra");
    // The single end comes from this key, registered in the loop; "extra" has no entry. The check
    // needs a table of at least 256 entries.
    playSoundFinish("k255");
    EXPECT_EQ(listener->ends, 1);
}

TEST_F(AudioAdapterTest, QueriesPassTheHostsAnswersThroughAndReadZeroWithoutThem) {
    struct Case {
        const char* method;
        const char* signature;
        std::vector<host::Value> args;
        host::Value answer;
        // Returns double so that int, bool and float answers share one column: true reads as 1,
        // and 0.25f converts exactly, so plain equality is enough.
        std::function<double()> query;
        double answered;
    };
    const Case cases[] = {
        {"getSoundDuration",
         "(Ljava/lang/String;)I",
         {"k"},
         host::Value(1500),
         [] { return adapter()->getDuration("k"); },
         1500},
        {"getCurrentPosition",
         "(Ljava/lang/String;)I",
         {"k"},
         host::Value(700),
         [] { return adapter()->getCurrentPosition("k"); },
         700},
        {"getCurrentPosition",
         "(Ljava/lang/String;)I",
         {"k"},
         host::Value(700),
         [] { return adapter()->getCurrentTime("k"); },
         700},
        {"setCurrentTime",
         "(Ljava/lang/String;I)Z",
         {"k", 300},
         host::Value(true),
         [] { return adapter()->setCurrentTime("k", 300); },
         1},
        {"getVolume",
         "(Ljava/lang/String;)F",
         {"k"},
         host::Value(0.25f),
         [] { return adapter()->getVolume("k"); },
         0.25},
        {"setVolume",
         "(Ljava/lang/String;F)Z",
         {"k", 0.75f},
         host::Value(true),
         [] { return adapter()->setVolume("k", 0.75f); },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        host_.clearCalls();
        EXPECT_EQ(c.query(), 0.0); // no handler: the host method is missing
        host_.answer(kSoundUtil, c.method, c.signature, c.answer);
        EXPECT_EQ(c.query(), c.answered);
        // The unanswered call is recorded too, hence two equal calls.
        EXPECT_EQ(host_.calls(), std::vector<host::Call>(2, soundCall(c.method, c.signature, c.args)));
        // getCurrentTime asks the same host method as getCurrentPosition. With the answer left in
        // place, its row would read 700 where 0 is expected.
        host_.remove(kSoundUtil, c.method, c.signature);
    }
}

TEST_F(AudioAdapterTest, RecordingAndHostSideOperationsSendTheirTriples) {
    host_.answer(kPelorin, "startRecord", "(ILjava/lang/String;Ljava/lang/String;)Z", host::Value(true));
    EXPECT_TRUE(adapter()->startRecord(2, "first", "second"));
    EXPECT_FALSE(adapter()->stopRecord(true)); // unanswered
    adapter()->clearAmrStorageState();
    adapter()->uploadAfterSuccessPlay();
    adapter()->pauseAllsound();
    adapter()->resumeAllsound();
    // Some host names differ from the adapter's: clearAmrStorageState sends prepareAmrStorage, and
    // resumeAllsound sends "resumAll". The spelling matters, because JNI finds methods by their
    // exact name.
    EXPECT_EQ(host_.calls(),
              (std::vector<host::Call>{
                  pelorinCall("startRecord", "(ILjava/lang/String;Ljava/lang/String;)Z", {2, "first", "second"}),
                  pelorinCall("stopRecord", "(Z)Z", {true}),
                  pelorinCall("prepareAmrStorage", "()V"),
                  pelorinCall("uploadAfterSuccessPlay", "()V"),
                  soundCall("pauseAll", "()V"),
                  soundCall("resumAll", "()V"),
              }));
}

TEST_F(AudioAdapterTest, ListeningCodeThreeReachesOnlyTheNewMode) {
    engine::RefPtr<Listener> listener = makeListener();
    // Must come before the start: the last piece of this path travels as the third argument of
    // startCheckVoice.
    adapter()->setCurListenTips("speech/tips/say_name.mp3");
    adapter()->soundListenStart(kOnListen, listener.get(), 5, "text");
    EXPECT_EQ(host_.calls(),
              std::vector<host::Call>{pelorinCall("startCheckVoice", "(ILjava/lang/String;Ljava/lang/String;)V",
                                                  {5, "text", "say_name.mp3"})});
    // After soundListenStart, code 3 is dropped while 1 and 2 pass. After soundListenStartNew the
    // same code 3 gets through and the list becomes 1, 2, 3.
    acceptedVoice(3);
    acceptedVoice(1);
    acceptedVoice(2);
    EXPECT_EQ(listener->codes, (std::vector<int>{1, 2}));

    adapter()->soundListenStartNew(kOnListen, listener.get(), 5, "text");
    EXPECT_TRUE(AndroidAudioAdapter::isNewListener);
    acceptedVoice(3);
    EXPECT_EQ(listener->codes, (std::vector<int>{1, 2, 3}));
    // Still 2 and not 3: starting again with the same listener gives back the earlier reference.
    EXPECT_EQ(listener->getReferenceCount(), 2u);

    host_.clearCalls();
    adapter()->soundListenStop();
    EXPECT_EQ(host_.calls(), std::vector<host::Call>{pelorinCall("stopCheckVoice", "()V")});
    EXPECT_EQ(listener->getReferenceCount(), 1u);
    // A late report after the stop finds no target, so the list stays at three codes.
    acceptedVoice(1);
    EXPECT_EQ(listener->codes.size(), 3u);
}

TEST_F(AudioAdapterTest, ANewListeningStartReplacesTheListener) {
    engine::RefPtr<Listener> first = makeListener();
    engine::RefPtr<Listener> second = makeListener();
    adapter()->soundListenStartNew(kOnListen, first.get(), 0, "");
    adapter()->soundListenStartNew(kOnListen, second.get(), 0, "");
    EXPECT_EQ(first->getReferenceCount(), 1u);
    acceptedVoice(4);
    EXPECT_TRUE(first->codes.empty());
    EXPECT_EQ(second->codes, std::vector<int>{4});
}

TEST_F(AudioAdapterTest, ListeningPromptIsTheLastPathPiece) {
    // Paths are cut at "/" and empty pieces dropped, so "a/b/" gives "b" and "///" gives nothing.
    // Spaces go as well, even inside a name: "c d.mp3" becomes "cd.mp3".
    const std::pair<const char*, const char*> cases[] = {
        {"a/b/c.mp3", "c.mp3"}, {"", ""}, {"c.mp3", "c.mp3"}, {"a/b/", "b"}, {"a/ b /c d.mp3", "cd.mp3"}, {"///", ""},
    };
    for (const auto& [path, tips] : cases) {
        SCOPED_TRACE(path);
        // Filled beforehand so that an empty result proves the field was overwritten.
        adapter()->curListenTips = "previous";
        adapter()->setCurListenTips(path);
        EXPECT_EQ(adapter()->curListenTips, tips);
    }
}

TEST_F(AudioAdapterTest, BackgroundMusicRestartsOnlyWhenForcedOrNew) {
    engine::SimpleAudioEngine* audio = engine::SimpleAudioEngine::getInstance();
    adapter()->playBackgroundMusic(kWav, true, false);
    EXPECT_EQ(adapter()->curBgMusicPath, kWav);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(audio->getBackgroundMusicVolume(), 0.5f);

    // 0.2 s lies inside the 0.5 s tone, so the position has not wrapped round. Playing the same
    // path unforced leaves it near 0.2; forcing puts it back to 0.
    director_.advance(0.2f);
    adapter()->playBackgroundMusic(kWav, true, false);
    EXPECT_NEAR(audio->getBackgroundMusicPosition(), 0.2, 0.02); // kept playing
    adapter()->playBackgroundMusic(kWav, true, true);
    EXPECT_EQ(audio->getBackgroundMusicPosition(), 0.0); // restarted
    testing_support::LogCapture log;
    // A file that cannot be found leaves the engine on its old track and is named in the log.
    adapter()->playBackgroundMusic("missing.mp3", true, false);
    EXPECT_EQ(audio->getBackgroundMusicPath(), kWav);
    EXPECT_TRUE(log.contains("missing.mp3")) << log.text();

    adapter()->playBackgroundMusic(kMp3, true, false);
    EXPECT_EQ(adapter()->curBgMusicPath, kMp3);
    EXPECT_EQ(audio->getBackgroundMusicPath(), kMp3);
}

TEST_F(AudioAdapterTest, StopRulesCompareWithTheCurrentTrack) {
    engine::SimpleAudioEngine* audio = engine::SimpleAudioEngine::getInstance();
    struct Case {
        const char* name;
        std::function<void()> stop;
        bool stillPlaying;
    };
    // stopBackgroundMusicWithout spares the music when the given path is the current track or does
    // not exist; another existing track makes it stop. stopBackgroundMusic with a path works the
    // other way and stops on a match. The form without a path compares nothing.
    const Case cases[] = {
        {"without the current track", [] { adapter()->stopBackgroundMusicWithout(kWav, false); }, true},
        {"without a missing track", [] { adapter()->stopBackgroundMusicWithout("missing.mp3", false); }, true},
        {"without another track", [] { adapter()->stopBackgroundMusicWithout(kMp3, false); }, false},
        {"another track", [] { adapter()->stopBackgroundMusic(kMp3, false); }, true},
        {"the current track", [] { adapter()->stopBackgroundMusic(kWav, true); }, false},
        {"unconditionally", [] { adapter()->stopBackgroundMusic(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Forced, so a row starts with the wav playing even if the previous row stopped it.
        adapter()->playBackgroundMusic(kWav, true, true);
        c.stop();
        EXPECT_EQ(audio->isBackgroundMusicPlaying(), c.stillPlaying);
        EXPECT_EQ(adapter()->curBgMusicPath, c.stillPlaying ? kWav : "");
    }
    // Depends on the last row being one that stops the music.
    adapter()->pauseBackgroundMusic();
    adapter()->resumeBackgroundMusic(); // nothing playing: no effect, no crash
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

TEST_F(AudioAdapterTest, BabyNamePathFallsBackToThePackagedSound) {
    std::ofstream(root_ + "sandbox/13/name.mp3") << "x";
    // This file exists one level above "13", so the fallback for "../outside.mp3" cannot be put
    // down to a missing file.
    std::ofstream(root_ + "sandbox/outside.mp3") << "x";
    const std::string fallback = "allaudios/13/baobao.mp3";
    struct Case {
        const char* setting; // null: unset
        std::string expected;
    };
    // The setting stays in UserDefault from row to row, so the unset row has to come first. The
    // text "null" counts as no setting.
    const Case cases[] = {
        {nullptr, fallback},          {"null", fallback},
        {"missing.mp3", fallback},    {"name.mp3", root_ + "sandbox/13/name.mp3"},
        {"../outside.mp3", fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "unset");
        if (c.setting) {
            engine::UserDefault::getInstance()->setStringForKey("nameMp3", c.setting);
        }
        EXPECT_EQ(adapter()->getbabynamepath(), c.expected);
    }
}

// --- through the in-process host's sound model ----------------------------------------------------------------

TEST_F(AudioAdapterTest, TheHostModelReportsEndsAfterEachSoundsRealDuration) {
    // With the model answering the host calls, ends arrive as the director's time moves instead of
    // through a direct playSoundFinish.
    sim::SoundHostModel model(host_);
    engine::RefPtr<Listener> listener = makeListener();
    adapter()->play(kWav, "wav", kOnEndWithKey, listener.get());
    adapter()->play(kMp3, "mp3", kOnEndWithKey, listener.get());
    EXPECT_EQ(adapter()->getDuration("wav"), 500);
    EXPECT_EQ(adapter()->getDuration("mp3"), 1200);

    // Both sounds start at 0. At 480 ms neither has ended; at 520 ms the 500 ms wav has, and the
    // mp3 plays on.
    director_.advance(0.48f);
    EXPECT_TRUE(listener->keys.empty());
    EXPECT_EQ(adapter()->getCurrentPosition("wav"), 480);
    director_.advance(0.04f);
    EXPECT_EQ(listener->keys, std::vector<std::string>{"wav"});
    EXPECT_EQ(model.playingKeys(), std::vector<std::string>{"mp3"});

    // Paused at about 520 ms, the mp3 does not move during the 2 s. After the resume, 0.7 s takes
    // it to about 1220 ms, past its 1200.
    adapter()->pauseAllsound();
    director_.advance(2.0f);
    EXPECT_EQ(listener->keys.size(), 1u);
    adapter()->resumeAllsound();
    director_.advance(0.7f);
    EXPECT_EQ(listener->keys, (std::vector<std::string>{"wav", "mp3"}));
    EXPECT_TRUE(model.playingKeys().empty());
}

TEST_F(AudioAdapterTest, TheHostModelForgetsStoppedSoundsAndEndsUnplayableOnesAtOnce) {
    sim::SoundHostModel model(host_);
    engine::RefPtr<Listener> listener = makeListener();
    adapter()->play(kWav, "stopped", kOnEnd, listener.get());
    adapter()->play(kWav, "plain");
    adapter()->stop("stopped");
    director_.advance(1.0f);
    EXPECT_EQ(listener->ends, 0);

    adapter()->play("missing.mp3", "missing", kOnEndWithKey, listener.get());
    // One step is enough: a file that cannot be played reports its end at once, so its caller is
    // not left waiting.
    director_.step();
    EXPECT_EQ(listener->keys, std::vector<std::string>{"missing"});

    // A chain: each end starts the next sound under the same key.
    int chained = 0;
    // Starts another sound after the first and second end but not after the third. Three sounds of
    // 0.5 s take 1.5 s, which the 1.6 s below covers.
    listener->whileCalled = [&] {
        if (++chained < 3) {
            adapter()->play(kWav, "chain", kOnEnd, listener.get());
        }
    };
    adapter()->play(kWav, "chain", kOnEnd, listener.get());
    director_.advance(1.6f);
    EXPECT_EQ(chained, 3);
}

} // namespace
