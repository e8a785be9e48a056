/*
 * Runs the audio decoder over two recorded fixtures, over WAV bytes assembled in memory, and over
 * damaged or absent input. Readable input is checked for rate, channel count, length and sample
 * values, while input with nothing to decode must give an empty optional. Damaged fixtures may go
 * either way, but a result that does come back has to be consistent in itself. The tests call the
 * static decoder directly, by path or by buffer, and hand no state to one another.
 */
#include "engine/audio/AudioDecoder.h"
#include "engine/files/FileUtils.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// PELORIN_SOURCE_DIR has to be defined by the build as a string; the fixtures are read from the
// source tree below it.
std::string fixture(const std::string& name) {
    return std::string(PELORIN_SOURCE_DIR) + "/tests/data/audio/" + name;
}

struct DurationCase {
    const char* file;
    int rate;
    int channels;
    double seconds;
};

TEST(AudioDecoder, FixturesDecodeToTheirRealLength) {
    const DurationCase cases[] = {
        {"tone_500ms_16k_mono.wav", 16000, 1, 0.5},
        {"tone_1200ms_44k_stereo.mp3", 44100, 2, 1.2},
    };
    for (const DurationCase& c : cases) {
        SCOPED_TRACE(c.file);
        for (bool keep : {true, false}) {
            std::optional<engine::DecodedAudio> audio = engine::AudioDecoder::decodeFile(fixture(c.file), keep);
            ASSERT_TRUE(audio.has_value());
            EXPECT_EQ(audio->sampleRate, c.rate);
            EXPECT_EQ(audio->channels, c.channels);
            // At 44100 Hz the tolerance is about 132 frames, well under one MP3 frame of 1152, so
            // a whole frame of encoder padding left in the result would fail here.
            EXPECT_NEAR(audio->duration(), c.seconds, 0.003);
            // Without keep the samples are dropped, yet the frame count stays, which is why the
            // duration check above holds in both rounds.
            EXPECT_EQ(audio->samples.size(), keep ? audio->frames * static_cast<size_t>(c.channels) : 0u);
        }
    }
}

TEST(AudioDecoder, WavSampleFormatsConvertToSigned16) {
    // One mono frame per format: 8-bit unsigned, 24-bit and 32-bit float, each at about half scale.
    struct Case {
        int tag;
        int bits;
        std::vector<uint8_t> sample;
        int16_t expected;
    };
    // Worked values: 0xC0 is 192, less the unsigned midpoint 128 gives 64, times 256 is 0x4000.
    // The 24-bit bytes read 0x400000, whose upper 16 bits are 0x4000. The float bytes are 0.5, and
    // 0.5 × 32767 cut to a whole number is 16383.
    const Case cases[] = {
        {1, 8, {0xC0}, 0x4000},
        {1, 24, {0x00, 0x00, 0x40}, 0x4000},
        {3, 32, {0x00, 0x00, 0x00, 0x3F}, 16383},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        // Appends the low n bytes of v, lowest first, as WAV fields are stored: 8000 in four bytes
        // becomes 40 1F 00 00.
        auto le = [](std::vector<uint8_t>& out, uint32_t v, int n) {
            for (int i = 0; i < n; ++i) {
                out.push_back(static_cast<uint8_t>(v >> (8 * i)));
            }
        };
        std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
        int block = c.bits / 8;
        // The format chunk is 16 bytes in a fixed order: tag, channels, rate, bytes per second,
        // bytes per frame, bits. For 24-bit mono that means 3 bytes per frame and 24000 per
        // second.
        le(wav, 16, 4);
        le(wav, static_cast<uint32_t>(c.tag), 2);
        le(wav, 1, 2);
        le(wav, 8000, 4);
        le(wav, static_cast<uint32_t>(8000 * block), 4);
        le(wav, static_cast<uint32_t>(block), 2);
        le(wav, static_cast<uint32_t>(c.bits), 2);
        wav.insert(wav.end(), {'d', 'a', 't', 'a'});
        le(wav, static_cast<uint32_t>(c.sample.size()), 4);
        wav.insert(wav.end(), c.sample.begin(), c.sample.end());
        std::optional<engine::DecodedAudio> audio = engine::AudioDecoder::decodeData(wav.data(), wav.size(), "mem");
        ASSERT_TRUE(audio.has_value());
        ASSERT_EQ(audio->frames, 1u);
        EXPECT_EQ(audio->samples[0], c.expected);
    }
}

TEST(AudioDecoder, MalformedInputGivesNothing) {
    const std::vector<std::vector<uint8_t>> inputs = {
        {},
        {'h', 'e', 'l', 'l', 'o'},
        {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'},                                       // no chunks
        {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 2, 0, 0, 0, 1, 2}, // no format
        {0xFF, 0xFB, 0x00, 0x00, 0x00, 0x00}, // a frame header only
        {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0}, // an empty tag only
    };
    // The first input passes size 0 with a data pointer that may be null.
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(engine::AudioDecoder::decodeData(inputs[i].data(), inputs[i].size(), "mem").has_value());
    }
    EXPECT_FALSE(engine::AudioDecoder::decodeFile(fixture("missing.mp3")).has_value());
}

TEST(AudioDecoder, MissingFolderOrEmptyFileGivesNothingAndOneLineNamingIt) {
    testing_support::TempDir dir{"audio"};
    std::filesystem::create_directories(dir.path() / "folder.mp3");
    std::ofstream(dir.path() / "empty.wav").flush();
    for (const char* name : {"missing.mp3", "folder.mp3", "empty.wav"}) {
        const std::string path = (dir.path() / name).string();
        // A new capture for each name keeps the line count to this one decode.
        testing_support::LogCapture log;
        EXPECT_FALSE(engine::AudioDecoder::decodeFile(path).has_value()) << name;
        ASSERT_EQ(log.lines().size(), 1u) << log.text();
        EXPECT_TRUE(log.contains("[audio]")) << log.text();
        EXPECT_TRUE(log.contains(path)) << log.text();
    }
}

TEST(AudioDecoder, TruncatedAndCorruptedFixturesNeverReadOutOfBounds) {
    for (const char* name : {"tone_500ms_16k_mono.wav", "tone_1200ms_44k_stereo.mp3"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = engine::FileUtils::getInstance()->getDataFromFile(fixture(name));
        ASSERT_FALSE(bytes.empty());
        // The step grows with the size (0, 1, 2, 3, 5, 7, 10, 14), so cuts are dense in the
        // headers and sparse in the long sample data.
        for (size_t size = 0; size < bytes.size(); size += 1 + size / 3) {
            std::optional<engine::DecodedAudio> audio =
                engine::AudioDecoder::decodeData(bytes.data(), size, "prefix", true);
            if (audio) {
                EXPECT_EQ(audio->samples.size(), audio->frames * static_cast<size_t>(audio->channels));
            }
        }
        // The fixed seed makes each run damage the same bytes. Damage adds up, as the copy is not
        // restored between rounds: the last decode sees up to 40 changed bytes.
        uint32_t seed = 12345;
        std::vector<uint8_t> corrupted = bytes;
        for (int round = 0; round < 40; ++round) {
            seed = seed * 1103515245u + 12345u;
            corrupted[(seed >> 8) % corrupted.size()] = static_cast<uint8_t>(seed >> 24);
            std::optional<engine::DecodedAudio> audio =
                engine::AudioDecoder::decodeData(corrupted.data(), corrupted.size(), "corrupted", true);
            if (audio) {
                EXPECT_EQ(audio->samples.size(), audio->frames * static_cast<size_t>(audio->channels));
            }
        }
    }
}

} // namespace
