#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

/// A decoded sound: interleaved signed 16-bit PCM at the file's own rate and channel count.
struct DecodedAudio {
    int sampleRate = 0;
    int channels = 0;
    size_t frames = 0;            ///< samples per channel
    std::vector<int16_t> samples; ///< frames * channels values; empty when decoded for the length only

    /// Seconds.
    double duration() const { return sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0.0; }
};

/// Decodes WAV (PCM 8, 16, 24 and 32 bit, 32-bit float) and MP3 (libmpg123, gapless, so the length is the
/// encoded signal's, without the encoder's padding). The format is recognised from the bytes, not the name.
/// Any thread: decoders share no state.
class AudioDecoder {
public:
    /// Reads the file through the engine's file lookup. Nothing (with one "[audio]" line naming the file) when it
    /// is missing, not a file (a folder), empty, of an unknown format or malformed; a read error is told by the
    /// file layer's "[files]" line. With `keepSamples` false only the length is kept, which
    /// is all a silent sink needs.
    static std::optional<DecodedAudio> decodeFile(const std::string& path, bool keepSamples = true);
    /// The same from bytes in memory; `origin` names them in log lines.
    static std::optional<DecodedAudio> decodeData(const uint8_t* data, size_t size, const std::string& origin,
                                                  bool keepSamples = true);

private:
    static std::optional<DecodedAudio> decodeWav(const uint8_t* data, size_t size, const std::string& origin,
                                                 bool keepSamples);
    static std::optional<DecodedAudio> decodeMp3(const uint8_t* data, size_t size, const std::string& origin,
                                                 bool keepSamples);
};

} // namespace engine
