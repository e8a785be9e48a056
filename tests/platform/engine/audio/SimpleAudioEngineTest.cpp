/*
 * Plays sounds through the engine singleton, mostly without a device, so that a headless director
 * acts as the clock and advance() moves every playing sound forward. One test pulls samples itself
 * through mix(), and another opens SDL's dummy driver. The singleton isn't tied to one director or
 * one test, so end() has to close each test, either in TearDown or as a last step, or sounds and
 * volumes would carry over into the next.
 */
#include "engine/audio/SimpleAudioEngine.h"

#include "support/HeadlessDirector.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kWav = std::string(PELORIN_SOURCE_DIR) + "/tests/data/audio/tone_500ms_16k_mono.wav";    // 0.5 s
const std::string kMp3 = std::string(PELORIN_SOURCE_DIR) + "/tests/data/audio/tone_1200ms_44k_stereo.mp3"; // 1.2 s

class SimpleAudioEngineTest : public ::testing::Test {
protected:
    // TearDown runs before the members are destroyed, so the engine ends while director_ still
    // exists.
    void TearDown() override { engine::SimpleAudioEngine::end(); }

    engine::SimpleAudioEngine* audio() { return engine::SimpleAudioEngine::getInstance(); }

    testing_support::HeadlessDirector director_;
};

TEST_F(SimpleAudioEngineTest, SilentSinkIsTheDefault) {
    EXPECT_FALSE(audio()->hasDevice());
    EXPECT_NEAR(*audio()->getDuration(kMp3), 1.2, 0.003);
    EXPECT_FALSE(audio()->getDuration("missing.wav").has_value());
}

TEST_F(SimpleAudioEngineTest, EffectEndsWhenItsDurationHasPassedAndFreesItsId) {
    // Pitch divides the playing time. The 0.5 s tone lasts 0.5 s at pitch 1 and 0.25 s at pitch 2,
    // so each case looks 0.02 s before the end and, after another 0.04 s, 0.02 s past it.
    struct Case {
        float pitch;
        float lastPlayingSecond;
    };
    for (Case c : {Case{1.0f, 0.48f}, Case{2.0f, 0.23f}}) {
        SCOPED_TRACE(c.pitch);
        unsigned id = audio()->playEffect(kWav, false, c.pitch);
        ASSERT_NE(id, 0u);
        director_.advance(c.lastPlayingSecond);
        EXPECT_TRUE(audio()->isEffectPlaying(id));
        director_.advance(0.04f);
        EXPECT_FALSE(audio()->isEffectPlaying(id));
        EXPECT_EQ(audio()->getPlayingEffectCount(), 0u);
    }
}

TEST_F(SimpleAudioEngineTest, LoopingEffectContinuesUntilStopped) {
    unsigned once = audio()->playEffect(kWav);
    unsigned looping = audio()->playEffect(kWav, true, 1.0f, -0.5f, 0.8f);
    EXPECT_NE(once, looping);
    // Two seconds are four lengths of the tone, so only the looping effect can still be there.
    director_.advance(2.0f);
    EXPECT_FALSE(audio()->isEffectPlaying(once));
    EXPECT_TRUE(audio()->isEffectPlaying(looping));
    audio()->stopEffect(looping);
    EXPECT_FALSE(audio()->isEffectPlaying(looping));
}

TEST_F(SimpleAudioEngineTest, PausedSoundsAndAPausedDirectorKeepTheirPosition) {
    unsigned id = audio()->playEffect(kWav);
    audio()->pauseAllEffects();
    // Both pauses last 1 s, twice the length of the tone. If either let the position move, the
    // effect would be gone at the check that follows.
    director_.advance(1.0f);
    // A paused effect still counts as playing, because its id stays in use.
    EXPECT_TRUE(audio()->isEffectPlaying(id));
    audio()->resumeAllEffects();
    director_.director()->pause();
    director_.advance(1.0f);
    EXPECT_TRUE(audio()->isEffectPlaying(id));
    director_.director()->resume();
    // No playing time has passed before this, so the effect needs its full 0.5 s from here.
    director_.advance(0.52f);
    EXPECT_FALSE(audio()->isEffectPlaying(id));
}

TEST_F(SimpleAudioEngineTest, BackgroundMusicEndsOrLoopsByItsFlag) {
    audio()->playBackgroundMusic(kMp3, false);
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
    EXPECT_EQ(audio()->getBackgroundMusicPath(), kMp3);
    director_.advance(1.18f);
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
    director_.advance(0.04f);
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    // Music that has run out clears its path, which is how a caller tells it from paused music.
    EXPECT_EQ(audio()->getBackgroundMusicPath(), "");

    audio()->playBackgroundMusic(kMp3, true);
    director_.advance(1.5f);
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
    // After 1.5 s the 1.2 s track has wrapped once and stands at 0.3 s.
    EXPECT_NEAR(audio()->getBackgroundMusicPosition(), 0.3, 0.02);
    audio()->pauseBackgroundMusic();
    // Unlike a paused effect, paused music reports that it isn't playing, but it keeps its path so
    // that it can be resumed.
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    EXPECT_EQ(audio()->getBackgroundMusicPath(), kMp3);
    audio()->resumeBackgroundMusic();
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
    audio()->stopBackgroundMusic(true);
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
}

