// Any text as a speech collection: every record that is kept, and its action and nick texts, must read without
// fault, and the collection lookup must answer for every key and a few paths around it.
#include "engine/base/Log.h"
#include "scenes/Speak.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        engine::setLogSink([](engine::LogLevel, const std::string&) {});
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto records = Speak::parseCfgCollection(text, "fuzz");
    for (const auto& [key, record] : records) {
        if (key.empty() || key != record.key) {
            __builtin_trap(); // kept records always have their own, non-empty key
        }
        SpeakActionText action;
        Speak::parseActionText(record.actionText, action);
        Speak::parseActionText(record.nickText, action);
    }
    // The whole input as an action text, as a folder's "action.txt" would be read.
    SpeakActionText action;
    if (Speak::parseActionText(text, action) && action.steps.size() + 1 != action.lineCount) {
        __builtin_trap();
    }
    std::string dir;
    Speak::getSingleCfgKey(text, dir);
    return 0;
}
