/*
 * Lets a speech test drive time, sound ends and character movements by hand, starting from clean
 * shared state. SetUp points the file lookup at a temporary folder and drops the stored settings,
 * armature data and Speak configuration, and TearDown clears them again once sound has stopped. A
 * test writes its package files, hands a ScriptedCharacter and a Receiver to the code it
 * exercises, then steps frames or ends movements, and reads the character's log, the host's played
 * keys or the sounds still waiting.
 */
#pragma once

// Shared set-up of the speech tests: a package folder the tests write sayings into, the audio adapter talking to a
// recording host (sound ends are reported by the test through playSoundFinish), a fresh director whose frames the
// tests step, and a scripted character that records what it is asked to play and ends movements on request.

#include "characters/TouchArmature.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/files/UserDefault.h"
#include "host/RecordingHost.h"
#include "resources/ArmatureDataDeal.h"
#include "scenes/AndroidAudioAdapter.h"
#include "scenes/SoundUtil.h"
#include "scenes/Speak.h"
#include "support/HeadlessDirector.h"
#include "support/LogCapture.h"
#include "support/NeutralCharacter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace speech_test {

/// A character whose plays are recorded; `endMovement` and `endLoop` call the selectors of the last play as an
/// implementation does when a movement ends or loops.
class ScriptedCharacter : public testing_support::NeutralCharacter {
public:
    static ScriptedCharacter* create(int movements = 24) {
        auto* character = new ScriptedCharacter();
        character->movements = movements;
        character->init();
        character->autorelease();
        return character;
    }

    std::vector<std::string> log;
    int movements = 24;

    // The stored selectors are not cleared by firing, so a test can end or loop the same play more
    // than once until another play or removeCallBack replaces them.
    void endMovement() { fire(playEndSel); }
    void endLoop() { fire(loopEndSel); }
    bool hasPlayCallbacks() const { return playTarget && (playEndSel || loopEndSel); }
    // Searches from the newest entry back, so a later "change" or "removeCallBack" is passed over;
    // the result is empty when nothing was played.
    std::string lastPlay() const {
        for (auto it = log.rbegin(); it != log.rend(); ++it) {
            if (it->compare(0, 5, "play ") == 0) {
                return *it;
            }
        }
        return "";
    }

    bool changeArmature(const char* name, int index) override {
        log.push_back("change " + std::string(name) + " " + std::to_string(index));
        if (nameNow == name) {
            return false;
        }
        nameNow = name;
        return true;
    }
    // Unlike the index form above, this one reports a change even when the name stays the same.
    bool changeArmature(const char* name, const char* movement) override {
        log.push_back("change " + std::string(name) + " " + movement);
        nameNow = name;
        return true;
    }
    // The shorter overloads all end here, so a play without callbacks also wipes those of the play
    // before. Index 3, loop 1, sound "hi" and an end selector are logged as "play 3 1 hi +end".
    void playByIndex(int index, int loop, const char* sound, engine::Ref* target, engine::SEL_CallFuncO endSel,
                     engine::SEL_CallFuncO loopSel) override {
        playTarget = target;
        playEndSel = endSel;
        loopEndSel = loopSel;
        nowIndexInt = index;
        std::string entry = "play " + std::to_string(index) + " " + std::to_string(loop);
        if (sound && *sound) {
            entry += std::string(" ") + sound;
        }
        if (endSel) {
            entry += " +end";
        }
        if (loopSel) {
            entry += " +loop";
        }
        log.push_back(entry);
    }
    void playByIndex(int index, int loop) override { playByIndex(index, loop, nullptr, nullptr, nullptr, nullptr); }
    void playByIndex(int index, int loop, engine::Ref* target, engine::SEL_CallFuncO endSel,
                     engine::SEL_CallFuncO loopSel) override {
        playByIndex(index, loop, nullptr, target, endSel, loopSel);
    }
    void playByIndex(int index, int loop, const char* sound) override {
        playByIndex(index, loop, sound, nullptr, nullptr, nullptr);
    }
    void removeCallBack() override {
        playTarget.reset();
        playEndSel = nullptr;
        loopEndSel = nullptr;
        log.push_back("removeCallBack");
    }
    int getMovementCount() override { return movements; }

private:
    void fire(engine::SEL_CallFuncO selector) {
        // The local reference keeps the receiver alive through the call, because the selector may
        // start another play or call removeCallBack and so drop the one held in playTarget.
        engine::RefPtr<engine::Ref> receiver = playTarget;
        if (receiver && selector) {
            (receiver.get()->*selector)(this);
        }
    }
};

