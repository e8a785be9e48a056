// Decodes arbitrary bytes as PNG and as JPEG: a malformed picture must give an empty image, never a crash, a leak
// or a read outside the input.
#include "engine/base/Log.h"
#include "engine/render/Image.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void decode(const uint8_t* data, size_t size) {
    engine::Image image;
    if (image.initWithImageData(data, size, "fuzz")) {
        // A decoded image must be complete.
        if (image.getData().size() != static_cast<size_t>(image.getWidth()) * image.getHeight() * 4) {
            __builtin_trap();
        }
    }
}

// Puts a format's signature in front when the input lacks it, so every input reaches both decoders.
void decodeAs(const uint8_t* signature, size_t signatureSize, const uint8_t* data, size_t size) {
    if (size >= signatureSize && std::memcmp(data, signature, signatureSize) == 0) {
        decode(data, size);
        return;
    }
    std::vector<uint8_t> bytes(signature, signature + signatureSize);
    bytes.insert(bytes.end(), data, data + size);
    decode(bytes.data(), bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::setLogSink([](engine::LogLevel, const std::string&) {});
        return true;
    }();
    (void)quiet;
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    static const uint8_t jpeg[3] = {0xff, 0xd8, 0xff};
    decodeAs(png, sizeof(png), data, size);
    decodeAs(jpeg, sizeof(jpeg), data, size);
    return 0;
}
