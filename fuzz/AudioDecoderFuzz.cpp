// Any bytes must decode to a sound or to nothing with a log line; the sanitizers catch the rest.
#include "engine/audio/AudioDecoder.h"
#include "engine/base/Log.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        engine::setLogSink([](engine::LogLevel, const std::string&) {});
        return true;
    }();
    (void)quiet;
    auto decoded = engine::AudioDecoder::decodeData(data, size, "fuzz");
    if (decoded) {
        (void)decoded->duration();
    }
    return 0;
}
