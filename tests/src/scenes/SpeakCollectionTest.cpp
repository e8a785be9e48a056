/*
 * Checks how Speak finds and reads its sayings, from stored text to the sound and animation asked
 * for. readCfgByPath fills a static collection of keyed records, and getSingleCfgKey turns a path
 * into a key and the folder to speak from. parseActionText splits a record's text into a header
 * and timed steps. sayCfg joins these, taking either a record or a folder on disk, so a test that
 * speaks a record must load the collection first.
 */
#include "scenes/Speak.h"

#include "engine/ui/Button.h"
#include "src/scenes/SpeechTestSupport.h"

namespace {

using namespace speech_test;

const std::string kData = std::string(PELORIN_SOURCE_DIR) + "/tests/data/speech/";
const std::string kAssets = std::string(PELORIN_ASSETS_DIR) + "/";

class SpeakCollectionTest : public SpeechTestBase {
protected:
    void TearDown() override {
        // Tests that only parse text never create a Speak. Where there is one, its action is
        // cancelled while the mascot and the base fixture still exist.
        if (speak_) {
            speak_->cancelMyAction();
        }
        speak_ = nullptr;
        mascot_ = nullptr;
        SpeechTestBase::TearDown();
    }

    // Creates Speak and mascot together on first use. Calls such as speak()->sayCfg(mascot_.get(),
    // ...) rely on the C++17 rule that speak() is evaluated before the arguments; under another
    // order the first call could pass a null mascot.
    Speak* speak() {
        if (!speak_) {
            speak_ = Speak::create();
            mascot_ = ScriptedCharacter::create();
        }
        return speak_.get();
    }

    engine::RefPtr<Speak> speak_;
    engine::RefPtr<ScriptedCharacter> mascot_;
};

TEST_F(SpeakCollectionTest, RecordsAreKeyedAndTheFirstOfAKeyWins) {
    Speak::readCfgByPath(kData + "sayings.cfg");
    const auto& records = Speak::getCfgCollection();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records.at("greet").actionText, "PELN_say01,hello.mp3,1,0\n"); // not the second "greet"
    EXPECT_EQ(records.at("story").nickText, "PELN_say06,7,1\n");
    SpeakActionText story;
    ASSERT_TRUE(Speak::parseActionText(records.at("story").actionText, story));
    // The count includes the header: one header line and two steps make three.
    EXPECT_EQ(story.lineCount, 3u);
    EXPECT_EQ(story.nameMode, 1);
    ASSERT_EQ(story.steps.size(), 2u);
    EXPECT_FLOAT_EQ(story.steps[1].time, 1.2f);
    EXPECT_EQ(story.steps[1].animName, "PELN_diantou");
    EXPECT_EQ(story.steps[1].animIndex, 4);
    EXPECT_EQ(story.steps[1].loop, 1);
    EXPECT_EQ(story.steps[1].extra, "null");

    // A failed read also replaces the collection, so the records loaded above must not survive it.
    Speak::readCfgByPath(kData + "missing.cfg");
    EXPECT_TRUE(Speak::getCfgCollection().empty());
}

TEST_F(SpeakCollectionTest, BrokenSeparatorsGiveAnEmptyCollectionAndOneLogLine) {
    testing_support::LogCapture log;
    Speak::readCfgByPath(kData + "broken.cfg");
    EXPECT_TRUE(Speak::getCfgCollection().empty());
    EXPECT_EQ(log.count(engine::LogLevel::Warning), 1u) << log.text();
    EXPECT_TRUE(log.contains("broken.cfg: 1 record(s) without a key and an action text left out")) << log.text();

    struct Case {
        const char* text;
        size_t records;
    };
    // Dashes part the records and hashes the fields; a record counts only with both a key and an
    // action text. In "a#####x-----b" the first record is kept and "b" is dropped for want of a
    // text, while fields beyond the second do no harm.
    const Case cases[] = {
        {"", 0},
        {"-----", 0},
        {"#####", 0},
        {"##########-----#####", 0},
        {"a#####", 0},
        {"#####text", 0},
        {"a#####x-----b", 1},
        {"a#####x#####n#####more", 1},
        {"\r\n-----\r\na\r\n#####x\r\n-----\r\n", 1},
        {"a ##### x", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Speak::parseCfgCollection(c.text, "case").size(), c.records) << c.text;
    }
}

TEST_F(SpeakCollectionTest, KeysAreTheLastPartOfThePath) {
    Speak::readCfgByPath(kData + "sayings.cfg");
    struct Case {
        const char* path;
        const char* key;
        const char* dir; // "-": left as it was
    };
    // A trailing slash does not change the key. For "say/other/" no record matches, yet the folder
    // is still written, so a caller must judge by the key and not by the folder.
    const Case cases[] = {
        {"say/greet/", "greet", "say/"},
        {"say/greet", "greet", "say/"},
        {"greet/", "greet", "-"},
        {"greet", "greet", "-"},
        {"a/b/story/", "story", "a/b/"},
        {"say/other/", "", "say/"},
        {"/greet/", "greet", "/"},
        {"", "", "-"},
        {"/", "", "-"},
    };
    for (const Case& c : cases) {
        std::string dir = "-";
        EXPECT_EQ(Speak::getSingleCfgKey(c.path, dir), c.key) << c.path;
        EXPECT_EQ(dir, c.dir) << c.path;
    }
    // With no collection loaded, the folder stays untouched even for a path that has one.
    Speak::clearCfg();
    std::string dir = "-";
    EXPECT_EQ(Speak::getSingleCfgKey("say/greet/", dir), "");
    EXPECT_EQ(dir, "-");
}

