/*
 * Turns the bytes of a sound file into interleaved signed 16-bit samples with their rate, channel
 * count and frame count. decodeFile finds and reads the file, then hands the bytes to decodeData,
 * which picks the WAV or MP3 path from the leading bytes. WAV chunks are walked here directly,
 * while MP3 data goes through an mpg123 handle that lives for one call. Without keepSamples, a WAV
 * length follows from the chunk sizes alone, but an MP3 is still decoded to the end to count its
 * samples.
 */
#include "engine/audio/AudioDecoder.h"

#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace engine {
namespace {

// Works from the last byte down, so the result doesn't depend on the host's byte order or on
// alignment: 44 AC gives 0xAC44, which is 44100. The caller must have checked that the bytes
// exist; at most 4 fit the result.
uint32_t readLe(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | p[i];
    }
    return value;
}

// The size test comes first so that the comparison at offset 8 stays inside the buffer. Bytes 4 to
// 7 hold the RIFF size and are not checked.
bool isWav(const uint8_t* data, size_t size) {
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0;
}

// An ID3 tag or a frame sync at the start: random bytes must not be taken for a stream mpg123 would resync into.
bool isMp3(const uint8_t* data, size_t size) {
    return (size >= 3 && std::memcmp(data, "ID3", 3) == 0) ||
           (size >= 2 && data[0] == 0xFF && (data[1] & 0xE0) == 0xE0);
}

// Integer samples wider than 16 bits keep their top two bytes, which come last in little-endian
// order. The default case means 32 bits, as decodeWav lets no other width through.
int16_t wavSampleToS16(const uint8_t* p, int bits, bool isFloat) {
    if (isFloat) {
        uint32_t raw = readLe(p, 4);
        float f;
        std::memcpy(&f, &raw, sizeof f);
        // NaN is the only value unequal to itself. It would pass through the clamp, and converting
        // it to an integer is undefined.
        if (!(f == f)) {
            return 0; // NaN
        }
        return static_cast<int16_t>(std::clamp(f, -1.0f, 1.0f) * 32767.0f);
    }
    switch (bits) {
    case 8:
        // 8-bit WAV is unsigned with silence at 128, so 0 becomes -32768 and 255 becomes 32512.
        return static_cast<int16_t>((static_cast<int>(p[0]) - 128) << 8);
    case 16:
        return static_cast<int16_t>(readLe(p, 2));
    case 24:
        return static_cast<int16_t>(readLe(p + 1, 2));
    default:
        return static_cast<int16_t>(readLe(p + 2, 2));
    }
}

// Lets every return in decodeMp3 release the handle, closing the stream before the handle is
// freed.
struct Mpg123Deleter {
    void operator()(mpg123_handle* handle) const {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};

} // namespace

