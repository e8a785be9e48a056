/*
 * Drives NpcSay through its two phases, an optional name clip and then the line, and checks what
 * it asks the host to play and what it reports back. Stage 1 means the name is playing, 2 the
 * line, and 0 that the line has ended. playSoundFinish delivers an end report by key, and a
 * matching key moves the phase on. The callbacks hand the finished path to Listener, which keeps
 * names and lines apart so that their order and number can be checked.
 */
#include "scenes/NpcSay.h"

#include "engine/base/RefString.h"
#include "src/scenes/SpeechTestSupport.h"

namespace {

using namespace speech_test;

/// Hears NpcSay's callbacks: the path each one received.
class Listener : public engine::Ref {
public:
    static engine::RefPtr<Listener> make() {
        engine::RefPtr<Listener> listener(new Listener());
        // The RefPtr holds a reference of its own, so this gives up the one from new and leaves
        // the pointer as sole owner.
        listener->release();
        return listener;
    }
    void lineEnd(engine::Ref* path) { lines.push_back(static_cast<engine::RefString*>(path)->getString()); }
    void nameEnd(engine::Ref* path) { names.push_back(static_cast<engine::RefString*>(path)->getString()); }
    std::vector<std::string> lines;
    std::vector<std::string> names;
};

const auto kLineEnd = static_cast<engine::SEL_CallFuncO>(&Listener::lineEnd);
const auto kNameEnd = static_cast<engine::SEL_CallFuncO>(&Listener::nameEnd);
const std::string kDefaultName = "allaudios/13/baobao.mp3";

class NpcSayTest : public SpeechTestBase {
protected:
    void SetUp() override {
        SpeechTestBase::SetUp();
        write("lines/hello.mp3", "x");
    }
    engine::RefPtr<NpcSay> say_ = NpcSay::create();
    engine::RefPtr<Listener> listener_ = Listener::make();
};

TEST_F(NpcSayTest, TheNameIsSaidFirstOnlyInNameModeOneWithANameFile) {
    struct Case {
        int nameMode;
        bool nameFile;
        bool namePlaysFirst;
    };
    const Case cases[] = {{1, true, true}, {1, false, false}, {2, true, false}, {0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.nameMode) + (c.nameFile ? " with name file" : ""));
        // The folder outlives a single case: without this, the second case would still find the
        // name file written by the first.
        std::filesystem::remove(dir_.path() / kDefaultName);
        if (c.nameFile) {
            write(kDefaultName, "x");
        }
        host_.clearCalls();
        say_->doNpcSay("lines/hello.mp3", c.nameMode, listener_.get(), kLineEnd, kNameEnd);
        ASSERT_EQ(playedKeys().size(), 1u);
        EXPECT_EQ(playedKeys()[0], c.namePlaysFirst ? kDefaultName : "lines/hello.mp3");
        EXPECT_EQ(say_->getStage(), c.namePlaysFirst ? 1 : 2);
        EXPECT_EQ(say_->isNameDone(), !c.namePlaysFirst);
        say_->doStopNpcSay();
    }
}

TEST_F(NpcSayTest, TheLineFollowsTheNameAndEndsOnItsOwnKey) {
    write(kDefaultName, "x");
    say_->doNpcSay("lines/hello.mp3", 1, listener_.get(), kLineEnd, kNameEnd);
    playSoundFinish("lines/hello.mp3"); // not playing yet: the name is
    EXPECT_TRUE(listener_->lines.empty());
    // An unknown key must not move the phase on either; only the name's own key starts the line.
    playSoundFinish("other.mp3");
    playSoundFinish(kDefaultName);
    EXPECT_EQ(listener_->names, std::vector<std::string>{kDefaultName});
    EXPECT_TRUE(say_->isNameDone());
    EXPECT_EQ(say_->getStage(), 2);
    EXPECT_EQ(playedKeys(), (std::vector<std::string>{kDefaultName, "lines/hello.mp3"}));
    EXPECT_TRUE(listener_->lines.empty());
    playSoundFinish("lines/hello.mp3");
    EXPECT_EQ(listener_->lines, std::vector<std::string>{"lines/hello.mp3"});
    EXPECT_EQ(say_->getStage(), 0);
    say_->doStopNpcSay();
}

TEST_F(NpcSayTest, AnEmptyPathEndsTheLineInsideTheCall) {
    // With no sound to wait for, the callback arrives before doNpcSay returns, so a caller must
    // have its own state ready before the call.
    say_->doNpcSay("", 1, listener_.get(), kLineEnd);
    EXPECT_EQ(listener_->lines, std::vector<std::string>{""});
    EXPECT_TRUE(playedKeys().empty());
    EXPECT_EQ(say_->getStage(), 0);
}

TEST_F(NpcSayTest, AMissingFileIsLoggedAndStillAskedOfTheHost) {
    testing_support::LogCapture log;
    say_->doNpcSay("lines/gone.mp3", 0, listener_.get(), kLineEnd);
    EXPECT_TRUE(log.contains("[speech] sound file lines/gone.mp3 not found")) << log.text();
    EXPECT_EQ(playedKeys(), std::vector<std::string>{"lines/gone.mp3"});
    playSoundFinish("lines/gone.mp3");
    EXPECT_EQ(listener_->lines, std::vector<std::string>{"lines/gone.mp3"});
}

TEST_F(NpcSayTest, AnEndReportAfterStoppingCallsNothing) {
    say_->doNpcSay("lines/hello.mp3", 0, listener_.get(), kLineEnd);
    EXPECT_EQ(waitingSounds(), 1);
    say_->doStopNpcSay();
    EXPECT_EQ(waitingSounds(), 0);
    EXPECT_EQ(host_.callsTo("stop").size(), 2u); // the adapter's own stop before playing, and this one
    playSoundFinish("lines/hello.mp3");
    // Calls the end handler directly, past the list of waiting sounds emptied above, so NpcSay
    // itself must ignore a late report.
    say_->doAudioSayEnd(engine::RefString::create("lines/hello.mp3"));
    EXPECT_TRUE(listener_->lines.empty());
}

} // namespace