/// Counts the completion callbacks it receives.
class Receiver : public engine::Ref {
public:
    static engine::RefPtr<Receiver> make() {
        // A new object starts with one reference and the RefPtr adds its own; the release below
        // gives back the first, leaving the RefPtr as sole owner.
        engine::RefPtr<Receiver> receiver(new Receiver());
        receiver->release();
        return receiver;
    }
    void onEnd() {
        ++ends;
        // Runs inside the callback, after the count is raised, so a test can re-enter the calling
        // code at its most delicate moment.
        if (whileCalled) {
            whileCalled();
        }
    }
    void onEndWith(engine::Ref* sender) {
        ++ends;
        senders.push_back(sender);
    }
    int ends = 0;
    std::vector<engine::Ref*> senders;
    std::function<void()> whileCalled;
};

inline const engine::SEL_CallFunc kOnEnd = static_cast<engine::SEL_CallFunc>(&Receiver::onEnd);
inline const engine::SEL_CallFuncO kOnEndWith = static_cast<engine::SEL_CallFuncO>(&Receiver::onEndWith);

class SpeechTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FileUtils::destroyInstance();
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(dir_.slashed());
        engine::FileUtils::getInstance()->setWritablePath(dir_.slashed() + "writable/");
        engine::UserDefault::destroyInstance();
        ArmatureDataDeal::destroyShareDataDeal();
        Speak::clearCfg();
    }

    void TearDown() override {
        // SoundUtil's instance is not destroyed here, so it is stopped and its tips are cleared by
        // hand. The zero-length frame then drains released objects before the data they may use
        // goes away.
        SoundUtil::getInstance()->stop();
        SoundUtil::getInstance()->curListenTips.clear();
        Speak::clearCfg();
        director_.step(0.0f);
        ArmatureDataDeal::destroyShareDataDeal();
        engine::UserDefault::destroyInstance();
        engine::FileUtils::destroyInstance();
    }

    /// Writes `text` to the package file `rel` (creating folders).
    void write(const std::string& rel, const std::string& text) const {
        const std::filesystem::path path = dir_.path() / rel;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    /// The keys of the host's playSound calls so far.
    std::vector<std::string> playedKeys() const {
        std::vector<std::string> keys;
        for (const host::Call& call : host_.callsTo("playSound")) {
            // The key is the second argument; a shorter call yields an empty string, so positions
            // in the result still match the order of calls.
            keys.push_back(call.args.size() > 1 ? call.args[1].asString() : std::string());
        }
        return keys;
    }

    /// Frames of 1/60 s.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            director_.step(1.0f / 60.0f);
        }
    }

    /// Registrations the adapter still holds.
    static int waitingSounds() {
        int count = 0;
        for (const SoundCallbackEntry& entry : static_cast<AndroidAudioAdapter*>(SoundUtil::getInstance())->entries()) {
            // An entry with an empty key is a free slot and is not counted.
            count += entry.key.empty() ? 0 : 1;
        }
        return count;
    }

    // Declaration order matters: bridge_ refers to host_, so it is built after it and destroyed
    // before it, and director_ outlives them both.
    testing_support::HeadlessDirector director_;
    host::RecordingHost host_;
    host::ScopedBridge bridge_{host_};
    testing_support::TempDir dir_{"speech"};
};

} // namespace speech_test
