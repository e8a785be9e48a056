/*
 * Turns failed content checks into debug log lines, formatting messages in `JudgeAndNoticeWord`
 * and logging unbuilt objects directly.
 */
#include "scenes/ConfigDiagnostics.h"

#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

void JudgeAndNoticeWord(bool problem, const char* format, ...) {
    if (!problem || !format) {
        return;
    }
    va_list args;
    va_start(args, format);
    va_list measure;
    // Measuring uses up an argument list, so it works on a copy and the original remains for the
    // real formatting.
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // One extra char holds the terminator: "42" needs 3. A formatting error leaves an empty
    // message.
    std::vector<char> message(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    if (length > 0) {
        std::vsnprintf(message.data(), message.size(), format, args);
    }
    va_end(args);
    engine::logDebug("[config] %s", message.data());
}

void JudgeAndOnlyShowWord(bool problem, const std::string& message) {
    // Passing the text as an argument keeps percent signs in it literal.
    JudgeAndNoticeWord(problem, "%s", message.c_str());
}

void JudgeAndNoticeWords(const void* object, const std::string& path, int index, const std::string& name, int kind) {
    if (object) {
        return;
    }
    engine::logDebug("[config] could not build \"%s\" (kind %d, index %d) from %s", name.c_str(), kind, index,
                     path.c_str());
}