TEST_F(SpeakCollectionTest, ARecordSpeaksFromTheParentFolderOfItsPath) {
    Speak::readCfgByPath(kData + "sayings.cfg");
    // The record names only hello.mp3. Its key "greet" is taken off the path, so the sound and the
    // bubble's picture are looked for in "say/".
    write("say/hello.mp3", "x");
    std::filesystem::copy_file(kAssets + "speech/pel_hello/hello.png", dir_.path() / "say/hello.png");
    ASSERT_TRUE(speak()->sayCfg(mascot_.get(), "say/greet/", nullptr, nullptr, -1, "", true, false, 0));
    EXPECT_EQ(playedKeys(), std::vector<std::string>{"say/hello.mp3"});
    ASSERT_NE(speak()->getBubble(), nullptr);
    auto* button = dynamic_cast<engine::Button*>(speak()->getBubble()->getChildren().at(0));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isNormalTextureLoaded());
}

TEST_F(SpeakCollectionTest, AFolderSayingPrefersActionTxtAndReadsItsNick) {
    write("allaudios/13/baobao.mp3", "x");
    const std::string folder = kData + "folder/";
    ASSERT_TRUE(speak()->sayCfg(mascot_.get(), folder, nullptr, nullptr, -1, "", true, false, 0));
    // The name first, under the nick's animation; then the steps of action.txt.
    EXPECT_EQ(mascot_->log, (std::vector<std::string>{"change PEL6CH 3", "play 3 0"}));
    playSoundFinish("allaudios/13/baobao.mp3");
    EXPECT_EQ(playedKeys().back(), folder + "story.mp3");
    // The step's animation reaches the mascot only when a frame runs, not inside the end report.
    frames(1);
    EXPECT_EQ(mascot_->lastPlay(), "play 5 1 +end +loop");
}

TEST_F(SpeakCollectionTest, ReplacementsDoNotStayInTheRecord) {
    Speak::readCfgByPath(kData + "sayings.cfg");
    speak()->addChangeEvent("hello", "bye");
    ASSERT_TRUE(speak()->sayCfg(mascot_.get(), "say/greet/", nullptr, nullptr, -1, "", true, false, 0));
    EXPECT_EQ(playedKeys().back(), "say/bye.mp3");
    // Speaking the same record again gives the old sound, which shows that the replacement worked
    // on a copy of the text.
    speak()->clearAllChangeEvent();
    ASSERT_TRUE(speak()->sayCfg(mascot_.get(), "say/greet/", nullptr, nullptr, -1, "", true, false, 0));
    EXPECT_EQ(playedKeys().back(), "say/hello.mp3");
}

TEST_F(SpeakCollectionTest, HeaderFieldsReadAsTheFormatSays) {
    struct Case {
        const char* text;
        const char* anim;
        const char* sound;
        bool bubble;
        int nameMode;
    };
    // Only "0", "false" or a missing field turns the bubble off here; "yes" turns it on. "null"
    // empties the sound but stays as the animation name. Text after a bar is not part of the
    // header: read as the bubble field, "extra" would have turned it on.
    const Case cases[] = {
        {"PELN_say01,a.mp3,1,1", "PELN_say01", "a.mp3", true, 1},
        {"PELN_say01,a.mp3,0", "PELN_say01", "a.mp3", false, 0},
        {"PELN_say01,a.mp3,false,2", "PELN_say01", "a.mp3", false, 2},
        {"PELN_say01,a.mp3,yes", "PELN_say01", "a.mp3", true, 0},
        {"null,null,1", "null", "", true, 0},
        {"PELN_say01", "PELN_say01", "", false, 0},
        {"|x", "x", "", false, 0}, // empty pieces are dropped
        {" PELN_good , b.mp3 |extra", "PELN_good", "b.mp3", false, 0},
    };
    for (const Case& c : cases) {
        SpeakActionText action;
        ASSERT_TRUE(Speak::parseActionText(c.text, action)) << c.text;
        EXPECT_EQ(action.animName, c.anim) << c.text;
        EXPECT_EQ(action.soundName, c.sound) << c.text;
        EXPECT_EQ(action.bubble, c.bubble) << c.text;
        EXPECT_EQ(action.nameMode, c.nameMode) << c.text;
    }
    SpeakActionText none;
    EXPECT_FALSE(Speak::parseActionText("\r\n\n", none));
}

} // namespace
