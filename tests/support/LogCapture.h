#pragma once

#include "engine/base/Log.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

/// Records every log line written while it lives, from any thread, with its level. Construction installs its
/// sink; destruction restores the default one (standard error), so do not nest two. The log level is left as it
/// is: a test that wants debug lines sets it itself. All members may be called from any thread.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// The lines so far at `minimum` or above, oldest first.
    std::vector<std::string> lines(engine::LogLevel minimum = engine::LogLevel::Debug) const;
    /// Whether a line at `minimum` or above contains `text`.
    bool contains(const std::string& text, engine::LogLevel minimum = engine::LogLevel::Debug) const;
    /// How many lines of exactly `level` contain `text` (every line of that level when `text` is empty).
    size_t count(engine::LogLevel level, const std::string& text = "") const;
    /// Every line so far, one a line, for failure messages.
    std::string text() const;
    /// The lines so far (all levels), forgotten afterwards.
    std::vector<std::string> take();
    void clear();

private:
    struct Line {
        engine::LogLevel level;
        std::string text;
    };

    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

} // namespace testing_support
