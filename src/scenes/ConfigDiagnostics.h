#pragma once

#include <string>

// Call points for configured content that is missing or wrong. They never stop or change the caller, which goes
// on as though the check had passed; they only leave a debug-level "[config]" log line, so content authors can see
// what went wrong without the app behaving differently. Any thread.

/// `problem`: true when the checked content is missing or wrong; then the printf-style message is logged.
void JudgeAndNoticeWord(bool problem, const char* format, ...) __attribute__((format(printf, 2, 3)));

/// Forwards `message` to JudgeAndNoticeWord.
void JudgeAndOnlyShowWord(bool problem, const std::string& message);

/// Reports an object that could not be built from configured content (`object` null): its resource path, an index
/// (-1 where none applies), a name and a small kind code chosen by the caller. A non-null object is not reported.
void JudgeAndNoticeWords(const void* object, const std::string& path, int index, const std::string& name, int kind);