std::optional<DecodedAudio> AudioDecoder::decodeFile(const std::string& path, bool keepSamples) {
    FileUtils* files = FileUtils::getInstance();
    std::string fullPath = files->fullPathForFilename(path);
    if (fullPath.empty()) {
        logWarning("[audio] cannot find sound %s", path.c_str());
        return std::nullopt;
    }
    if (!files->isFileExist(fullPath)) {
        logWarning("[audio] sound %s is not a file (a folder?)", fullPath.c_str());
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    if (!files->readWholeFile(fullPath, bytes)) {
        return std::nullopt; // the file layer's line names the file and the error
    }
    if (bytes.empty()) {
        logWarning("[audio] sound %s is empty", fullPath.c_str());
        return std::nullopt;
    }
    return decodeData(bytes.data(), bytes.size(), path, keepSamples);
}

std::optional<DecodedAudio> AudioDecoder::decodeData(const uint8_t* data, size_t size, const std::string& origin,
                                                     bool keepSamples) {
    if (isWav(data, size)) {
        return decodeWav(data, size, origin, keepSamples);
    }
    if (isMp3(data, size)) {
        return decodeMp3(data, size, origin, keepSamples);
    }
    logWarning("[audio] %s is neither WAV nor MP3", origin.c_str());
    return std::nullopt;
}

std::optional<DecodedAudio> AudioDecoder::decodeWav(const uint8_t* data, size_t size, const std::string& origin,
                                                    bool keepSamples) {
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0, blockAlign = 0;
    bool haveFormat = false;
    size_t pos = 12;
    while (pos + 8 <= size) {
        const uint8_t* chunk = data + pos;
        size_t chunkSize = readLe(chunk + 4, 4);
        // The loop condition guarantees the 8 header bytes, so this subtraction cannot wrap. A
        // chunk claiming more than the file holds is cut to what is there.
        size_t available = std::min(chunkSize, size - pos - 8);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
            format = static_cast<int>(readLe(chunk + 8, 2));
            channels = static_cast<int>(readLe(chunk + 10, 2));
            rate = readLe(chunk + 12, 4);
            blockAlign = readLe(chunk + 20, 2);
            bits = static_cast<int>(readLe(chunk + 22, 2));
            // 0xFFFE marks the extensible layout, whose real format tag sits 24 bytes into the
            // chunk body, hence the need for 26 bytes.
            if (format == 0xFFFE && available >= 26) {
                format = static_cast<int>(readLe(chunk + 32, 2)); // the sub-format GUID starts with the format tag
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            bool isFloat = format == 3;
            bool supported =
                (format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) || (isFloat && bits == 32);
            // A data chunk ahead of the format chunk is refused here too. The blockAlign test (2
            // channels of 16 bits need 4) rules out a zero divisor below and keeps the sample loop
            // within the available bytes.
            if (!haveFormat || !supported || channels < 1 || channels > 8 || rate == 0 || rate > 384000 ||
                blockAlign != static_cast<uint32_t>(channels * bits / 8)) {
                logWarning("[audio] %s: unsupported or missing WAV format (tag %d, %d channels, %d bits)",
                           origin.c_str(), format, channels, bits);
                return std::nullopt;
            }
            if (available < chunkSize) {
                logWarning("[audio] %s: WAV data truncated, playing the %zu bytes present", origin.c_str(), available);
            }
            DecodedAudio audio;
            audio.sampleRate = static_cast<int>(rate);
            audio.channels = channels;
            // Rounds down, dropping a partial last frame: 10 bytes at 4 per frame give 2 frames.
            audio.frames = available / blockAlign;
            if (keepSamples) {
                size_t count = audio.frames * static_cast<size_t>(channels);
                audio.samples.resize(count);
                const uint8_t* in = chunk + 8;
                for (size_t i = 0; i < count; ++i) {
                    audio.samples[i] = wavSampleToS16(in + i * static_cast<size_t>(bits / 8), bits, isFloat);
                }
            }
            return audio;
        }
        // RIFF chunks are padded to an even length, so a 5-byte body moves on by 8 + 5 + 1 = 14.
        pos += 8 + chunkSize + (chunkSize & 1);
    }
    logWarning("[audio] %s: WAV file without a data chunk", origin.c_str());
    return std::nullopt;
}

std::optional<DecodedAudio> AudioDecoder::decodeMp3(const uint8_t* data, size_t size, const std::string& origin,
                                                    bool keepSamples) {
    int error = MPG123_OK;
    std::unique_ptr<mpg123_handle, Mpg123Deleter> handle(mpg123_new(nullptr, &error));
    if (!handle) {
        logWarning("[audio] %s: cannot create an MP3 decoder (%s)", origin.c_str(), mpg123_plain_strerror(error));
        return std::nullopt;
    }
    mpg123_handle* mh = handle.get();
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    // Clears the accepted output formats, then the loop allows only signed 16-bit at each
    // supported rate, which is what the int16_t buffer relies on.
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    // The whole stream is fed at once, so MPG123_NEED_MORE in the loop below means the end of the
    // data.
    if (mpg123_open_feed(mh) != MPG123_OK || mpg123_feed(mh, data, size) != MPG123_OK) {
        logWarning("[audio] %s: MP3 decoder refused the data (%s)", origin.c_str(), mpg123_strerror(mh));
        return std::nullopt;
    }

    DecodedAudio audio;
    std::vector<int16_t> buffer(16384);
    size_t totalSamples = 0;
    for (;;) {
        size_t done = 0;
        int result = mpg123_read(mh, buffer.data(), buffer.size() * sizeof(int16_t), &done);
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(mh, &rate, &channels, &encoding);
            // Breaks before this read is counted, since one DecodedAudio can hold only one rate
            // and channel count.
            if (audio.channels != 0 && (audio.sampleRate != rate || audio.channels != channels)) {
                logWarning("[audio] %s: MP3 format changes mid-stream; keeping the first part", origin.c_str());
                break;
            }
            audio.sampleRate = static_cast<int>(rate);
            audio.channels = channels;
        }
        // The byte count is taken before the result is examined, so samples delivered along with a
        // final status are kept.
        size_t count = done / sizeof(int16_t);
        totalSamples += count;
        if (keepSamples) {
            audio.samples.insert(audio.samples.end(), buffer.begin(), buffer.begin() + static_cast<long>(count));
        }
        if (result == MPG123_NEED_MORE || result == MPG123_DONE) {
            break;
        }
        // An error midway keeps what was decoded so far; the call fails only if that is nothing.
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
            logWarning("[audio] %s: MP3 decoding stopped (%s)", origin.c_str(), mpg123_strerror(mh));
            break;
        }
    }
    if (audio.channels <= 0 || totalSamples == 0) {
        logWarning("[audio] %s: no MP3 audio frames", origin.c_str());
        return std::nullopt;
    }
    audio.frames = totalSamples / static_cast<size_t>(audio.channels);
    if (keepSamples) {
        // Trims any incomplete last frame so that the vector holds exactly frames * channels
        // values.
        audio.samples.resize(audio.frames * static_cast<size_t>(audio.channels));
    }
    return audio;
}

} // namespace engine
