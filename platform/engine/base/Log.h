#pragma once

#include <functional>
#include <string>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

/// Receives every log line; the host may install its own (Android's log, a test's recorder).
using LogSink = std::function<void(LogLevel level, const std::string& line)>;

/// Replaces the sink (an empty function restores the default, standard error). Any thread.
void setLogSink(LogSink sink);
/// Lines below this level are dropped before formatting. Any thread.
void setLogLevel(LogLevel minimum);

/// printf-style; lines start with the module's tag, e.g. logWarning("[files] cannot read %s", path). Any thread.
void logDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace engine
