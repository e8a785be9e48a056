/*
 * Formats printf-style messages and hands each finished line to one replaceable sink, or to
 * standard error while none is set. The public log functions are made by a macro and funnel into a
 * single function, which tests the level, formats, and only then locks the mutex guarding the
 * sink. The threshold is atomic and read without that mutex, so a dropped line costs neither
 * formatting nor locking.
 */
#include "engine/base/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {
namespace {

// Built on first use, like the sink below, so logging works even during another file's static
// set-up.
std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

LogSink& currentSink() {
    static LogSink sink;
    return sink;
}

std::atomic<int> minimumLevel{static_cast<int>(LogLevel::Debug)};

const char* levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return "D";
    case LogLevel::Info:
        return "I";
    case LogLevel::Warning:
        return "W";
    case LogLevel::Error:
        return "E";
    }
    return "?";
}

void emit(LogLevel level, const char* format, va_list args) {
    if (static_cast<int>(level) < minimumLevel.load()) {
        return;
    }
    // Measuring uses up the list it walks, so it gets a copy and `args` stays fresh for the second
    // pass.
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        return;
    }
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    std::string line(buffer.data(), static_cast<size_t>(length));

    // Held while the sink runs, so lines arrive one at a time. A sink must not log or call
    // `setLogSink` itself: the mutex is not recursive.
    std::lock_guard<std::mutex> lock(sinkMutex());
    if (currentSink()) {
        currentSink()(level, line);
    } else {
        std::fprintf(stderr, "%s %s\n", levelName(level), line.c_str());
    }
}

} // namespace

void setLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    currentSink() = std::move(sink);
}

void setLogLevel(LogLevel minimum) { minimumLevel.store(static_cast<int>(minimum)); }

#define PELORIN_DEFINE_LOG(name, level)                                                                                \
    void name(const char* format, ...) {                                                                               \
        va_list args;                                                                                                  \
        va_start(args, format);                                                                                        \
        emit(level, format, args);                                                                                     \
        va_end(args);                                                                                                  \
    }

PELORIN_DEFINE_LOG(logDebug, LogLevel::Debug)
PELORIN_DEFINE_LOG(logInfo, LogLevel::Info)
PELORIN_DEFINE_LOG(logWarning, LogLevel::Warning)
PELORIN_DEFINE_LOG(logError, LogLevel::Error)

} // namespace engine
