// Any bytes must give a value or null with a log line; the sanitizers catch the rest.
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        engine::setLogSink([](engine::LogLevel, const std::string&) {});
        return true;
    }();
    (void)quiet;
    engine::Value value = engine::FileUtils::getValueFromData(reinterpret_cast<const char*>(data), size, "fuzz");
    // Walk the result so that a broken tree would be touched.
    (void)value.getDescription();
    return 0;
}