TEST_F(SimpleAudioEngineTest, UndecodableSoundsPlayNothing) {
    EXPECT_EQ(audio()->playEffect("missing.wav"), 0u);
    // Music is started first to show that a failed request still stops the current track instead
    // of leaving it running.
    audio()->playBackgroundMusic(kMp3, true);
    audio()->playBackgroundMusic("missing.mp3", true);
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
}

TEST_F(SimpleAudioEngineTest, VolumesAreClamped) {
    // Volumes range from 0 to 1 and the getters return the clamped value, so 1.5 reads back as 1
    // and -1 as 0.
    audio()->setBackgroundMusicVolume(1.5f);
    audio()->setEffectsVolume(-1.0f);
    EXPECT_EQ(audio()->getBackgroundMusicVolume(), 1.0f);
    EXPECT_EQ(audio()->getEffectsVolume(), 0.0f);
}

// Uses no fixture because it needs two directors one after the other. The first is destroyed while
// a looping effect is playing, and that effect has to survive the change.
TEST(SimpleAudioEngineClock, FollowsANewDirector) {
    unsigned id = 0;
    {
        testing_support::HeadlessDirector first;
        id = engine::SimpleAudioEngine::getInstance()->playEffect(kWav, true);
        first.advance(0.1f);
    }
    testing_support::HeadlessDirector second;
    unsigned next = engine::SimpleAudioEngine::getInstance()->playEffect(kWav);
    // The second sound can reach its end at 0.5 s only if the engine now takes its time from this
    // director.
    second.advance(0.6f);
    EXPECT_TRUE(engine::SimpleAudioEngine::getInstance()->isEffectPlaying(id));
    EXPECT_FALSE(engine::SimpleAudioEngine::getInstance()->isEffectPlaying(next));
    engine::SimpleAudioEngine::end();
}

} // namespace

namespace {

TEST(SimpleAudioEngineMix, PannedEffectIsMixedAtItsGainAndEndsWithItsSamples) {
    testing_support::HeadlessDirector director;
    engine::SimpleAudioEngine* audio = engine::SimpleAudioEngine::getInstance();
    std::optional<engine::DecodedAudio> source = engine::AudioDecoder::decodeFile(kWav);
    ASSERT_TRUE(source.has_value());

    unsigned id = audio->playEffect(kWav, false, 1.0f, -1.0f, 0.5f);
    std::vector<float> out(2 * 1000, 0.0f);
    // The output rate equals the source rate, so output frame i is source sample i without
    // resampling. Frames are interleaved, left at 2 * i and right at 2 * i + 1.
    audio->mix(out.data(), 1000, 2, source->sampleRate);
    for (size_t i = 0; i < 1000; i += 97) {
        SCOPED_TRACE(i);
        // Pan -1 puts the whole signal on the left at gain 0.5. A sample of 16384 becomes 16384 *
        // 0.5 / 32768 = 0.25.
        EXPECT_NEAR(out[2 * i], source->samples[i] * 0.5f / 32768.0f, 1e-6f);
        EXPECT_EQ(out[2 * i + 1], 0.0f);
    }
    std::vector<float> rest(2 * (source->frames - 1000), 0.0f);
    audio->mix(rest.data(), static_cast<int>(source->frames - 1000), 2, source->sampleRate);
    // No time passes in this step, so the effect can have ended only because mix() used up its
    // samples.
    director.step(0.0f);
    EXPECT_FALSE(audio->isEffectPlaying(id));
    engine::SimpleAudioEngine::end();
}

} // namespace

namespace {

// SDL's dummy driver pulls like a device without sound hardware; the test only checks that playing through it
// and closing it mid-sound are clean (the pulls themselves follow real time, so nothing here waits for them).
TEST(SimpleAudioEngineDevice, OpensAndClosesWhilePlaying) {
    // SDL reads this variable when its audio starts, so it has to be set before openDevice(). It
    // is cleared at the end to keep later tests in the process unaffected.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing_support::HeadlessDirector director;
    engine::SimpleAudioEngine* audio = engine::SimpleAudioEngine::getInstance();
    ASSERT_TRUE(audio->openDevice());
    EXPECT_TRUE(audio->hasDevice());
    unsigned id = audio->playEffect(kWav, true);
    audio->playBackgroundMusic(kMp3, true);
    director.advance(0.1f);
    EXPECT_TRUE(audio->isEffectPlaying(id));
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    engine::SimpleAudioEngine::end();
    unsetenv("SDL_AUDIODRIVER");
}

} // namespace
