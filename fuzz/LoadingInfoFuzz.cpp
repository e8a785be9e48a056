// The welcome campaign reader over arbitrary bytes: a campaign or none, never a crash.
#include "scenes/KWLoadingModuleData.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int64_t now : {int64_t(0), int64_t(1797955200), INT64_MAX, INT64_MIN}) {
        if (auto campaign = parseLoadingInfo(text, now)) {
            (void)(campaign->begin <= now && now <= campaign->end);
        }
    }
    return 0;
}
