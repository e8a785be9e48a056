/*
 * Collects log lines through a sink installed in the engine's logger and answers queries over
 * them. The sink appends under a mutex on whichever thread logs, and the queries take the same
 * mutex, so each works on a consistent list. Results are separate from that list and stay valid
 * while logging goes on.
 */
#include "support/LogCapture.h"

namespace testing_support {

LogCapture::LogCapture() {
    engine::setLogSink([this](engine::LogLevel level, const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(Line{level, line});
    });
}

LogCapture::~LogCapture() {
    // The sink holds a pointer to this object, so it is removed before the members are destroyed.
    engine::setLogSink(nullptr);
}

std::vector<std::string> LogCapture::lines(engine::LogLevel minimum) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> found;
    for (const Line& line : lines_) {
        if (line.level >= minimum) {
            found.push_back(line.text);
        }
    }
    return found;
}

bool LogCapture::contains(const std::string& text, engine::LogLevel minimum) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Line& line : lines_) {
        if (line.level >= minimum && line.text.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

size_t LogCapture::count(engine::LogLevel level, const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t found = 0;
    for (const Line& line : lines_) {
        if (line.level == level && line.text.find(text) != std::string::npos) {
            ++found;
        }
    }
    return found;
}

std::string LogCapture::text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string joined;
    for (const Line& line : lines_) {
        joined += line.text + "\n";
    }
    return joined;
}

std::vector<std::string> LogCapture::take() {
    // Moving the lines out and emptying the list share one lock, so a line logged meanwhile is
    // kept for the next call instead of being lost.
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> taken;
    for (Line& line : lines_) {
        taken.push_back(std::move(line.text));
    }
    lines_.clear();
    return taken;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}

} // namespace testing_support
